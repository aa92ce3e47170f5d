// Edited menus patched into their stream files on output: the exported stream differs from the source
// only inside the recorded ranges, shortened command lists are padded with no-operation commands,
// switching back gives the source bytes, reads in any order equal reads in sequence, a source that no
// longer holds the bytes the job read and a button with more commands than room are refused, naming
// what is wrong; a damaged job's recorded places are refused too.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "MenuDiscFixture.h"
#include "TMBSourceVolume.h"
#include "TMBUndoManager.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMDClipInfoFile.h"
#include "TMDIGStream.h"
#include "TMJBdmvCommandPromiser.h"
#include "TMJDiscImageExport.h"
#include "TMJModelTestSupport.h"
#include "TMJOutputVolume.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<uint8_t>;
constexpr uint32_t menuClip = 1;

TMDCommandRef commandFromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    std::string warning;
    return TMDCommand::commandWithBytes(bytes, &warning);
}

Bytes bytesOfCommands(const std::vector<TMDCommandRef>& commands) {
    Bytes bytes;
    for (const TMDCommandRef& command : commands) {
        const auto encoded = command->commandBytes();
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return bytes;
}

Bytes bytesAt(const Bytes& stream, const std::vector<TMBRange64>& ranges) {
    Bytes bytes;
    for (const TMBRange64& range : ranges) bytes.insert(bytes.end(), stream.begin() + range.location, stream.begin() + range.end());
    return bytes;
}

std::string describe(const TMBErrorRef& error) { return error ? error->localizedDescription() : "no error"; }

// The menu disc imported as a job with an undo manager, edited in named transactions.
class TMJBdmvCommandPromiserTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(writeMenuDisc(folder / "menu"));
        if (menuLiesLate()) prependNullPackets();
        TMBErrorRef error;
        job = importedJob((folder / "menu").string(), &error);
        ASSERT_TRUE(job) << describe(error);
        ASSERT_TRUE(job->setUndoManager(&undo));
        source = readFile(streamPath());
    }
    void TearDown() override {
        if (job) job->setUndoManager(nullptr);
    }
    fs::path streamPath() const { return folder / "menu/BDMV/STREAM/00001.m2ts"; }
    // Whether the menu stream starts with an aligned unit of null packets, so that every byte of the
    // menu lies past the stream head the job's digest covers.
    virtual bool menuLiesLate() const { return false; }
    void prependNullPackets() {
        Bytes stream;
        for (int i = 0; i < 32; ++i) {
            const uint8_t header[] = {0, 0, 0, 0, 0x47, 0x1F, 0xFF, 0x10};
            stream.insert(stream.end(), std::begin(header), std::end(header));
            stream.insert(stream.end(), 184, 0xFF);
        }
        const Bytes menu = readFile(streamPath());
        stream.insert(stream.end(), menu.begin(), menu.end());
        writeFile(streamPath(), stream);
    }

    template <class Change>
    void edit(const std::string& name, Change change) {
        ASSERT_TRUE(job->beginTransaction());
        change();
        ASSERT_TRUE(job->endTransactionWithUndoAction(name));
    }
    TMBRef<TMJCommandSetEditor> buttonEditor(uint32_t buttonID) const {
        for (const TMBRef<TMJCommandSetEditor>& editor : job->bdmvCommandSetEditors())
            if (editor->button() && editor->button()->buttonID() == buttonID) return editor;
        return nullptr;
    }
    TMBRef<TMDIGEpoch> epoch() const { return job->bdmvContent()->objectInClipInfosForKey(TMBValue(menuClip))->igStream()->igEpochAtIndex(0); }
    void changeMenuType(uint32_t menuType) {
        edit("Change Menu Type", [&] { ASSERT_TRUE(job->menuEpochEditorForEpoch(epoch())->changeMenuType(menuType)); });
    }
    std::vector<TMBRange64> commandRanges(uint32_t buttonID) const { return buttonEditor(buttonID)->button()->commandSourceRangeList(); }
    TMBRange64 menuTypeRange() const { return epoch()->menuTypeSourceRange().range64Value(); }
    // Every recorded place of the menu's bytes in the stream file.
    std::vector<TMBRange64> recordedRanges() const {
        std::vector<TMBRange64> ranges{menuTypeRange()};
        for (uint32_t id : {0u, 1u, 2u})
            for (const TMBRange64& range : commandRanges(id)) ranges.push_back(range);
        return ranges;
    }

    // The menu clip's stream file on the job's output volume; null with the job's disaster when refused.
    TMBRef<TMBVirtualUDFSourceFile> outputStream() {
        volume = TMJOutputVolume::volumeForDuplication(*job);
        if (!volume) return nullptr;
        TMBRef<TMBVirtualUDFNode> node = volume->childForDirectoryPath("/BDMV/STREAM", "00001.m2ts");
        return node ? TMBRef<TMBVirtualUDFSourceFile>(node->asSourceFile()) : nullptr;
    }
    Bytes outputStreamBytes() {
        TMBRef<TMBVirtualUDFSourceFile> file = outputStream();
        EXPECT_TRUE(file) << problems();
        if (!file) return {};
        TMBRef<TMBDataProducer> producer = file->byteDataProducer();
        Bytes bytes(producer->dataByteLength());
        EXPECT_TRUE(producer->produceDataInBuffer(bytes.data(), bytes.size(), 0));
        return bytes;
    }
    // The job's problems, one a line.
    std::string problems() const {
        std::string text;
        for (const TMBErrorRef& error : job->reportableErrors()) text += error->localizedDescription() + "\n";
        return text;
    }

    ScratchFolder folder{"command-promiser"};
    TMBUndoManager undo;
    TMBRef<TMJModel> job;
    TMBRef<TMBVirtualUDFVolume> volume;
    Bytes source;
};

class TMJBdmvCommandPromiserLateMenuTest : public TMJBdmvCommandPromiserTest {
protected:
    bool menuLiesLate() const override { return true; }
};
}  // namespace

TEST_F(TMJBdmvCommandPromiserTest, AnExportedStreamDiffersOnlyInsideTheRecordedRanges) {
    const std::vector<TMDCommandRef> button1 = {commandFromHex("50400001000000030000002A")};  // set GPR 3 = 42
    const std::vector<TMDCommandRef> button2 = {buttonEditor(2)->objectInCommandsAtIndex(1)};
    edit("Edit Command", [&] { buttonEditor(1)->setCommands(button1); });
    edit("Delete Command", [&] { buttonEditor(2)->removeObjectFromCommandsAtIndex(0); });
    changeMenuType(TMDIGEpoch::alwaysOnMenu);

    TMBErrorRef error;
    TMBRef<TMBVirtualUDFVolume> output = TMJDiscImageExport::exportVolumeWithModel(*job, &error);
    ASSERT_TRUE(output) << describe(error) << problems();
    const fs::path image = folder / "menu.iso";
    ASSERT_TRUE(TMJDiscImageExport::exportDiscImage(*job, *output, image.string(), nullptr, &error)) << describe(error);
    TMBRef<TMJModel> exported = TMJModel::modelWithDiscPath(image.string(), nullptr, &error);
    ASSERT_TRUE(exported) << describe(error);
    TMBRef<TMBSourceNode> node = exported->sourceVolume()->nodeForPath("/BDMV/STREAM", "00001.m2ts");
    std::optional<TMBValue::Bytes> stream = TMBSourceVolume::allDataFromSourceFile(node.get());
    exported->cancelTransaction();
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->size(), source.size());

    // cmp -l: every differing byte lies inside a recorded range.
    const std::vector<TMBRange64> ranges = recordedRanges();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if ((*stream)[i] == source[i]) continue;
        ++differing;
        EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(), [&](const TMBRange64& r) { return i >= r.location && i < r.end(); }))
            << "byte " << i << " changed outside the recorded ranges";
    }
    EXPECT_GT(differing, 0u);
    EXPECT_EQ(bytesAt(*stream, commandRanges(1)), bytesOfCommands(button1));
    // The shortened list keeps its length: the freed place holds a no-operation command.
    EXPECT_EQ(bytesAt(*stream, commandRanges(2)), bytesOfCommands({button2[0], TMDCommand::commandNop()}));
    EXPECT_EQ(bytesAt(*stream, commandRanges(0)), bytesAt(source, commandRanges(0)));
    // Always on: bit 6 of the menu type byte cleared, the other bits as read (0xC0).
    EXPECT_EQ((*stream)[menuTypeRange().location], 0x80);
}

TEST_F(TMJBdmvCommandPromiserTest, SwitchingBackGivesTheSourceBytesExactly) {
    changeMenuType(TMDIGEpoch::alwaysOnMenu);
    edit("Edit Command", [&] { buttonEditor(1)->replaceObjectInCommandsAtIndex(0, TMDCommand::commandNop()); });
    Bytes patched = outputStreamBytes();
    EXPECT_EQ(patched[menuTypeRange().location], 0x80);
    EXPECT_NE(patched, source);

    changeMenuType(TMDIGEpoch::popUpMenu);
    edit("Revert Command List", [&] { buttonEditor(1)->revertAllCommands(); });
    // The stream still reads through a command promiser (the menu type was changed), with the bytes as read.
    TMBRef<TMBVirtualUDFSourceFile> file = outputStream();
    ASSERT_TRUE(file) << problems();
    EXPECT_TRUE(TMBCast<TMJBdmvCommandPromiser>(file->promiser()));
    EXPECT_TRUE(outputStreamBytes() == source);

    undo.undo();
    undo.undo();
    EXPECT_TRUE(outputStreamBytes() == patched);
}

TEST_F(TMJBdmvCommandPromiserTest, ReadsInAnyOrderEqualReadsInSequence) {
    edit("Edit Command", [&] { buttonEditor(2)->setCommands({commandFromHex("50400001000000010000000A")}); });
    edit("Edit Command", [&] { buttonEditor(0)->replaceObjectInCommandsAtIndex(0, TMDCommand::commandNop()); });
    changeMenuType(TMDIGEpoch::alwaysOnMenu);
    const Bytes expected = outputStreamBytes();
    TMBRef<TMBVirtualUDFSourceFile> file = outputStream();
    ASSERT_TRUE(file);
    auto promiser = TMBCast<TMJBdmvCommandPromiser>(file->promiser());
    ASSERT_TRUE(promiser);
    const std::vector<TMJBdmvCommandPromiserRange>& ranges = promiser->commandRanges();
    ASSERT_GE(ranges.size(), 3u);

    struct Request {
        uint64_t offset, length;
    };
    std::vector<Request> requests;
    const uint64_t size = expected.size();
    auto add = [&](uint64_t offset, uint64_t length) {
        if (offset < size && length > 0) requests.push_back({offset, std::min(length, size - offset)});
    };
    for (const TMJBdmvCommandPromiserRange& range : ranges) {
        const uint64_t at = range.transportByteOffset(), end = range.transportByteEnd();
        add(at - 1, 2);                   // across the start
        add(end - 1, 2);                  // across the end
        add(at, range.byteLength());      // exactly the range
        add(at + 1, 1);                   // inside only
        add(at - at % 192, 192);          // the source packet that holds it
        add(at - 10, 10);                 // ends right before it
        add(end, 7);                      // starts right after it
        add(at - at % 6144, 6144);        // an aligned unit
    }
    add(ranges.front().transportByteOffset() - 100, ranges.back().transportByteEnd() - ranges.front().transportByteOffset() + 200);
    add(0, ranges.front().transportByteOffset());  // ends before the first range
    add(ranges.back().transportByteEnd(), size);   // starts after the last one
    for (uint64_t offset = 0; offset < size; offset += 61440) add(offset, 61440);
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) add(random() % size, 1 + random() % 20000);

    // Backwards, then shuffled, all through one producer (its search position carries over).
    std::vector<Request> orders = requests;
    std::reverse(orders.begin(), orders.end());
    std::vector<Request> shuffled = requests;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    orders.insert(orders.end(), shuffled.begin(), shuffled.end());
    TMBRef<TMBDataProducer> producer = file->byteDataProducer();
    for (const Request& request : orders) {
        Bytes bytes(request.length);
        ASSERT_TRUE(producer->produceDataInBuffer(bytes.data(), request.length, request.offset));
        ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin() + request.offset))
            << "offset " << request.offset << " length " << request.length;
    }
}

TEST_F(TMJBdmvCommandPromiserLateMenuTest, ASourceThatChangedUnderTheJobIsRefusedNamingFileAndOffset) {
    struct Case {
        const char* name;
        std::function<uint64_t()> place;     // the byte the source changes
        std::function<uint64_t()> reported;  // the offset the refusal names: the changed command's first byte
    } cases[] = {
        {"a command byte of the edited button", [&] { return commandRanges(1).front().location + 11; },
         [&] { return commandRanges(1).front().location; }},
        {"the menu type byte", [&] { return menuTypeRange().location; }, [&] { return menuTypeRange().location; }},
    };
    edit("Edit Command", [&] { buttonEditor(1)->replaceObjectInCommandsAtIndex(0, TMDCommand::commandNop()); });
    changeMenuType(TMDIGEpoch::alwaysOnMenu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t place = c.place();
        // Past the head of the stream that the job's digest covers, so only the patching check sees it.
        ASSERT_GE(place, 6144u);
        Bytes changed = source;
        changed[place] ^= 0x01;
        writeFile(streamPath(), changed);
        EXPECT_FALSE(outputStream());
        const std::string expected = "\"" + streamPath().string() + "\" no longer holds the menu bytes the job read at offset " +
                                     std::to_string(c.reported());
        EXPECT_NE(problems().find(expected), std::string::npos) << problems();
        writeFile(streamPath(), source);
        EXPECT_TRUE(outputStream()) << problems();
    }
}

TEST_F(TMJBdmvCommandPromiserTest, RefusesMoreCommandsThanRoomAndPlacesThatDoNotFit) {
    TMBRef<TMBSourceFile> sourceFile(job->sourceVolume()->nodeForPath("/BDMV/STREAM", "00001.m2ts")->asFile());
    const uint64_t fileLength = source.size();
    const TMBRange64 button1 = commandRanges(1).front();
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string message;
    } cases[] = {
        {"one command more than the stream holds",
         [&] { buttonEditor(1)->insertObjectInCommandsAtIndex(TMDCommand::commandNop(), 0); },
         "Button 1 of page 0 in clip 1 has more commands than original command list"},
        {"a place past the end of the file",
         [&] { buttonEditor(1)->button()->setCommandSourceRanges(TMBValue(TMBValue::Array{TMBValue(TMBRange64{fileLength - 4, 12})})); },
         "(offset " + std::to_string(fileLength - 4) + ")"},
        {"places shorter than the commands",
         [&] { buttonEditor(1)->button()->setCommandSourceRanges(TMBValue(TMBValue::Array{TMBValue(TMBRange64{button1.location, 11})})); },
         "(offset " + std::to_string(button1.location) + ")"},
        {"a place that overlaps another button's",
         [&] {
             buttonEditor(1)->button()->setCommandSourceRanges(TMBValue(TMBValue::Array{TMBValue(TMBRange64{commandRanges(2).front().location, 12})}));
         },
         "(offset " + std::to_string(commandRanges(2).front().location) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(job->beginTransaction());
        buttonEditor(1)->replaceObjectInCommandsAtIndex(0, TMDCommand::commandNop());
        buttonEditor(2)->replaceObjectInCommandsAtIndex(0, TMDCommand::commandNop());
        c.change();
        TMBErrorRef error;
        EXPECT_FALSE(TMJBdmvCommandPromiser::promiserWithClipNumber(menuClip, sourceFile, *job, "00001.m2ts", &error));
        EXPECT_NE(describe(error).find(c.message), std::string::npos) << describe(error);
        job->cancelTransaction();
    }
}

TEST_F(TMJBdmvCommandPromiserTest, ACommandListSplitOverTwoStretchesIsWrittenAcrossBoth) {
    const TMBRange64 whole = commandRanges(1).front();
    ASSERT_EQ(whole.length, 12u);
    const std::vector<TMDCommandRef> command = {commandFromHex("50400001000000030000002A")};
    edit("Edit Command", [&] { buttonEditor(1)->setCommands(command); });
    const Bytes oneStretch = outputStreamBytes();
    // The same twelve bytes recorded as two stretches (as a packet boundary would cut them).
    edit("Split", [&] {
        buttonEditor(1)->button()->setCommandSourceRanges(
            TMBValue(TMBValue::Array{TMBValue(TMBRange64{whole.location, 5}), TMBValue(TMBRange64{whole.location + 5, 7})}));
    });
    TMBRef<TMBVirtualUDFSourceFile> file = outputStream();
    ASSERT_TRUE(file) << problems();
    auto promiser = TMBCast<TMJBdmvCommandPromiser>(file->promiser());
    ASSERT_TRUE(promiser);
    std::vector<std::pair<uint64_t, uint32_t>> stretches;
    for (const TMJBdmvCommandPromiserRange& range : promiser->commandRanges())
        if (range.byteLength() > 1) stretches.emplace_back(range.transportByteOffset(), range.commandByteOffset());
    EXPECT_EQ(stretches, (std::vector<std::pair<uint64_t, uint32_t>>{{whole.location, 0}, {whole.location + 5, 5}}));
    EXPECT_TRUE(outputStreamBytes() == oneStretch);
    EXPECT_EQ(bytesAt(oneStretch, {whole}), bytesOfCommands(command));
}
