// Nothing lost, nothing hung: outputs never touch what a command reads, sources that are no file,
// folder or block device are refused without blocking, signals and failed writes leave the old output
// and no temporary file, and every problem the copy carries over is named.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "CliTestSupport.h"
#include "MenuDiscFixture.h"
#include "ScopedEnvironmentVariable.h"
#include "TestCommands.h"

namespace fs = std::filesystem;

namespace {
const fs::path testData = TAMBER_TEST_DATA;
// The built program itself, for tests that need a separate process: ones that might block, be
// ended by a signal or have standard output redirected.
const std::string tamberProgram = TAMBER_BINARY_DIR "/TMJ/CLI/tamber";

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// A file that cannot be opened reads as empty text and raises no error.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every item under the folder with its kind and size (links as their targets), to see that nothing
// changed, appeared or was left behind.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // Ordered by name, so two snapshots compare equal whatever order the directory gave its
    // entries in.
    std::map<std::string, std::string> items;
    // The iterator does not follow links to folders by default, so a link is recorded once and a
    // link to itself cannot trap the walk.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const std::string name = fs::relative(path, folder).string();
        // symlink_status looks at the link and not at its target, and the link test comes first so
        // that even a dangling link is recorded. Regular files are noted by size alone: a test
        // that cares about equal-sized contents has to read them too.
        if (fs::is_symlink(fs::symlink_status(path))) items[name] = "link " + fs::read_symlink(path).string();
        else if (fs::is_regular_file(fs::symlink_status(path))) items[name] = "file " + std::to_string(fs::file_size(path));
        else items[name] = fs::is_directory(fs::symlink_status(path)) ? "folder" : "special";
    }
    return items;
}

// A folder of its own under the temporary folder, removed at the end.
class TMJOutputSafetyTest : public testing::Test {
protected:
    // The process id and test name keep tests that run at the same time in separate folders.
    fs::path work = fs::temp_directory_path() /
                    ("tamber-safety-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        // Process ids are reused, so a folder may be left from an earlier run that was cut short.
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override {
        std::error_code code;
        // The overload with an error code reports a file system failure instead of throwing, so a
        // failed clean-up does not fail the test.
        fs::remove_all(work, code);
    }
    fs::path copyOf(const std::string& fixture, const std::string& name) {
        fs::copy(testData / fixture, work / name, fs::copy_options::recursive);
        return work / name;
    }
};

// The real program, run through the shell with its standard error kept (standard output as the
// command says).
CliRun runProgram(const std::string& arguments, const std::string& outputRedirection = ">/dev/null") {
    int status = 0;
    // The order of the redirections matters: standard error is first joined to the captured
    // output, then standard output alone is sent elsewhere. Turned round, both would go to
    // /dev/null. An empty redirection captures both streams together. `timeout` ends a program
    // that blocks and returns 124, which no test expects.
    const std::string err = runCommand("timeout 60 '" + tamberProgram + "' " + arguments + " 2>&1 " + outputRedirection, status);
    // -1 matches none of the expected statuses, so a shell that was killed is seen as a failure.
    // Standard output is left empty even when it was captured, since it then is in `err`.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", err};
}
}  // namespace

// An output that is the source, lies inside the source folder or is the source of a job is refused
// before any work, naming both paths; the source stays as it was.
TEST_F(TMJOutputSafetyTest, OutputsThatOverlapWhatTheCommandReadsAreRefused) {
    const fs::path disc = copyOf("disc-simple", "disc");
    const fs::path image = work / "disc.iso";
    fs::copy_file(testData / "disc-simple.iso", image);
    // Links to the image and folder, to see that the overlap is found from what a path resolves to
    // and not from its spelling.
    fs::create_symlink(image, work / "link.iso");
    fs::create_symlink(disc, work / "disc-link");
    CliRun imported = run({"import", disc.string(), "-o", (work / "job.tamber").string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::map<std::string, std::string> before = snapshot(work);
    const std::string job = (work / "job.tamber").string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // `output` is expected as typed on the command line, `source` as the file or folder it
        // really clashes with: for BDMV given as the source that is the disc folder above it, and
        // for a job it is the disc the job was made from.
        std::string output, source;
        const char* relation;
    } cases[] = {
        {"extract an image over itself", {"extract", image.string(), "-o", image.string()}, image.string(), image.string(), "is the source"},
        {"extract an image over a link to it", {"extract", image.string(), "-o", (work / "link.iso").string()},
         (work / "link.iso").string(), image.string(), "is the source"},
        {"extract into the source folder", {"extract", disc.string(), "-o", (disc / "x.iso").string()}, (disc / "x.iso").string(),
         disc.string(), "lies inside the source folder"},
        {"extract of BDMV into the folder above", {"extract", (disc / "BDMV").string(), "-o", (disc / "x.iso").string()},
         (disc / "x.iso").string(), disc.string(), "lies inside the source folder"},
        {"extract through a link to the source folder", {"extract", disc.string(), "-o", (work / "disc-link/BDMV/x.iso").string()},
         (work / "disc-link/BDMV/x.iso").string(), disc.string(), "lies inside the source folder"},
        {"rewrite into the source's BDMV", {"rewrite", disc.string(), "-o", (disc / "BDMV").string()}, (disc / "BDMV").string(),
         disc.string(), "lies inside the source folder"},
        {"rewrite a job into its source", {"rewrite", job, "-o", (disc / "out").string()}, (disc / "out").string(), disc.string(),
         "lies inside the source folder"},
        {"import into the source folder", {"import", disc.string(), "-o", (disc / "job.tamber").string()},
         (disc / "job.tamber").string(), disc.string(), "lies inside the source folder"},
        {"import an image over itself", {"import", image.string(), "-o", image.string()}, image.string(), image.string(), "is the source"},
        {"edit a job into its source folder", {"edit", job, "add-movie-object", "-o", (disc / "new.tamber").string()},
         (disc / "new.tamber").string(), disc.string(), "lies inside the source folder"},
        {"summary into the job's source folder", {"summary", job, "-o", (disc / "x.iso").string()}, (disc / "x.iso").string(),
         disc.string(), "lies inside the source folder"},
        {"summary through a link into the job's source", {"summary", job, "-o", (work / "disc-link/BDMV/x.iso").string()},
         (work / "disc-link/BDMV/x.iso").string(), disc.string(), "lies inside the source folder"},
    };
    for (const Case& c : cases) {
        CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(lineCount(result.err), 1u) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find("\"" + c.output + "\" " + c.relation + " \"" + c.source + "\""), std::string::npos)
            << c.name << ": " << result.err;
        // Nothing is reset between cases, so one that writes something also fails those after it;
        // the first name reported is the one to look at.
        EXPECT_EQ(snapshot(work), before) << c.name;
    }
}

// A FIFO, a socket or a character device as the source is refused at once with its kind; inside a
// source folder such an item is left out with a warning naming it.
TEST_F(TMJOutputSafetyTest, SourcesThatAreNoFileFolderOrDeviceAreRefusedWithoutBlocking) {
    // Opening a FIFO for reading waits for a writer, and there is none, so a command that opens
    // before it checks the kind would hang until the time limit.
    ASSERT_EQ(::mkfifo((work / "fifo").c_str(), 0600), 0);
    // Binding is enough to create the socket file; nothing listens or connects.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (work / "socket").string();
    // Strictly less, because the copy below adds a terminating zero to the small fixed array.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    writeText(work / "old.iso", "old");
    const std::string fifo = (work / "fifo").string(), out = (work / "old.iso").string();
    struct Case {
        const char* name;
        std::string arguments;
        std::string message;
    } cases[] = {
        {"info of a FIFO", "info '" + fifo + "'", "\"" + fifo + "\" is a FIFO, not a disc source"},
        {"extract of a FIFO", "extract '" + fifo + "' -o '" + out + "'", "\"" + fifo + "\" is a FIFO, not a disc source"},
        {"import of a FIFO", "import '" + fifo + "' -o '" + (work / "j.tamber").string() + "'", "\"" + fifo + "\" is a FIFO"},
        {"ls of a socket", "ls '" + socketPath + "'", "\"" + socketPath + "\" is a socket, not a disc source"},
        {"layout of a character device", "layout /dev/null", "\"/dev/null\" is a character device, not a disc source"},
    };
    const std::map<std::string, std::string> before = snapshot(work);
    for (const Case& c : cases) {
        CliRun result = runProgram(c.arguments);
        EXPECT_EQ(result.status, 1) << c.name << ": " << result.err;
        EXPECT_EQ(lineCount(result.err), 1u) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(snapshot(work), before) << c.name;
    }
    ::close(listening);

    // Second half: the same kind of item within a folder does not stop the work, and the
    // extraction to old.iso must now succeed.
    const fs::path disc = copyOf("disc-simple", "disc");
    ASSERT_EQ(::mkfifo((disc / "BDMV/pipe").c_str(), 0600), 0);
    const std::string warning = "warning: \"disc/BDMV/pipe\" is a FIFO, not a file or folder: it is left out of the source.";
    CliRun extracted = runProgram("extract '" + disc.string() + "' -o '" + out + "'");
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(extracted.err, "tamber: extract: " + warning + "\n");
    // With no redirection the report and its warnings arrive together in `err`, which is why the
    // indented line is looked for there.
    CliRun layout = runProgram("layout '" + disc.string() + "'", "");
    EXPECT_EQ(layout.status, 0) << layout.err;
    EXPECT_NE(layout.err.find("  " + warning + "\n"), std::string::npos) << layout.err;
}

// Every signal that ends the process stops a running extraction: the old image stays, no temporary
// file remains and the exit status is 128 + the signal. A run killed outright leaves its temporary
// file, which the next run writing the same image removes.
TEST_F(TMJOutputSafetyTest, SignalsLeaveTheOldImageAndNoTemporaryFile) {
    const fs::path disc = copyOf("disc-simple", "disc");
    // A sparse stream file keeps the writing busy for seconds; its last source packet is a copy of
    // the first so that it stays a transport stream.
    const fs::path stream = disc / "BDMV/STREAM/00000.m2ts";
    const std::string firstPacket = fileText(stream).substr(0, 192);
    // 192 shifted by 22 is 192 * 4194304 = 805306368 bytes, a whole number of 192-byte source
    // packets, so the length does not disqualify the file as a stream.
    const uintmax_t length = uintmax_t{192} << 22;
    fs::resize_file(stream, length);
    {
        std::fstream file(stream, std::ios::in | std::ios::out | std::ios::binary);
        // The last packet starts 192 bytes before the end; reading is included in the open mode so
        // that the file is not truncated.
        file.seekp(static_cast<std::streamoff>(length - 192));
        file.write(firstPacket.data(), 192);
    }
    // A folder to itself, so that its snapshot holds the image and any temporary file and nothing
    // else. The error text goes outside it for the same reason.
    const fs::path output = work / "out";
    fs::create_directories(output);
    writeText(output / "image.iso", "old");
    const fs::path errors = work / "errors.txt";

    // Nothing is allocated in the child: the test process has threads.
    const std::string imageArgument = (output / "image.iso").string(), errorsPath = errors.string(), discArgument = disc.string();
    // Starts the program directly, not through the shell, so that the process id is its own and
    // signals reach it without going through `timeout`.
    auto startExtraction = [&]() {
        const pid_t child = ::fork();
        if (child == 0) {
            // An ignored signal stays ignored across exec, so dispositions inherited from the test
            // runner are put back to their defaults.
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE}) ::signal(signal, SIG_DFL);
            sigset_t none;
            // The signal mask is inherited as well; a signal blocked in it would not arrive and
            // the extraction would run to its end.
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // Truncated at each start, so the text read later belongs to this run alone.
            const int err = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(err, 2);
            ::dup2(null, 1);
            ::execl(tamberProgram.c_str(), "tamber", "extract", discArgument.c_str(), "-o", imageArgument.c_str(), nullptr);
            ::_exit(127);
        }
        // Reached by the parent alone: the child is replaced by exec or leaves with 127. A failed
        // fork returns -1 here, which callers check.
        return child;
    };
    // The run has begun writing once its temporary file is there.
    auto waitForTemporaryFile = [&]() {
        for (int i = 0; i < 2000; ++i) {
            // image.iso is there from the start, so a second item is the temporary file.
            if (snapshot(output).size() > 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    const std::map<std::string, std::string> before = snapshot(output);
    struct Case {
        int signal;
        const char* name;
    } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}, {SIGXFSZ, "SIGXFSZ"}, {SIGPIPE, "SIGPIPE"}};
    for (const Case& c : cases) {
        const pid_t child = startExtraction();
        ASSERT_GT(child, 0);
        // Not fatal, so that the child is still signalled and waited for when this fails.
        EXPECT_TRUE(waitForTemporaryFile()) << c.name;
        ::kill(child, c.signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The program must catch the signal and exit by itself: SIGINT (2) gives 130 and SIGTERM
        // (15) gives 143. A process killed by the signal would fail WIFEXITED.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal) << c.name << ": status " << status;
        EXPECT_EQ(fileText(errors), "tamber: extract: cancelled by " + std::string(c.name) + "; \"" + (output / "image.iso").string() +
                                        "\" was not written\n");
        EXPECT_EQ(snapshot(output), before) << c.name;
        // The snapshot compares sizes; this compares the bytes.
        EXPECT_EQ(fileText(output / "image.iso"), "old") << c.name;
    }

    // SIGKILL cannot be caught, so the program gets no chance to clean up. The child is reaped
    // before the next run starts; until then its process id would still be taken.
    const pid_t killed = startExtraction();
    ASSERT_GT(killed, 0);
    ASSERT_TRUE(waitForTemporaryFile());
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    ASSERT_EQ(snapshot(output).size(), 2u) << "the killed run left no temporary file";
    CliRun next = run({"extract", (testData / "disc-simple").string(), "-o", (output / "image.iso").string()});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(snapshot(output).size(), 1u) << "the temporary file of the killed run is still there";
}

// The temporary files of a killed run are removed only when they follow the writer's naming and
// their process no longer runs.
TEST_F(TMJOutputSafetyTest, OnlyAbandonedTemporaryFilesOfTheSameImageAreRemoved) {
    // The names vary one part at a time: process id, image, ending, middle field and leading dot.
    // Only the first fits in all of them.
    struct Item {
        const char* name;
        bool removed;
    } items[] = {
        {".image.iso.999999999-0-1f.part", true},          // no such process
        {".image.iso.1-0-1f.part", false},                 // process 1 always runs
        {".other.iso.999999999-0-1f.part", false},         // another image
        {".image.iso.999999999-0-1f.partial", false},      // not the pattern
        {".image.iso.999999999-x-1f.part", false},         // not the pattern
        {"image.iso.999999999-0-1f.part", false},          // not hidden
    };
    for (const Item& item : items) writeText(work / item.name, "x");
    CliRun result = run({"extract", (testData / "disc-simple").string(), "-o", (work / "image.iso").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const Item& item : items) EXPECT_EQ(fs::exists(work / item.name), !item.removed) << item.name;
}

// A write error on standard output is one line and exit status 1, never a silent success.
TEST_F(TMJOutputSafetyTest, AFailedStandardOutputIsAnError) {
    const std::string disc = (testData / "disc-simple").string();
    // The last entry is spelled as a std::string so that all entries have one type, which the list
    // needs.
    for (const std::string& arguments : {"info --json '" + disc + "'", "ls '" + disc + "'", "layout --json '" + disc + "'", std::string("--help")}) {
        // Writing to /dev/full fails as if the disk were full, while standard error is still
        // captured.
        CliRun result = runProgram(arguments, ">/dev/full");
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_EQ(result.err.rfind("tamber: standard output could not be written", 0), 0u) << arguments << ": " << result.err;
        EXPECT_EQ(lineCount(result.err), 1u) << arguments << ": " << result.err;
    }
}

// A file of BDMV/STREAM that is no transport stream is copied unchanged, with a warning naming it;
// only real source packets get their copy permission bits cleared.
TEST_F(TMJOutputSafetyTest, StreamFilesThatAreNoTransportStreamsAreCopiedUnchanged) {
    ScopedEnvironmentVariable epoch("SOURCE_DATE_EPOCH", "1700000000");
    // 1000 = 5 * 192 + 40 fails on length. 384 = 2 * 192 passes that check, so the lack of a sync
    // byte decides. The filler 0xC5 has its two top bits set, where a source packet keeps its copy
    // permission bits, so clearing them would leave 0x05 and show up in the search at the end.
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"odd length", std::string(1000, '\xC5'), "its length 1000 is no multiple of 192"},
        {"no sync byte", std::string(384, '\xC5'), "the source packet at byte 0 has no sync byte 0x47"},
    };
    for (const Case& c : cases) {
        const fs::path disc = work / "disc";
        fs::remove_all(disc);
        fs::copy(testData / "disc-simple", disc, fs::copy_options::recursive);
        writeText(disc / "BDMV/STREAM/00009.m2ts", c.bytes);
        const fs::path image = work / "image.iso";
        CliRun result = run({"extract", disc.string(), "-o", image.string()});
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
        // The full text is compared, so any further warning would fail as well. The file is named
        // by its path on the disc, not by where the source lies.
        EXPECT_EQ(result.err, "tamber: extract: warning: /BDMV/STREAM/00009.m2ts is not a BD transport stream (" + c.reason +
                                  "): it is copied unchanged.\n")
            << c.name;
        EXPECT_NE(fileText(image).find(c.bytes), std::string::npos) << c.name << ": the file's bytes changed";
    }
}

// A dangling link as the output is refused and stays a link; a link to a file has the file replaced.
TEST_F(TMJOutputSafetyTest, ADanglingLinkAsOutputIsRefused) {
    const std::string disc = (testData / "disc-simple").string();
    fs::create_symlink(work / "nowhere.iso", work / "dangling.iso");
    // Taken with the dangling link in place; an equal snapshot later means that neither the link
    // was replaced nor its target created.
    const std::map<std::string, std::string> before = snapshot(work);
    for (const std::string& command : {"extract", "import"}) {
        CliRun result = run({command, disc, "-o", (work / "dangling.iso").string()});
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_EQ(result.err, "tamber: " + command + ": \"" + (work / "dangling.iso").string() + "\" is a link to \"" +
                                  (work / "nowhere.iso").string() +
                                  "\", which does not exist: tamber does not create files through links it cannot resolve.\n");
        EXPECT_EQ(snapshot(work), before) << command;
    }
    writeText(work / "old.iso", "old");
    fs::create_symlink(work / "old.iso", work / "link.iso");
    CliRun followed = run({"extract", disc, "-o", (work / "link.iso").string()});
    ASSERT_EQ(followed.status, 0) << followed.err;
    EXPECT_TRUE(fs::is_symlink(work / "link.iso"));
    // The old file had 3 bytes, which is no multiple of 2048; a whole number of 2048-byte sectors
    // shows that the image took its place.
    EXPECT_EQ(fs::file_size(work / "old.iso") % 2048, 0u);
}

// Errors about a damaged image name the image; errors about links, missing sources and menus say
// what is really wrong.
TEST_F(TMJOutputSafetyTest, ErrorLinesNameTheImageAndTheRealProblem) {
    const fs::path image = work / "damaged.iso";
    fs::copy_file(testData / "disc-simple.iso", image);
    {
        std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
        // Sector 256 of 2048 bytes, at byte 524288, is where UDF keeps an anchor volume descriptor
        // pointer, from which a reader finds the rest of the volume.
        file.seekp(256 * 2048);
        const std::string zeros(2048, '\0');
        file.write(zeros.data(), 2048);
    }
    const fs::path disc = copyOf("disc-simple", "disc");
    // A relative target is resolved from the link's own folder, so this link points to itself.
    fs::create_symlink("self", disc / "BDMV/self");
    fs::create_symlink("self", work / "self");
    ASSERT_TRUE(writeMenuDisc(work / "menu-disc"));
    const std::string menuDisc = (work / "menu-disc").string(), picture = (work / "x.png").string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {"info of a zeroed anchor", {"info", image.string()}, "\"" + image.string() + "\" cannot be opened: "},
        {"layout of a zeroed anchor", {"layout", image.string()}, "\"" + image.string() + "\" cannot be opened: "},
        {"extract of a zeroed anchor", {"extract", image.string(), "-o", (work / "x.iso").string()}, "\"" + image.string() + "\" cannot be opened: "},
        {"ls of a zeroed anchor", {"ls", image.string()}, image.string()},
        {"a link to itself in the source", {"info", disc.string()}, "The link \"disc/BDMV/self\" could not be followed: it leads back to itself"},
        {"a source that is a link to itself", {"info", (work / "self").string()}, "\"" + (work / "self").string() + "\" is a link that leads back to itself"},
        {"a missing source", {"info", (work / "none").string()}, "\"" + (work / "none").string() + "\" does not exist."},
        {"menu of a clip without a menu", {"menu", menuDisc, "--clip", "0", "--page", "0", "--state", "normal", "-o", picture},
         menuDisc + ": clip 00000 has no menu: its clip information declares no interactive graphics stream (PID 0x1400)"},
        {"menu of a page past the one page", {"menu", menuDisc, "--clip", "1", "--page", "5", "--state", "normal", "-o", picture},
         "clip 00001 epoch 0 has 1 page; page 5 does not exist"},
    };
    for (const Case& c : cases) {
        CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(lineCount(result.err), 1u) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
        // Two full stops in a row would come from putting a finished sentence inside another one.
        // The paths in these messages must therefore hold no ".." either.
        EXPECT_EQ(result.err.find(".."), std::string::npos) << c.name << ": " << result.err;
        EXPECT_FALSE(fs::exists(work / "x.iso")) << c.name;
        EXPECT_FALSE(fs::exists(work / "x.png")) << c.name;
    }
}

// A source whose navigation `info` refuses is still laid out and extracted, and every content problem
// is a warning naming its file.
TEST_F(TMJOutputSafetyTest, ContentProblemsAreWarningsOfExtractAndLayout) {
    // The expected warnings are the complete list for the damage, since their number is compared
    // with the number of lines.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a 9-byte index", [](const fs::path& d) { fs::resize_file(d / "BDMV/index.bdmv", 9); },
         {"The file \"BDMV/index.bdmv\" is not valid: the file is 9 bytes long"}},
        {"a missing stream file", [](const fs::path& d) { fs::remove(d / "BDMV/STREAM/00000.m2ts"); },
         {"The file \"BDMV/STREAM/00000.m2ts\" is missing"}},
        {"a damaged clip information file and a stray playlist file",
         [](const fs::path& d) {
             fs::resize_file(d / "BDMV/CLIPINF/00000.clpi", 20);
             writeText(d / "BDMV/PLAYLIST/readme.txt", "x");
         },
         {"\"BDMV/PLAYLIST/readme.txt\" does not belong", "The clip information file 00000.clpi is not valid"}},
    };
    for (const Case& c : cases) {
        const fs::path disc = work / "disc";
        fs::remove_all(disc);
        fs::copy(testData / "disc-simple", disc, fs::copy_options::recursive);
        c.damage(disc);
        // Confirms the premise: `info` refuses this disc, so the success below is not due to
        // damage that went unnoticed.
        ASSERT_EQ(run({"info", disc.string()}).status, 1) << c.name;

        CliRun extracted = run({"extract", disc.string(), "-o", (work / "image.iso").string()});
        EXPECT_EQ(extracted.status, 0) << c.name << ": " << extracted.err;
        EXPECT_EQ(lineCount(extracted.err), c.warnings.size()) << c.name << ": " << extracted.err;
        std::istringstream lines(extracted.err);
        // With the line count above, this means one warning to a line and nothing else on standard
        // error.
        for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("tamber: extract: warning: ", 0), 0u) << line;
        CliRun layout = run({"layout", disc.string()});
        EXPECT_EQ(layout.status, 0) << c.name << ": " << layout.err;
        EXPECT_EQ(layout.out.find("Problems: none"), std::string::npos) << c.name;
        // Both commands give the same warnings, `extract` on standard error and `layout` indented
        // in its report on standard output.
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(extracted.err.find(warning), std::string::npos) << c.name << ": " << extracted.err;
            EXPECT_NE(layout.out.find("  warning: " + warning), std::string::npos) << c.name << ": " << layout.out;
        }
    }
}
