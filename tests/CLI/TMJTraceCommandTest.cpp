// `tamber trace`: the navigation of the fixture discs from First Play, keys on the authored menu,
// the command limit on a disc that loops, and the option checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "CliTestSupport.h"
#include "MenuDiscFixture.h"
#include "TMBTransactionRootObject.h"
#include "TMDCommandSet.h"
#include "TMDMovieObject.h"
#include "TMDMovieObjectFile.h"
#include "TestFiles.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Adds nothing to its base. It gives createRoot a concrete class for the root that the movie
// object file is read under in writeLoopDisc.
class LoopDiscRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(LoopDiscRoot, TMBTransactionRootObject)
};

// Reads the --json output, which holds one JSON object per line; a line that is not JSON throws
// and so fails the test. The ordered type keeps the keys as printed, which lets the tests compare
// dump() with literal text.
std::vector<nlohmann::ordered_json> eventsOf(const std::string& out) {
    std::vector<nlohmann::ordered_json> events;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::ordered_json::parse(line));
    return events;
}

// The events of one kind, each as its JSON text.
std::vector<std::string> eventsNamed(const std::vector<nlohmann::ordered_json>& events, const std::string& name) {
    std::vector<std::string> found;
    for (const nlohmann::ordered_json& event : events)
        if (event["event"] == name) found.push_back(event.dump());
    return found;
}

// Titles, playlists and play items in the order reached.
std::vector<std::string> navigationOf(const std::vector<nlohmann::ordered_json>& events) {
    std::vector<std::string> found;
    for (const nlohmann::ordered_json& event : events) {
        const std::string name = event["event"];
        // The value sits under a key named like the event itself, so
        // {"event":"playlist","playlist":0} becomes "playlist 0".
        if (name == "title" || name == "playlist" || name == "playItem") found.push_back(name + " " + event[name].dump());
    }
    return found;
}

class TMJTraceCommandTest : public testing::Test {
protected:
    void SetUp() override {
        work = freshTestFolder("tamber-trace");
    }
    void TearDown() override { fs::remove_all(work); }
    // disc-simple whose First Play movie object counts in GPR 0 forever.
    fs::path writeLoopDisc() {
        const fs::path disc = work / "loop";
        // Works on a copy, because the movie object file is overwritten below and the other tests
        // read the same fixture disc.
        fs::copy(std::string(TAMBER_TEST_DATA) + "/disc-simple", disc, fs::copy_options::recursive);
        TMBRef<LoopDiscRoot> root = TMBTransactionRootObject::createRoot<LoopDiscRoot>();
        TMBRef<TMDMovieObjectFile> file = TMDMovieObjectFile::movieObjectFileWithData(readFile(disc / "BDMV/MovieObject.bdmv"), root.get());
        EXPECT_TRUE(file);
        std::string warning;
        // Object 2 is the one First Play runs on this disc. Command 0 adds 1 to GPR 0 and command
        // 1 goes back to command 0, so the object has no way out.
        file->objectInMovieObjectsAtIndex(2)->commandSet()->setCommands(
            {TMDCommand::commandAddWithOperand1(0, 1, TMDOperandImmediate, &warning), TMDCommand::commandGoTo(0, true, &warning)});
        // The bytes are taken while the transaction is still open; the shared pointer holds them
        // for the write after it is cancelled.
        std::shared_ptr<const TMBValue::Bytes> data = file->asFileData();
        root->cancelTransaction();
        writeFile(disc / "BDMV/MovieObject.bdmv", *data);
        return disc;
    }
    fs::path work;
};

TEST_F(TMJTraceCommandTest, TheSimpleDiscRunsFromFirstPlayThroughTheTopMenuToItsPlaylist) {
    const CliRun trace = run({"trace", std::string(TAMBER_TEST_DATA) + "/disc-simple", "--fast", "--json"});
    ASSERT_EQ(trace.status, 0) << trace.err;
    const auto events = eventsOf(trace.out);
    // Title 65535 is First Play and title 0 the top menu, so the disc passes through both before
    // title 1 starts its playlist.
    EXPECT_EQ(navigationOf(events),
              (std::vector<std::string>{"title 65535", "title 0", "title 1", "playlist 0", "playItem 0"}));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().dump(), R"({"event":"title","title":65535})");
    EXPECT_EQ(events[1].dump(),
              R"({"event":"command","execution":"movie","movieObject":2,"index":0,"bytes":"504000010000000000000000","text":"Set GPR 0 = 0"})");
    EXPECT_EQ(eventsNamed(events, "register").front(), R"({"event":"register","register":"GPR 2","old":0,"new":1})");
    // The break command is reported as an error event, yet the trace still exits with status 0 and
    // ends as idle.
    EXPECT_EQ(eventsNamed(events, "error"), std::vector<std::string>{R"({"event":"error","text":"A “break” command was executed."})"});
    EXPECT_EQ(events.back().dump(), R"({"event":"end","reason":"idle"})");
    EXPECT_TRUE(eventsNamed(events, "chapter").empty());
}

TEST_F(TMJTraceCommandTest, TheImageTracesAsTheFolderAndPlayingFramesReportsChapters) {
    const CliRun folder = run({"trace", std::string(TAMBER_TEST_DATA) + "/disc-simple", "--fast"});
    const CliRun image = run({"trace", std::string(TAMBER_TEST_DATA) + "/disc-simple.iso", "--fast"});
    ASSERT_EQ(image.status, 0) << image.err;
    EXPECT_EQ(image.out, folder.out);
    const CliRun played = run({"trace", std::string(TAMBER_TEST_DATA) + "/disc-multi"});
    ASSERT_EQ(played.status, 0) << played.err;
    // The line break in the searched text keeps a longer number from matching, as "chapter 5"
    // would match "chapter 50".
    EXPECT_NE(played.out.find("play item 2\n"), std::string::npos) << played.out;
    EXPECT_NE(played.out.find("chapter 5\n"), std::string::npos) << played.out;
}

TEST_F(TMJTraceCommandTest, APlaylistWithoutPlayitemsStartsNothing) {
    const CliRun trace = run({"trace", std::string(TAMBER_TEST_DATA) + "/edge-blankpl", "--fast", "--json"});
    ASSERT_EQ(trace.status, 0) << trace.err;
    // A playlist with nothing to play is no failure: the status is 0 and the trace ends as idle.
    EXPECT_EQ(eventsOf(trace.out).back().dump(), R"({"event":"end","reason":"idle"})");
}

TEST_F(TMJTraceCommandTest, ALoopingDiscStopsAtTheCommandLimit) {
    const fs::path disc = writeLoopDisc();
    const CliRun trace = run({"trace", disc.string(), "--max-commands", "50", "--json"});
    // Reaching the limit counts as a normal end with status 0; the reason in the last event tells
    // it apart from an idle disc.
    ASSERT_EQ(trace.status, 0) << trace.err;
    const auto events = eventsOf(trace.out);
    EXPECT_EQ(eventsNamed(events, "command").size(), 50u);
    // Each round of the loop takes two commands, an add and a jump. Fifty commands are therefore
    // 25 rounds, and the last add takes GPR 0 from 24 to 25.
    EXPECT_EQ(eventsNamed(events, "register").back(), R"({"event":"register","register":"GPR 0","old":24,"new":25})");
    EXPECT_EQ(events.back().dump(), R"({"event":"end","reason":"maxCommands"})");
}

struct KeyCase {
    const char* keys;
    std::vector<std::string> expected;  // events that must appear, in this order
};

TEST_F(TMJTraceCommandTest, KeysDriveTheMenuToTheTitlesItsButtonsName) {
    const fs::path disc = work / "menu";
    ASSERT_TRUE(writeTracedMenuDisc(disc));
    // In the first case the pop-up opens on button 0, two downs reach button 2, and enter sets GPR
    // 1 and goes to title 2. In the second, enter on button 0 is accepted although its command is
    // then refused with an error event. In the third no pop-up is open, so left and red are not
    // accepted, while menu leads to title 0; that title event comes before the event of its key.
    const KeyCase cases[] = {
        {"popup,down,down,enter",
         {R"({"event":"menu","clip":1,"page":0,"selectedButton":0,"popup":true})", R"({"event":"key","key":"popup","accepted":true})",
          R"({"event":"menu","clip":1,"page":0,"selectedButton":2,"popup":true})", R"({"event":"key","key":"enter","accepted":true})",
          R"({"event":"register","register":"GPR 1","old":0,"new":1})", R"({"event":"title","title":2})",
          R"({"event":"end","reason":"keys"})"}},
        {"popup,enter",
         {R"({"event":"key","key":"enter","accepted":true})", R"({"event":"error","text":"The command is not valid for a button."})"}},
        {"left,red,menu",
         {R"({"event":"key","key":"left","accepted":false})", R"({"event":"key","key":"red","accepted":false})",
          R"({"event":"title","title":0})", R"({"event":"key","key":"menu","accepted":true})"}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keys);
        const CliRun trace = run({"trace", disc.string(), "--fast", "--json", "--keys", c.keys});
        ASSERT_EQ(trace.status, 0) << trace.err;
        // Index of the first expected event not yet met. It moves on by one at each match, so
        // other events may lie between the expected ones but their order must hold; reaching the
        // size means that all were found.
        std::size_t next = 0;
        for (const nlohmann::ordered_json& event : eventsOf(trace.out))
            if (next < c.expected.size() && event.dump() == c.expected[next]) ++next;
        EXPECT_EQ(next, c.expected.size()) << "missing " << (next < c.expected.size() ? c.expected[next] : "") << "\n" << trace.out;
    }
}

// Sets the user time-out of the menu clip's interactive composition (the three bytes after its model
// byte, found by the composition's fixed head) to the given 90 kHz ticks.
void setMenuUserTimeout(const fs::path& disc, uint32_t ticks) {
    const fs::path clip = disc / "BDMV/STREAM/00001.m2ts";
    std::vector<uint8_t> bytes = readFile(clip);
    const std::vector<uint8_t> head{0x07, 0x80, 0x04, 0x38, 0x10, 0x00, 0x00, 0x80, 0xC0, 0x00, 0x00, 0xBC, 0xC0};
    const auto found = std::search(bytes.begin(), bytes.end(), head.begin(), head.end());
    // A failed ASSERT returns from this function at once, so the clip is left as it was when the
    // head is not found.
    ASSERT_NE(found, bytes.end());
    const auto timeout = found + static_cast<std::ptrdiff_t>(head.size());
    ASSERT_LE(timeout + 3, bytes.end());
    // The time-out is stored with its high byte first: 270000 ticks are 0x041EB0 and become 04 1E
    // B0. Three bytes hold at most 16777215 ticks, about 186 seconds; higher bits would be
    // dropped.
    timeout[0] = static_cast<uint8_t>(ticks >> 16);
    timeout[1] = static_cast<uint8_t>(ticks >> 8);
    timeout[2] = static_cast<uint8_t>(ticks);
    writeFile(clip, bytes);
}

TEST_F(TMJTraceCommandTest, OnceTheKeysAreUsedUpAPendingUserTimeoutStillTakesThePopUpMenuOff) {
    const fs::path disc = work / "menu";
    ASSERT_TRUE(writeTracedMenuDisc(disc));
    // Three seconds at 90 kHz. Neither key closes the menu, so the single menuOff event expected
    // below has to come from the time-out.
    setMenuUserTimeout(disc, 3 * 90000);
    const CliRun trace = run({"trace", disc.string(), "--json", "--keys", "popup,down"});
    ASSERT_EQ(trace.status, 0) << trace.err;
    const std::vector<nlohmann::ordered_json> events = eventsOf(trace.out);
    const std::vector<std::string> keys = eventsNamed(events, "key");
    ASSERT_EQ(keys.size(), 2u) << trace.out;
    EXPECT_EQ(keys[1], R"({"event":"key","key":"down","accepted":true})");
    EXPECT_EQ(eventsNamed(events, "menuOff").size(), 1u) << trace.out;
}

TEST_F(TMJTraceCommandTest, UnknownKeysAndLimitsAreBadUsage) {
    // A valid key before the unknown one does not help: the whole option is refused, and the
    // message names it.
    const CliRun key = run({"trace", std::string(TAMBER_TEST_DATA) + "/disc-simple", "--keys", "up,sideways"});
    EXPECT_EQ(key.status, 2);
    EXPECT_NE(key.err.find("--keys"), std::string::npos) << key.err;
    const CliRun limit = run({"trace", std::string(TAMBER_TEST_DATA) + "/disc-simple", "--max-commands", "many"});
    EXPECT_EQ(limit.status, 2);
    // The options are fine here but the source does not exist, which gives status 1 instead of the
    // 2 for bad usage.
    const CliRun missing = run({"trace", (work / "nothing").string()});
    EXPECT_EQ(missing.status, 1);
}

}  // namespace

// Names in the unnamed namespace stay visible in the rest of the file, so the macro can refer to
// the class from out here.
TMB_TRANSACTION_CLASS_DEFINE(LoopDiscRoot)
