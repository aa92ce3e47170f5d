/*
 * Runs tamber's layout and extract commands on test discs and checks the status, the messages, the
 * files left behind and the bytes of the image. Runs go through an in-process command line that
 * captures both output streams, so environment variables set by a test reach it directly; only the
 * full disk test starts the real program, because its file size limit must apply to a process of
 * its own. Each extract test works in a scratch folder that is emptied first and removed at the
 * end. Tests that mount something or take permissions away undo this before that folder is
 * removed.
 */
#include <gtest/gtest.h>

#include "TestCommands.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ScopedEnvironmentVariable.h"
#include "TMJCommandLine.h"
#include "UDFFieldReader.h"
#include "UDFFileEntryFields.h"
#include "UDFFileSetDescriptorFields.h"
#include "UDFLogicalVolumeIntegrityDescriptorFields.h"
#include "UDFPrimaryVolumeDescriptorFields.h"
#include "UDFTag.h"
#include "UDFTimeStamp.h"

namespace fs = std::filesystem;

namespace {
const fs::path testData = TAMBER_TEST_DATA;
const std::string tamberProgram = TAMBER_BINARY_DIR "/TMJ/CLI/tamber";

struct CommandRun {
    int status;
    std::string out, err;
};
CommandRun tamber(std::vector<std::string> arguments) {
    std::ostringstream out, err;
    const int status = TMJCommandLine(out, err).run(arguments);
    return {status, out.str(), err.str()};
}

// The process id in the name keeps test processes that run at the same time apart. Within one
// process the path is the same for each object, so two must not live at once: the second would
// empty the folder of the first.
struct Scratch {
    fs::path path = fs::temp_directory_path() / ("tamber-cli-extract-" + std::to_string(::getpid()));
    Scratch() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch() {
        std::error_code code;
        // The overload with an error code reports a failure there instead of throwing, since an
        // exception that leaves a destructor ends the program.
        fs::remove_all(path, code);
    }
    std::vector<std::string> entries(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Counts newline characters, so text without a final newline comes out one short: "a\nb" gives 1.
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The recording times in the descriptors of an image: primary volume descriptor, integrity
// descriptor, file set descriptor and the four times of an extended file entry.
std::vector<UDFByteField> timeStampFields(uint16_t tagIdentifier) {
    switch (tagIdentifier) {
        case UDFDescriptorTagFields::primaryVolumeDescriptor: return {UDFPrimaryVolumeDescriptorFields::recordingDateAndTime};
        case UDFDescriptorTagFields::logicalVolumeIntegrityDescriptor:
            return {UDFLogicalVolumeIntegrityDescriptorFields::recordingDateAndTime};
        case UDFDescriptorTagFields::fileSetDescriptor: return {UDFFileSetDescriptorFields::recordingDateAndTime};
        case UDFDescriptorTagFields::extendedFileEntry:
            return {UDFFileEntryFields::accessTime, UDFFileEntryFields::modificationTime, UDFFileEntryFields::creationTime,
                    UDFFileEntryFields::attributeTime};
        default: return {};
    }
}
}  // namespace

TEST(TMJLayoutCommand, ListsTheVolumeInSectorOrderAsTextAndJson) {
    CommandRun text = tamber({"layout", (testData / "disc-simple").string()});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Volume \"disc-simple\": "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Stream File      /BDMV/STREAM/00000.m2ts"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Postamble"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Layer break: none"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Problems: none"), std::string::npos) << text.out;

    CommandRun json = tamber({"layout", (testData / "disc-simple").string(), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json layout = nlohmann::json::parse(json.out);
    const auto& nodes = layout["nodes"];
    ASSERT_GE(nodes.size(), 4u);
    EXPECT_EQ(nodes.front()["kind"], "Preamble");
    EXPECT_EQ(nodes.front()["start"], 0);
    EXPECT_EQ(nodes.back()["kind"], "Volume End");
    // The end node marks the sector after the last one, so its start equals the sector count.
    EXPECT_EQ(nodes.back()["start"], layout["sectors"]);
    EXPECT_EQ(nodes[nodes.size() - 2]["kind"], "Postamble");
    EXPECT_TRUE(layout["errors"].empty());
    std::set<std::string> names;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // Gaps between nodes are allowed, overlaps are not: after a node at 100 with length 20 the
        // next starts at 120 or later. The first node has no predecessor to compare with.
        if (i > 0) {
            EXPECT_GE(nodes[i]["start"].get<uint32_t>(),
                      nodes[i - 1]["start"].get<uint32_t>() + nodes[i - 1]["length"].get<uint32_t>()) << "overlap at " << i;
        }
        if (nodes[i]["name"] != "") names.insert(nodes[i]["name"].get<std::string>());
    }
    for (const auto& entry : fs::recursive_directory_iterator(testData / "disc-simple")) {
        if (!entry.is_regular_file()) continue;
        std::string path = "/" + fs::relative(entry.path(), testData / "disc-simple").string();
        EXPECT_TRUE(names.count(path)) << path;
        // Lengths round up to whole 2048-byte sectors: 2048 bytes give 4095 / 2048 = 1, 2049 bytes
        // give 4096 / 2048 = 2, and an empty file gives 0. The check holds for each node with this
        // path, so the file has to lie in one piece.
        for (const auto& node : nodes)
            if (node["name"] == path) { EXPECT_EQ(node["length"].get<uint64_t>(), (entry.file_size() + 2047) / 2048) << path; }
    }
}

TEST(TMJExtractCommand, BadInputFailsWithOneLineAndWritesNothing) {
    Scratch scratch;
    fs::create_directories(scratch.path / "folder");
    // Plays the image of an earlier run. Two of the failing cases name it as their output, and its
    // content must survive them.
    std::ofstream(scratch.path / "old.iso") << "old";
    const std::string disc = (testData / "disc-simple").string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {"missing source", {"extract", (scratch.path / "none").string(), "-o", (scratch.path / "old.iso").string()}, 1, "none\" does not exist."},
        {"folder without BDMV", {"extract", (testData / "ig-menu-stream").string(), "-o", (scratch.path / "old.iso").string()}, 1, "is not a disc source"},
        {"output is a folder", {"extract", disc, "-o", (scratch.path / "folder").string()}, 1, "is a folder"},
        {"output folder missing", {"extract", disc, "-o", (scratch.path / "none/x.iso").string()}, 1, "cannot be created in"},
        {"no output", {"extract", disc}, 2, "no output given"},
        {"no source", {"extract", "-o", (scratch.path / "x.iso").string()}, 2, "no SOURCE given"},
        {"unknown option", {"extract", disc, "-o", (scratch.path / "x.iso").string(), "--fast"}, 2, "unknown option"},
        {"layout of a missing source", {"layout", (scratch.path / "none").string()}, 1, "none\" does not exist."},
    };
    for (const Case& c : cases) {
        CommandRun run = tamber(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        if (c.status == 1) { EXPECT_EQ(lineCount(run.err), 1u) << c.name << ": " << run.err; }
        // Checked after each case and not once at the end, so that the failure names the case that
        // left a file.
        EXPECT_EQ(scratch.entries(scratch.path), (std::vector<std::string>{"folder", "old.iso"})) << c.name;
        EXPECT_TRUE(fs::is_empty(scratch.path / "folder")) << c.name;
    }
    std::ifstream old(scratch.path / "old.iso");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");

    CommandRun good = tamber({"extract", disc, "-o", (scratch.path / "old.iso").string()});
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(fs::file_size(scratch.path / "old.iso") % 2048, 0u);
    EXPECT_EQ(scratch.entries(scratch.path), (std::vector<std::string>{"folder", "old.iso"}));
}

// A full disk: a small tmpfs when one can be mounted, else a file size limit on the process.
TEST(TMJExtractCommand, FullDiskFailsWithOneLineAndLeavesNoFile) {
    Scratch scratch;
    fs::path target = scratch.path / "small";
    fs::create_directories(target);
    // Mounting needs privileges, so the result decides which kind of full disk the rest of the
    // test sets up and which error text it expects.
    bool mounted = ::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=1m") == 0;
    // Ignoring XFSZ matters: a write past the limit would otherwise kill the program by a signal
    // instead of failing with an error it can report. An ignored signal stays ignored across exec.
    std::string limit = mounted ? "" : "trap '' XFSZ; ulimit -f 1024; ";
    int status;
    // With exec the program takes the place of the inner shell, so the status is its own. The
    // order of the redirections sends errors to the captured output and drops the normal output.
    std::string err = runCommand("sh -c \"" + limit + "exec '" + tamberProgram + "' extract '" + (testData / "disc-simple").string() +
                                      "' -o '" + (target / "full.iso").string() + "'\" 2>&1 >/dev/null",
                                  status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << err;
    EXPECT_EQ(lineCount(err), 1u) << err;
    EXPECT_NE(err.find(mounted ? "No space left on device" : "File too large"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(target)) << "partial file left behind";
    // Unmounted only after the folder was looked at, since the check would otherwise see the empty
    // folder beneath the mount, and before the scratch folder is removed.
    if (mounted) ::umount(target.c_str());
}

// A folder the image cannot be created in: a read-only file system when one can be mounted, else a
// folder without write permission (which does not stop a privileged user).
TEST(TMJExtractCommand, UnwritableOutputFolderFailsWithOneLineAndKeepsTheOldImage) {
    Scratch scratch;
    fs::path target = scratch.path / "locked";
    fs::create_directories(target);
    std::ofstream(target / "old.iso") << "old";
    // Binds the folder onto itself to get a separate mount, which the second call then turns
    // read-only; the old image stays visible in it. When that second call fails, the writable
    // mount is taken off again and the test falls back to permissions.
    bool mounted = ::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted && ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount(target.c_str());
        mounted = false;
    }
    if (!mounted) {
        if (::geteuid() == 0) GTEST_SKIP() << "no read-only folder available";
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
    }
    CommandRun run = tamber({"extract", (testData / "disc-simple").string(), "-o", (target / "old.iso").string()});
    // Both locks are lifted before the checks, so that the scratch folder can be removed whatever
    // they find.
    if (mounted) ::umount(target.c_str());
    fs::permissions(target, fs::perms::owner_all);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("cannot be created in"), std::string::npos) << run.err;
    EXPECT_EQ(scratch.entries(target), std::vector<std::string>{"old.iso"});
    std::ifstream old(target / "old.iso");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
}

// With SOURCE_DATE_EPOCH set, two extractions give the same bytes whatever the time and time zone:
// every timestamp is the epoch in UTC with no fraction of a second, and the volume set identifier
// starts with the epoch packed as year - 1980, month, day, hour, minute, second / 2.
TEST(TMJExtractCommand, SourceDateEpochMakesImagesByteIdentical) {
    Scratch scratch;
    const std::string disc = (testData / "disc-simple").string();
    ScopedEnvironmentVariable epoch("SOURCE_DATE_EPOCH", "1700000000");  // 2023-11-14 22:13:20 UTC
    ScopedEnvironmentVariable zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    std::vector<std::vector<uint8_t>> images;
    // Both images are called out.iso, in separate folders, because the volume set identifier
    // checked below contains "out" and the bytes are compared as a whole.
    for (const char* folder : {"first", "second"}) {
        fs::create_directories(scratch.path / folder);
        CommandRun run = tamber({"extract", disc, "-o", (scratch.path / folder / "out.iso").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        images.push_back(fileBytes(scratch.path / folder / "out.iso"));
        zone.set("JST-9");
    }
    ASSERT_EQ(images[0].size(), images[1].size());
    EXPECT_TRUE(images[0] == images[1]) << "the images differ";

    const std::vector<uint8_t>& image = images[0];
    std::map<uint16_t, std::size_t> descriptorsWithTimes;
    for (std::size_t sector = 0; sector + 2048 <= image.size(); sector += 2048) {
        const std::span<const uint8_t> bytes(image.data() + sector, 2048);
        // The loop visits each whole sector and skips those that hold no valid descriptor, so the
        // test needs no knowledge of where the descriptors lie.
        if (!validateDescriptor(bytes, 0)) continue;
        UDFFieldReader fields(bytes);
        const uint16_t tag = fields.number(UDFDescriptorTagFields::tagIdentifier);
        for (UDFByteField field : timeStampFields(tag)) {
            const auto time = fields.bytes(field).first<isoTimeStamp::byteLength>();
            // The upper four bits hold the type, 1 for local time, and the lower twelve the offset
            // from UTC in minutes, here 0; a zone one hour ahead would give 0x103C.
            EXPECT_EQ(isoTimeStamp::read(time).typeAndTimezone, 0x1000) << "sector " << sector / 2048 << " offset " << field.offset;
            EXPECT_EQ(timePointFromTimeStamp(time), UDFTimePoint(std::chrono::seconds(1700000000)))
                << "sector " << sector / 2048 << " offset " << field.offset;
        }
        if (!timeStampFields(tag).empty()) ++descriptorsWithTimes[tag];
    }
    EXPECT_EQ(descriptorsWithTimes[UDFDescriptorTagFields::primaryVolumeDescriptor], 2u);  // main and reserve sequences
    EXPECT_EQ(descriptorsWithTimes[UDFDescriptorTagFields::logicalVolumeIntegrityDescriptor], 1u);
    EXPECT_EQ(descriptorsWithTimes[UDFDescriptorTagFields::fileSetDescriptor], 2u);  // metadata file and its mirror
    EXPECT_GT(descriptorsWithTimes[UDFDescriptorTagFields::extendedFileEntry], 2u);
    const std::span<const uint8_t> volumeSet =
        UDFFieldReader(std::span<const uint8_t>(image).subspan(32 * 2048)).bytes(UDFPrimaryVolumeDescriptorFields::volumeSetIdentifier);
    // In fields of 7, 4, 5, 5, 6 and 5 bits, 2023-11-14 22:13:20 packs as 43, 11, 14, 22, 13 and
    // 10: the date half gives 576e and the time half b1aa.
    EXPECT_EQ(std::string(volumeSet.begin() + 1, volumeSet.begin() + 13), "576eb1aa out");  // behind the compression ID

    // The value starts with digits, so a parser that stopped at the first other character would
    // take it for 12; it has to be refused as a whole.
    epoch.set("12x");
    CommandRun bad = tamber({"extract", disc, "-o", (scratch.path / "bad.iso").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(lineCount(bad.err), 1u) << bad.err;
    EXPECT_NE(bad.err.find("SOURCE_DATE_EPOCH is \"12x\""), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(scratch.path / "bad.iso"));
}
