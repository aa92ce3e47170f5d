// The authoring information of a job: the ISAN, volume identifier and layer size tables; the token
// closure; the BD arrangement of every fixture job (BACKUP mirrors sharing their originals' data,
// CERTIFICATE/id.bdmv and its backup, the AACS groups with AACS on and off, a dual-layer break on an
// allowed sector); edited navigation files replaced with their mirrors and restored on undo; settings
// that undo; the structure refusals; the commit checks (repeat counts, longer button command lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "MenuDiscFixture.h"
#include "TMBUndoManager.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFMirrorFile.h"
#include "TMBVirtualUDFPromiseFile.h"
#include "TMDMovieObjectFile.h"
#include "TMDPlaylistFile.h"
#include "TMJBdmvArrangement.h"
#include "TMJBdmvStructure.h"
#include "TMJJobDocument.h"
#include "TMJModelTestSupport.h"
#include "TMJOutputVolume.h"

namespace fs = std::filesystem;

namespace {
std::string fixture(const std::string& name) { return std::string(TAMBER_TEST_DATA) + "/" + name; }

TEST(TMJAuthoringInfoTables, ISANValidityAndCheckCharacters) {
    using V = TMJISAN::Validity;
    // The cases separate shape from arithmetic. A text with the right groups and hyphens whose
    // check character does not fit its digits gives wrongCheckCharacter; a missing, extra or
    // non-hexadecimal character, or another separator than a hyphen, gives malformed. Case does
    // not matter, and the empty text is valid.
    const struct {
        const char* isan;
        V validity;
    } cases[] = {
        {"", V::valid},
        {"0000-0000-9E59-0000-O", V::valid},
        {"0000-0000-9e59-0000-o", V::valid},
        {"0000-0000-9E59-0000-P", V::wrongCheckCharacter},
        {"0000-0000-9E59-0000-0", V::wrongCheckCharacter},
        {"0000-0000-9E59-0000-", V::malformed},
        {"0000-0000-9E59-0000", V::malformed},
        {"0000-0000-9E5-0000-O", V::malformed},
        {"0000-0000-9G59-0000-O", V::malformed},
        {"0000 0000-9E59-0000-O", V::malformed},
        {"0000-0000-3A8D-0000-Z-0000-0000-6", V::valid},
        {"0000-0000-3a8d-0000-z-0000-0000-6", V::valid},
        {"0000-0000-3A8D-0000-Z-0000-0000-7", V::wrongCheckCharacter},
        {"0000-0000-3A8D-0000-Y-0000-0000-6", V::wrongCheckCharacter},
        {"0000-0000-9E59-0000-O-0000-0001-Q", V::wrongCheckCharacter},
        {"0000-0000-3A8D-0000-Z-0000-0000", V::malformed},
        {"0000-0000-3A8D-0000-Z-0000-0000-6-", V::malformed},
        {"0000-0000-3A8D-0000-Z+0000-0000-6", V::malformed},
        {"0000-0000-9E59-0000-OX", V::malformed},
    };
    for (const auto& c : cases) EXPECT_EQ(TMJISAN::validate(c.isan), c.validity) << '"' << c.isan << '"';
    EXPECT_EQ(TMJISAN::checkCharacter("000000009E590000", 16), 'O');
    EXPECT_EQ(TMJISAN::checkCharacter("000000003A8D0000", 16), 'Z');
    // The second check character covers all 24 digits, the first 16 included, and not just the
    // last 8. The first check character is not part of the input.
    EXPECT_EQ(TMJISAN::checkCharacter("000000003A8D000000000000", 24), '6');
    // G is no hexadecimal digit, so there is no check character to return, not even a wrong one.
    EXPECT_EQ(TMJISAN::checkCharacter("00G0", 4), std::nullopt);
    // The hyphens and the check character are dropped and the digits come back in upper case,
    // which is the form checkCharacter is given above.
    EXPECT_EQ(TMJISAN::digitsOf("0000-0000-9e59-0000-O"), "000000009E590000");
    EXPECT_EQ(TMJAuthoringInfo::isanProblem("0000-0000-9E59-0000-P"), "The ISAN \"0000-0000-9E59-0000-P\" has a wrong check character.");
}

TEST(TMJAuthoringInfoTables, VolumeIdentifierRules) {
    const std::string missing = "A volume identifier must be specified.";
    const std::string characters = "The volume identifier must consist of letters, digits, spaces and underscores.";
    // Each row gives the identifier, its expected problem and its trimmed form. Outer white space
    // is removed before the check, so " My Disc 2 " passes and " \n " counts as missing, while
    // inner spaces stay. The trimmed text is returned even when its characters are refused.
    // Letters means ASCII letters: the two UTF-8 bytes in the middle of the seventh identifier are
    // rejected.
    const struct {
        const char* identifier;
        std::string problem;
        const char* trimmed;
    } cases[] = {
        {"DISC_1", "", "DISC_1"},          {" My Disc 2 ", "", "My Disc 2"}, {"\tDISC\r\n", "", "DISC"},
        {"", missing, ""},                 {" \n ", missing, ""},           {"A-B", characters, "A-B"},
        {"D\xC3\x84NE", characters, "D\xC3\x84NE"}, {" a.b ", characters, "a.b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TMJAuthoringInfo::volumeIdentifierProblem(c.identifier), c.problem) << '"' << c.identifier << '"';
        EXPECT_EQ(TMJAuthoringInfo::trimmedVolumeIdentifier(c.identifier), c.trimmed) << '"' << c.identifier << '"';
    }
}

TEST(TMJAuthoringInfoTables, MaximumLayerSectorsOfEachMedia) {
    // The figures are for one layer, not for the disc. BD has the same limit in each row, whereas
    // a DVD layer shrinks when there are two: with diameter 0 it goes from 2294912 to 2084960
    // sectors, although the disc as a whole then holds more.
    const struct {
        bool isBD;
        uint32_t diameter, layers, sectors;
    } cases[] = {
        {true, 0, 1, 12200000}, {true, 0, 2, 12200000}, {true, 1, 1, 12200000}, {true, 1, 2, 12200000},
        {false, 0, 1, 2294912}, {false, 0, 2, 2084960}, {false, 1, 1, 712896},  {false, 1, 2, 649424},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMJAuthoringInfo::maximumLayerSectors(c.isBD, c.diameter, c.layers), c.sectors)
            << (c.isBD ? "BD " : "DVD ") << c.diameter << " " << c.layers;
}

TEST(TMJAuthoringInfoTables, ATokenBringsTheTokensOfTheFilesThatHoldIt) {
    // Collects a token together with the tokens it implies and returns their texts. The set has no
    // order the test could rely on, so the tokens are sorted before their texts are compared.
    auto closure = [](const TMJChangeTokenRef& token) {
        TMBValue::Set tokens;
        TMJAuthoringInfo::addChangeToken(token, tokens);
        std::vector<TMJChangeTokenRef> list;
        for (const TMBValue& value : tokens) list.push_back(value.object<TMJChangeToken>());
        std::vector<std::string> texts;
        for (const TMJChangeTokenRef& t : TMJChangeToken::sortedTokens(list)) texts.push_back(t->changeText());
        return texts;
    };
    using T = TMJChangeToken;
    using Texts = std::vector<std::string>;
    EXPECT_EQ(closure(T::changeTokenWithType(T::indexLength)), (Texts{"Index Length", "Index File"}));
    EXPECT_EQ(closure(T::changeTokenWithType(T::movieObjectCommands)), (Texts{"MO Commands", "MO Length", "MO File"}));
    EXPECT_EQ(closure(T::changeTokenWithType(T::playlistLength, 3)), (Texts{"PL Length 3", "PL File 3"}));
    EXPECT_EQ(closure(T::changeTokenWithType(T::clipLength, 2)), (Texts{"Clip Length 2", "Clip File 2"}));
    // The longest chain: commands of a button lie in an elementary stream, which lies in a stream
    // file, so changing them also marks the PID, the length and the file of stream 1. streamNumber
    // packs the stream and the PID into one number, and both appear again in the text.
    EXPECT_EQ(closure(T::changeTokenWithType(T::buttonCommands, T::streamNumber(1, 0x1400))),
              (Texts{"Stream Length 1", "Stream File 1", "Elementary 1 PID 0x1400", "Button Commands 1 PID 0x1400"}));
}

// A job imported from a source, with an undo manager, changed in named transactions.
class TMJAuthoringInfoTest : public testing::Test {
protected:
    // A failed ASSERT ends only this helper, but when SetUp calls it the failure also keeps the
    // test body from running. The message is evaluated only on failure, so error is not touched
    // after a successful import. A second call in the same test replaces the job.
    void open(const std::string& source) {
        TMBErrorRef error;
        job = importedJob(source, &error);
        ASSERT_TRUE(job) << error->localizedDescription();
        ASSERT_TRUE(job->setUndoManager(&undo));
    }
    // undo is declared after job and is therefore destroyed first. Detaching it here keeps the job
    // from holding a pointer to a manager that is gone. job is null when the import failed.
    void TearDown() override {
        if (job) job->setUndoManager(nullptr);
    }
    // Runs one edit as one named transaction, so that a single undo takes back whatever make does.
    // make gets the job's own authoring information; its effect is read afterwards through shown()
    // and volume().
    template <class Change>
    void change(const std::string& name, Change make) {
        ASSERT_TRUE(job->beginTransaction());
        make(*job->authoringInfo());
        ASSERT_TRUE(job->endTransactionWithUndoAction(name));
    }
    // Edits go through the job and checks through its immutable twin. The twin is asked on each
    // call, so a check made after a commit, undo or redo sees the new state.
    TMBRef<TMJAuthoringInfo> shown() const { return job->immutableTwin()->authoringInfo(); }
    TMBRef<TMBVirtualUDFVolume> volume() const { return shown()->virtualVolume(); }
    // Gives null both when nothing has that name and when the node is not a file. The volume is a
    // parameter so that output copies can be searched as well as the job's own volume.
    TMBRef<TMBVirtualUDFFile> file(const TMBVirtualUDFVolume& in, const std::string& directory, const std::string& name) const {
        TMBRef<TMBVirtualUDFNode> node = in.childForDirectoryPath(directory, name);
        return node && node->asFile() ? TMBRef<TMBVirtualUDFFile>(node->asFile()) : nullptr;
    }
    std::vector<std::string> problems() const {
        std::vector<std::string> texts;
        for (const TMBErrorRef& error : job->immutableTwin()->reportableErrors()) texts.push_back(error->localizedDescription());
        return texts;
    }
    std::vector<std::string> problemsOfType(uint32_t type) const {
        std::vector<std::string> texts;
        for (const TMBErrorRef& error : job->immutableTwin()->reportableErrors())
            if (error->objectForKey(TMBVirtualUDFVolume::errorTypeKey).uint64Value() == type) texts.push_back(error->localizedDescription());
        return texts;
    }
    // The problems of the repeat count checks (a fixture folder's name, "disc-multi", is no valid
    // volume identifier: that problem is reported at every commit too).
    std::vector<std::string> repeatProblems() const {
        std::vector<std::string> texts;
        for (const std::string& text : problemsOfType(TMBVirtualUDFVolume::errorError))
            if (text.find("repeat") != std::string::npos) texts.push_back(text);
        return texts;
    }
    // The volume an output writes, its files readable.
    TMBRef<TMBVirtualUDFVolume> outputVolume() {
        // The result is null when the job cannot be written, for instance after a disaster. EXPECT
        // reports this along with the job's problems but does not stop the test, so callers assert
        // the result before using it.
        TMBRef<TMBVirtualUDFVolume> copy = TMJOutputVolume::volumeForDuplication(*job);
        EXPECT_TRUE(copy) << testing::PrintToString(problems());
        return copy;
    }
    std::vector<uint8_t> bytesOf(const TMBVirtualUDFVolume& in, const std::string& directory, const std::string& name) const {
        // Missing data fails the test and then counts as empty, so that the caller's comparison
        // can still run.
        std::optional<TMBValue::Bytes> data = in.allDataFromVirtualFileNamed(name, directory);
        EXPECT_TRUE(data) << directory << "/" << name;
        return data ? *data : std::vector<uint8_t>{};
    }
    // Where the data placed under a group lies: its first sector and the end of its last.
    static std::pair<uint32_t, uint32_t> extentOfGroup(const TMBVirtualUDFGroup& group) {
        // The start values are the opposite extremes, so the first segment replaces both. A group
        // without file segments therefore gives {UINT32_MAX, 0}, and a caller has to know that the
        // group is filled before it uses the result. Children that are not files add nothing.
        uint32_t first = UINT32_MAX, end = 0;
        for (const TMBRef<TMBVirtualUDFNode>& child : group.groupChildren()) {
            TMBVirtualUDFFile* file = child->asFile();
            for (std::size_t i = 0, count = file ? file->countOfFileSegments() : 0; i < count; ++i) {
                TMBRef<TMBVirtualUDFFileSegment> segment = file->objectInFileSegmentsAtIndex(i);
                first = std::min(first, segment->sectorStart());
                end = std::max(end, segment->sectorEnd());
            }
        }
        return {first, end};
    }
    // The first and the last placed data sectors of the volume.
    std::pair<uint32_t, uint32_t> dataSectors() const {
        // Unlike extentOfGroup, this walks the nodes of the whole arranged volume. Other kinds of
        // nodes and segments without length are skipped, so that neither can move the bounds.
        uint32_t first = UINT32_MAX, end = 0;
        for (const TMBRef<TMBVirtualUDFNode>& node : volume()->volumeNodes())
            if (node->asFileSegment() && node->sectorLength() > 0) {
                first = std::min(first, node->sectorStart());
                end = std::max(end, node->sectorEnd());
            }
        return {first, end};
    }

    TMBRef<TMJModel> job;
    TMBUndoManager undo;
};

// Runs each TEST_P body once for each fixture. The parameter names a folder or image in the test
// data, except menu-disc, which is written to the scratch folder first. That folder is a member
// and not a local of SetUp, so it lasts through the test body.
class TMJFixtureJobTest : public TMJAuthoringInfoTest, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "menu-disc") {
            ASSERT_TRUE(writeMenuDisc(folder / "menu"));
            open((folder / "menu").string());
        } else {
            open(fixture(GetParam()));
        }
    }
    ScratchFolder folder{"authoring-fixture"};
};

TEST_P(TMJFixtureJobTest, BackupFilesMirrorTheirOriginalsAndShareTheirData) {
    const TMBVirtualUDFVolume& arranged = *volume();
    // Nothing has been committed at this point. A fixture name that is no valid volume identifier,
    // such as "disc-multi", is therefore not among the errors yet.
    EXPECT_EQ(problemsOfType(TMBVirtualUDFVolume::errorError), std::vector<std::string>{});
    EXPECT_EQ(problemsOfType(TMBVirtualUDFVolume::errorDisaster), std::vector<std::string>{});
    const std::pair<const char*, const char*> pairs[] = {{"/BDMV", "/BDMV/BACKUP"},
                                                         {"/BDMV/PLAYLIST", "/BDMV/BACKUP/PLAYLIST"},
                                                         {"/BDMV/CLIPINF", "/BDMV/BACKUP/CLIPINF"},
                                                         {"/CERTIFICATE", "/CERTIFICATE/BACKUP"}};
    // Places and lengths are checked on the arranged volume, whereas bytes are read from this
    // output copy.
    TMBRef<TMBVirtualUDFVolume> output = outputVolume();
    ASSERT_TRUE(output);
    std::size_t mirrors = 0;
    for (const auto& [original, backup] : pairs) {
        for (const TMBRef<TMBVirtualUDFChild>& child : arranged.directoryForPath(original)->directoryChildren()) {
            // Subdirectories are skipped: /BDMV contains BACKUP itself, and PLAYLIST and CLIPINF
            // have pairs of their own.
            if (!child->asFile()) continue;
            SCOPED_TRACE(std::string(original) + "/" + child->nodeName());
            TMBRef<TMBVirtualUDFFile> mirror = file(arranged, backup, child->nodeName());
            ASSERT_TRUE(mirror && mirror->asMirrorFile());
            // Both sides are reduced to mutableSelf, which makes this a comparison of identity:
            // the mirror must point at this very file and not at one that merely looks the same.
            EXPECT_EQ(mirror->asMirrorFile()->originalFile()->mutableSelf(), child->mutableSelf());
            EXPECT_EQ(mirror->byteLength(), child->asFile()->byteLength());
            // A mirror shares its original's bytes but not its place. It must have sectors of its
            // own, otherwise the disc would hold no second copy.
            EXPECT_NE(mirror->objectInFileSegmentsAtIndex(0)->sectorStart(), child->asFile()->objectInFileSegmentsAtIndex(0)->sectorStart());
            EXPECT_EQ(bytesOf(*output, backup, child->nodeName()), bytesOf(*output, original, child->nodeName()));
            ++mirrors;
        }
    }
    // The lower bound keeps the test from passing with nothing checked if the directories turn out
    // empty.
    EXPECT_GE(mirrors, 5u);  // index.bdmv, MovieObject.bdmv, a playlist, a clip, id.bdmv
    const std::vector<uint8_t> certificate = bytesOf(*output, "/CERTIFICATE", "id.bdmv");
    // The length is made up of 8 characters of text and 96 zero bytes.
    ASSERT_EQ(certificate.size(), 104u);
    EXPECT_EQ(std::string(certificate.begin(), certificate.begin() + 8), "BDID0200");
    EXPECT_TRUE(std::all_of(certificate.begin() + 8, certificate.end(), [](uint8_t b) { return b == 0; }));
    // Every stream file of the source is in the output with its bytes.
    for (const TMBRef<TMBVirtualUDFChild>& child : arranged.directoryForPath("/BDMV/STREAM")->directoryChildren()) {
        EXPECT_TRUE(child->asFile()->isTransportStream()) << child->nodeName();
        EXPECT_EQ(bytesOf(*output, "/BDMV/STREAM", child->nodeName()).size(), child->asFile()->byteLength());
    }
}

TEST_P(TMJFixtureJobTest, AacsGroupsLieFirstAndLastWithAacsAndAreEmptyWithout) {
    // The array is ordered by place on the disc: first, behind the layer break, last. The loop
    // below also expects the groups as the first three children of the root group. The index there
    // does not decide the place, since the third child still has to end up behind all other data;
    // nodePlacement does.
    const std::array<TMBRef<TMBVirtualUDFGroup>, 3> groups = TMJBdmvArrangement::aacsGroups(*volume());
    TMBRef<TMBVirtualUDFGroup> root = volume()->rootGroup();
    const uint32_t placements[] = {TMBVirtualUDFNode::placementFirst, TMBVirtualUDFNode::placementAfterLayerBreak,
                                   TMBVirtualUDFNode::placementLast};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        ASSERT_TRUE(groups[i]);
        EXPECT_EQ(root->objectInGroupChildrenAtIndex(i)->mutableSelf(), groups[i]->mutableSelf());
        EXPECT_EQ(groups[i]->nodePlacement(), placements[i]);
    }
    ASSERT_TRUE(shown()->hasMediaEncryption());
    // The first AACS group must begin where the placed data begins, and the last must end where it
    // ends, with the postamble following directly. A file placed outside these two groups would
    // break one of the equalities.
    const auto [firstData, dataEnd] = dataSectors();
    EXPECT_EQ(extentOfGroup(*groups[0]).first, firstData);
    EXPECT_EQ(extentOfGroup(*groups[2]).second, dataEnd);
    EXPECT_EQ(dataEnd, volume()->volumePostamble()->sectorStart());
    EXPECT_EQ(groups[1]->countOfGroupChildren(), 0u);  // one layer: nothing behind a layer break
    // More than one, because DUPLICATE alone already counts as a child; at least one further entry
    // has to be there.
    EXPECT_GT(volume()->directoryForPath("/AACS")->countOfDirectoryChildren(), 1u);
    EXPECT_GT(volume()->directoryForPath("/AACS/DUPLICATE")->countOfDirectoryChildren(), 0u);

    // From here on the groups and directories are fetched again, because those taken above show
    // the state before this change.
    change("Change Output Format", [](TMJAuthoringInfo& info) { info.setHasMediaEncryption(false); });
    for (const TMBRef<TMBVirtualUDFGroup>& group : TMJBdmvArrangement::aacsGroups(*volume())) EXPECT_EQ(group->countOfGroupChildren(), 0u);
    TMBRef<TMBVirtualUDFDirectory> aacs = volume()->directoryForPath("/AACS");
    // Without AACS the directories stay and only their contents go, so /AACS still holds the now
    // empty DUPLICATE.
    ASSERT_EQ(aacs->countOfDirectoryChildren(), 1u);
    EXPECT_EQ(aacs->objectInDirectoryChildrenAtIndex(0)->nodeName(), "DUPLICATE");
    EXPECT_EQ(volume()->directoryForPath("/AACS/DUPLICATE")->countOfDirectoryChildren(), 0u);
    // The output reserves the AACS directories' room but writes no entries for them.
    TMBRef<TMBVirtualUDFVolume> output = outputVolume();
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->directoryForPath("/AACS")->isImaginary());
    EXPECT_TRUE(output->directoryForPath("/AACS/DUPLICATE")->isImaginary());
    // The mark is set on the output copy only. Making an output must not alter the job's own
    // volume.
    EXPECT_FALSE(volume()->directoryForPath("/AACS")->isImaginary());
}

TEST_P(TMJFixtureJobTest, ADualLayerJobBreaksOnAnAllowedSectorWithTheSecondAacsGroupBehindIt) {
    change("Change Media Format", [](TMJAuthoringInfo& info) { info.setMediaLayerCount(2); });
    TMBRef<TMBVirtualUDFLayerBreak> layerBreak = volume()->layerBreak();
    const uint32_t sector = layerBreak->sectorStart();
    EXPECT_EQ(volume()->layerCount(), 2u);
    // The break has to fall on a multiple of the alignment, which is 32 sectors for a new job, and
    // the first layer may not be shorter than the minimum.
    EXPECT_EQ(sector % TMJAuthoringInfo::sectorAlignment, 0u);
    EXPECT_GE(sector, TMJAuthoringInfo::minimumLayerSectors);
    // Both sides of the break must fit on a layer: sector is the length of the first, and the
    // total less sector that of the second. With 16,000,000 sectors in all and a limit of
    // 12,200,000, the break could lie anywhere from 3,800,000 to 12,200,000.
    EXPECT_LE(sector, volume()->maximumLayerSectors());
    EXPECT_LE(volume()->totalSectors() - sector, volume()->maximumLayerSectors());
    const auto groups = TMJBdmvArrangement::aacsGroups(*volume());
    // Asserted, because an empty group has no real extent and the comparisons below would use the
    // start values of extentOfGroup.
    ASSERT_GT(groups[1]->countOfGroupChildren(), 0u);
    // Right behind the break; an image source's file that keeps its place there comes first.
    if (volume()->areSectorOffsetsLocked()) EXPECT_GE(extentOfGroup(*groups[1]).first, sector);
    else EXPECT_EQ(extentOfGroup(*groups[1]).first, sector);
    // No segment crosses the break.
    for (const TMBRef<TMBVirtualUDFNode>& node : volume()->volumeNodes())
        if (node->asFileSegment()) EXPECT_TRUE(node->sectorEnd() <= sector || node->sectorStart() >= sector) << node->nodeName();
    // One undo must bring back the single layer and also empty the group behind the break, since
    // its files exist only for a second layer.
    undo.undo();
    EXPECT_EQ(volume()->layerCount(), 1u);
    EXPECT_EQ(TMJBdmvArrangement::aacsGroups(*volume())[1]->countOfGroupChildren(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FixtureJobs, TMJFixtureJobTest,
                         testing::Values("disc-simple", "disc-multi", "edge-blankpl", "disc-simple.iso", "menu-disc"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique. "disc-simple.iso" becomes
                             // disc_simple_iso and so stays apart from disc_simple.
                             std::string name = info.param;
                             // The cast is needed because isalnum has undefined behaviour for a
                             // negative char.
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

TEST_F(TMJAuthoringInfoTest, ASingleLayerJobBeyondTheLayerSizeBecomesDualLayer) {
    // Two sparse streams of 8,000,001 sectors each: 16 million sectors do not fit one BD layer.
    ScratchFolder folder{"authoring-dual"};
    const fs::path disc = folder / "disc";
    fs::copy(fixture("disc-simple"), disc, fs::copy_options::recursive);
    // A unit of 6144 bytes is three sectors, so 2666667 units make 8,000,001 sectors. The product,
    // 16,384,002,048 bytes, does not fit 32 bits, hence the uint64_t.
    const uint64_t streamBytes = uint64_t{2666667} * 6144;
    for (const char* name : {"00001.m2ts", "00002.m2ts"}) {
        // Each file starts as a copy of a working stream and is then lengthened, so it begins with
        // real stream data.
        fs::copy_file(disc / "BDMV/STREAM/00000.m2ts", disc / "BDMV/STREAM" / name);
        fs::resize_file(disc / "BDMV/STREAM" / name, streamBytes);
    }
    open(disc.string());
    // The test never sets the layer count. The import itself has to raise it from the default of
    // 1.
    EXPECT_EQ(shown()->mediaLayerCount(), 2u);
    const uint32_t layerBreak = volume()->layerBreak()->sectorStart();
    // The two streams together exceed the limit of 12,200,000 sectors, but each alone stays below
    // it. The break must therefore fall between them, with about 8 million sectors on either side.
    TMBRef<TMBVirtualUDFFile> first = file(*volume(), "/BDMV/STREAM", "00001.m2ts");
    TMBRef<TMBVirtualUDFFile> second = file(*volume(), "/BDMV/STREAM", "00002.m2ts");
    // The break lies in front of the last root-level segment that starts within the layer size.
    EXPECT_LT(first->objectInFileSegmentsAtIndex(0)->sectorEnd(), layerBreak);
    EXPECT_GE(second->objectInFileSegmentsAtIndex(0)->sectorStart(), layerBreak);
    EXPECT_LE(layerBreak, volume()->maximumLayerSectors());
    EXPECT_LE(volume()->totalSectors() - layerBreak, volume()->maximumLayerSectors());
    EXPECT_EQ(problemsOfType(TMBVirtualUDFVolume::errorError), std::vector<std::string>{});
}

TEST_F(TMJAuthoringInfoTest, ANewJobHasTheDefaultSettings) {
    open(fixture("disc-simple"));
    TMBRef<TMJAuthoringInfo> info = shown();
    EXPECT_EQ(info->volumeIdentifier(), "disc-simple");
    EXPECT_EQ(volume()->volumeIdentifier(), "disc-simple");
    EXPECT_TRUE(info->isBDMedia());
    EXPECT_EQ(info->mediaDiameterCm(), 0u);
    EXPECT_EQ(info->mediaLayerCount(), 1u);
    EXPECT_TRUE(info->hasMediaEncryption());
    EXPECT_FALSE(info->isAVCHDFormat());
    EXPECT_EQ(info->authoringStudio(), "Authoring Studio");
    EXPECT_EQ(info->author(), TMJAuthoringInfo::currentUserFullName());
    EXPECT_FALSE(info->author().empty());
    EXPECT_EQ(volume()->maximumLayerSectors(), 12200000u);
    EXPECT_EQ(volume()->minimumLayerSectors(), 262144u);
    EXPECT_EQ(volume()->sectorAlignment(), 32u);
    // The producers: the authoring information first, then every editor of the job.
    EXPECT_EQ(info->countOfChangeProducers(), job->changeProducers().size() + 1);
    EXPECT_EQ(info->objectInChangeProducersAtIndex(0)->mutableSelf(), info->mutableSelf());
    // Index and movie object files are written by the job (version "0200").
    EXPECT_EQ(info->sortedAbsoluteChangeTokens().size(), 2u);
    // A promiser marks a file whose bytes the job produces. The index and movie object files have
    // one from the start, whereas an unedited playlist has none and still comes from the source.
    EXPECT_TRUE(file(*volume(), "/BDMV", "index.bdmv")->asPromiseFile()->promiser());
    EXPECT_TRUE(file(*volume(), "/BDMV", "MovieObject.bdmv")->asPromiseFile()->promiser());
    EXPECT_FALSE(file(*volume(), "/BDMV/PLAYLIST", "00000.mpls")->asPromiseFile()->promiser());
    // An image source names the job after its volume and keeps its files on their sectors.
    open(fixture("disc-simple.iso"));
    EXPECT_EQ(shown()->volumeIdentifier(), "DISC_SIMPLE");
    EXPECT_TRUE(volume()->areSectorOffsetsLocked());
}

TEST_F(TMJAuthoringInfoTest, EachSettingIsOneUndoableChange) {
    open(fixture("disc-simple"));
    change("Change Volume Identifier", [](TMJAuthoringInfo& info) { info.setVolumeIdentifier("NEW_NAME"); });
    EXPECT_EQ(volume()->volumeIdentifier(), "NEW_NAME");
    // Three settings in one transaction form one undo step. The volume's layer limit is derived
    // from them and must be right after the commit: DVD, 8 cm and two layers give the 649424 of
    // the table test.
    change("Change Media Format", [](TMJAuthoringInfo& info) {
        info.setIsBDMedia(false);
        // The value is a selector and not a length in centimetres: diameter8cm leads to the limit
        // listed under diameter 1, and the default is 0.
        info.setMediaDiameterCm(TMJAuthoringInfo::diameter8cm);
        info.setMediaLayerCount(2);
    });
    EXPECT_EQ(volume()->maximumLayerSectors(), 649424u);
    EXPECT_EQ(undo.undoActionName(), "Change Media Format");
    // Takes back all three settings together, and the derived limit with them. The identifier
    // change is then on top of the undo stack.
    undo.undo();
    EXPECT_TRUE(shown()->isBDMedia());
    EXPECT_EQ(volume()->maximumLayerSectors(), 12200000u);
    EXPECT_EQ(undo.undoActionName(), "Change Volume Identifier");
    undo.undo();
    EXPECT_EQ(shown()->volumeIdentifier(), "disc-simple");
    EXPECT_EQ(volume()->volumeIdentifier(), "disc-simple");
    undo.redo();
    EXPECT_EQ(shown()->volumeIdentifier(), "NEW_NAME");
}

TEST_F(TMJAuthoringInfoTest, TheVolumeIdentifierIsCheckedAndTrimmedAtEveryCommit) {
    open(fixture("disc-simple"));
    // The commit writes the trimmed text back into the setting. Only the outer spaces go; the one
    // between the words stays.
    change("Change Volume Identifier", [](TMJAuthoringInfo& info) { info.setVolumeIdentifier("  Spaced Out  "); });
    EXPECT_EQ(shown()->volumeIdentifier(), "Spaced Out");
    // No problem of any type may remain. The fixture's own name, disc-simple, contains a hyphen
    // and would be reported, so this also shows that the check uses the new identifier.
    EXPECT_EQ(problems(), std::vector<std::string>{});
    change("Change Volume Identifier", [](TMJAuthoringInfo& info) { info.setVolumeIdentifier("a-b"); });
    EXPECT_EQ(problemsOfType(TMBVirtualUDFVolume::errorError),
              std::vector<std::string>{"The volume identifier must consist of letters, digits, spaces and underscores."});
    change("Change Volume Identifier", [](TMJAuthoringInfo& info) { info.setVolumeIdentifier(""); });
    EXPECT_EQ(problemsOfType(TMBVirtualUDFVolume::errorError), std::vector<std::string>{"A volume identifier must be specified."});
}

TEST_F(TMJAuthoringInfoTest, AnEditedMovieObjectFileReplacesTheSourceWithItsMirrorAndUndoRestoresIt) {
    open(fixture("disc-simple"));
    const std::vector<uint8_t> source = readFile(fixture("disc-simple") + "/BDMV/MovieObject.bdmv");
    TMBRef<TMBVirtualUDFVolume> before = outputVolume();
    ASSERT_TRUE(before);
    // The job writes this file itself even when it is unedited, so equality shows that its writer
    // reproduces the source byte for byte.
    EXPECT_EQ(bytesOf(*before, "/BDMV", "MovieObject.bdmv"), source);
    ASSERT_TRUE(job->beginTransaction());
    TMBRef<TMDMovieObject> movieObject = job->bdmvContent()->movieObjectFile()->objectInMovieObjectsAtIndex(0);
    // The command is inserted through the job's editor for the command set and not into the
    // command set directly.
    job->commandSetEditorForCommandSet(movieObject->commandSet())->insertObjectInCommandsAtIndex(TMDCommand::commandNop(), 0);
    ASSERT_TRUE(job->endTransactionWithUndoAction("Insert Command"));
    // A command takes 12 bytes, so one inserted command lengthens the file by exactly that much.
    // The mirror in BACKUP must grow with it in the same commit.
    EXPECT_EQ(file(*volume(), "/BDMV", "MovieObject.bdmv")->byteLength(), source.size() + 12);
    EXPECT_EQ(file(*volume(), "/BDMV/BACKUP", "MovieObject.bdmv")->byteLength(), source.size() + 12);
    // An output volume is a copy of the job as it was when the copy was made. A new one is needed
    // after the edit, and another after the undo.
    TMBRef<TMBVirtualUDFVolume> edited = outputVolume();
    ASSERT_TRUE(edited);
    const std::vector<uint8_t> written = bytesOf(*edited, "/BDMV", "MovieObject.bdmv");
    EXPECT_EQ(written, *job->immutableTwin()->bdmvContent()->movieObjectFile()->asFileData());
    // Guards against both sides of the previous check still holding the unedited file.
    EXPECT_NE(written, source);
    EXPECT_EQ(bytesOf(*edited, "/BDMV/BACKUP", "MovieObject.bdmv"), written);
    undo.undo();
    EXPECT_EQ(file(*volume(), "/BDMV/BACKUP", "MovieObject.bdmv")->byteLength(), source.size());
    TMBRef<TMBVirtualUDFVolume> restored = outputVolume();
    ASSERT_TRUE(restored);
    EXPECT_EQ(bytesOf(*restored, "/BDMV", "MovieObject.bdmv"), source);
    EXPECT_EQ(bytesOf(*restored, "/BDMV/BACKUP", "MovieObject.bdmv"), source);
}

TEST_F(TMJAuthoringInfoTest, AnAvchdOutputGetsShortNamesAndLeavesOtherFoldersUnwritten) {
    open(fixture("disc-multi"));
    change("Change Output Format", [](TMJAuthoringInfo& info) { info.setIsAVCHDFormat(true); });
    TMBRef<TMBVirtualUDFVolume> output = outputVolume();
    ASSERT_TRUE(output);
    const struct {
        const char* directory;
        const char* name;
        const char* outputName;
    } names[] = {{"/BDMV", "index.bdmv", "INDEX.BDM"},           {"/BDMV/BACKUP", "index.bdmv", "INDEX.BDM"},
                 {"/BDMV", "MovieObject.bdmv", "MOVIEOBJ.BDM"},  {"/BDMV/BACKUP", "MovieObject.bdmv", "MOVIEOBJ.BDM"},
                 {"/BDMV/PLAYLIST", "00001.mpls", "00001.MPL"},  {"/BDMV/BACKUP/PLAYLIST", "00001.mpls", "00001.MPL"},
                 {"/BDMV/CLIPINF", "00003.clpi", "00003.CPI"},   {"/BDMV/BACKUP/CLIPINF", "00003.clpi", "00003.CPI"},
                 {"/BDMV/STREAM", "00003.m2ts", "00003.MTS"}};
    // Files are still looked up by their BD names in the output copy; only outputNodeName, the
    // name to be written, is shortened.
    for (const auto& n : names) EXPECT_EQ(output->childForDirectoryPath(n.directory, n.name)->asChild()->outputNodeName(), n.outputName) << n.name;
    // AVCHD has no use for these folders, so they are marked as imaginary instead of being
    // removed, and looking them up still works.
    for (const char* path : {"/CERTIFICATE", "/AACS", "/BDMV/AUXDATA", "/BDMV/BDJO", "/BDMV/JAR", "/BDMV/META", "/BDMV/BACKUP/BDJO"})
        EXPECT_TRUE(output->directoryForPath(path)->isImaginary()) << path;
    for (const char* path : {"/BDMV", "/BDMV/PLAYLIST", "/BDMV/CLIPINF", "/BDMV/STREAM", "/BDMV/BACKUP", "/BDMV/BACKUP/PLAYLIST"})
        EXPECT_FALSE(output->directoryForPath(path)->isImaginary()) << path;
    // The job's own volume keeps its BD names.
    EXPECT_EQ(file(*volume(), "/BDMV", "index.bdmv")->outputNodeName(), "index.bdmv");
}

TEST_F(TMJAuthoringInfoTest, AnEditedPlaylistIsServedFromTheJobUntilItsEditIsTakenBack) {
    open(fixture("disc-multi"));
    TMBRef<TMDPlaylistFile> playlist = job->bdmvContent()->objectInPlaylistsForKey(TMBValue(0));
    // Changes the repeat count of the second play item through the playlist's editor, as a
    // transaction of its own. The ASSERT macros return without a value, so the lambda must return
    // void.
    auto setRepeat = [&](uint32_t count) {
        ASSERT_TRUE(job->beginTransaction());
        ASSERT_TRUE(job->objectInBdmvPlaylistFileEditorsForKey(TMBValue(0))->changePlayitem(playlist->objectInPlayitemsAtIndex(1), count));
        ASSERT_TRUE(job->endTransactionWithUndoAction("Increment Repeat Count"));
    };
    setRepeat(2);
    TMBRef<TMBVirtualUDFPromiseFile> replaced = file(*volume(), "/BDMV/PLAYLIST", "00000.mpls")->asPromiseFile();
    // The edit has given the file a promiser, so its bytes now come from the job.
    ASSERT_TRUE(replaced->promiser());
    TMBRef<TMBVirtualUDFVolume> output = outputVolume();
    ASSERT_TRUE(output);
    // Read through the backup on purpose: the mirror must deliver the edited playlist and not the
    // source's own backup.
    EXPECT_EQ(bytesOf(*output, "/BDMV/BACKUP/PLAYLIST", "00000.mpls"), *job->immutableTwin()->bdmvContent()->objectInPlaylistsForKey(TMBValue(0))->asFileData());
    // Replacement works file by file, so the playlist next to the edited one still comes from the
    // source.
    EXPECT_FALSE(file(*volume(), "/BDMV/PLAYLIST", "00001.mpls")->asPromiseFile()->promiser());
}

TEST_F(TMJAuthoringInfoTest, RepeatedPlayItemsAreNumberedWithTheirRepetitionsAndChecked) {
    open(fixture("disc-multi"));
    // Clips 1 and 2 (play items 1 and 2 of playlist 0) split after 96 sectors, as the job window splits
    // a stream: a first segment of 192 KiB, too small for a repeated clip.
    ASSERT_TRUE(job->beginTransaction());
    // Taken from the job inside the transaction, because the twin that volume() reads is not for
    // editing.
    TMBRef<TMBVirtualUDFVolume> working = job->authoringInfo()->virtualVolume();
    TMBRef<TMBVirtualUDFGroup> root = working->rootGroup();
    for (const char* name : {"00001.m2ts", "00002.m2ts"}) {
        TMBRef<TMBVirtualUDFFile> stream = file(*working, "/BDMV/STREAM", name);
        // The identity of the unsplit segment is noted before the split, since index 0 of the file
        // may hold another object afterwards.
        const TMBTransactionObject* whole = stream->objectInFileSegmentsAtIndex(0)->mutableSelf();
        TMBRef<TMBVirtualUDFFileSegment> second = stream->addFileSegmentAtRelativeSectorOffset(96);
        // The root group still lists the unsplit segment. It is replaced by the first part, and
        // the second part goes directly behind it, which keeps the stream contiguous and in order
        // on the disc. The loop ends there, as the segment it looks for is no longer in the group.
        for (std::size_t i = 0; i < root->countOfGroupChildren(); ++i) {
            if (root->objectInGroupChildrenAtIndex(i)->mutableSelf() != whole) continue;
            root->replaceObjectInGroupChildrenAtIndex(i, stream->objectInFileSegmentsAtIndex(0));
            root->insertObjectInGroupChildrenAtIndex(second, i + 1);
            break;
        }
    }
    ASSERT_TRUE(job->endTransactionWithUndoAction("Split Segment"));
    // Small segments alone are no problem; they matter only once a play item that uses the clip
    // repeats.
    EXPECT_EQ(repeatProblems(), std::vector<std::string>{});
    TMBRef<TMDPlaylistFile> playlist = job->bdmvContent()->objectInPlaylistsForKey(TMBValue(0));
    ASSERT_TRUE(job->beginTransaction());
    TMBRef<TMJPlaylistFileEditor> editor = job->objectInBdmvPlaylistFileEditorsForKey(TMBValue(0));
    ASSERT_TRUE(editor->changePlayitem(playlist->objectInPlayitemsAtIndex(1), 2));
    // Each repetition takes a number of its own. Item 1 with a repeat count of 2 is played three
    // times and takes 1, 2 and 3, so item 2 begins at 4, the number its message names.
    ASSERT_TRUE(editor->changePlayitem(playlist->objectInPlayitemsAtIndex(2), 1));
    ASSERT_TRUE(job->endTransactionWithUndoAction("Increment Repeat Count"));
    // Play items 0, 1 and 2 with repeat counts 0, 2 and 1 are numbered 0, 1 and 4.
    EXPECT_EQ(repeatProblems(),
              (std::vector<std::string>{"Segment 1 of clip 1 is too small for repeat count in play item 1 of playlist 0.",
                                        "Segment 1 of clip 2 is too small for repeat count in play item 4 of playlist 0."}));
    // Takes back only the repeat counts. The split stays, and without repeats it raises no
    // problem.
    undo.undo();
    EXPECT_EQ(repeatProblems(), std::vector<std::string>{});
}

TEST_F(TMJAuthoringInfoTest, APlayItemOverPartOfItsSequenceIsNotEligibleToRepeat) {
    open(fixture("disc-simple"));
    ASSERT_TRUE(job->beginTransaction());
    TMBRef<TMDPlayitem> playitem = job->bdmvContent()->objectInPlaylistsForKey(TMBValue(0))->objectInPlayitemsAtIndex(0);
    // 45000 ticks of the 45 kHz clock are one second, so the play item now ends a second before
    // its sequence does.
    playitem->setOutTime45KHz(playitem->outTime45KHz() - 45000);
    // The editor accepts the change. That the item may not repeat comes out only at the commit, as
    // a reportable problem.
    ASSERT_TRUE(job->objectInBdmvPlaylistFileEditorsForKey(TMBValue(0))->changePlayitem(playitem, 1));
    ASSERT_TRUE(job->endTransactionWithUndoAction("Increment Repeat Count"));
    EXPECT_EQ(repeatProblems(), std::vector<std::string>{"Play item 0 of playlist 0 is not eligible to repeat."});
}

TEST_F(TMJAuthoringInfoTest, ALongerButtonCommandListIsADisaster) {
    ScratchFolder folder{"authoring-menu"};
    ASSERT_TRUE(writeMenuDisc(folder / "menu"));
    open((folder / "menu").string());
    TMBRef<TMJCommandSetEditor> buttonEditor;
    // Editors that do not belong to a button return null from button() and are passed over. If
    // several buttons had the ID 0, the last one would be used.
    for (const TMBRef<TMJCommandSetEditor>& editor : job->bdmvCommandSetEditors())
        if (editor->button() && editor->button()->buttonID() == 0) buttonEditor = editor;
    ASSERT_TRUE(buttonEditor);
    ASSERT_TRUE(job->beginTransaction());
    // One command that does nothing is enough: the check counts commands and does not look at
    // their effect.
    buttonEditor->insertObjectInCommandsAtIndex(TMDCommand::commandNop(), 0);
    ASSERT_TRUE(job->endTransactionWithUndoAction("Insert Command"));
    EXPECT_EQ(problemsOfType(TMBVirtualUDFVolume::errorDisaster),
              std::vector<std::string>{"Button 0 of page 0 in clip 1 has more commands than original command list"});
    // A disaster prevents any output, whereas an error such as an invalid volume identifier still
    // allows one. The call is made directly, because outputVolume() would fail the test on a null
    // result.
    EXPECT_FALSE(TMJOutputVolume::volumeForDuplication(*job));
    undo.undo();
    EXPECT_EQ(problemsOfType(TMBVirtualUDFVolume::errorDisaster), std::vector<std::string>{});
}

TEST(TMJAuthoringInfoStructure, SourcesTheJobCannotLayOutAreRefusedNamingWhy) {
    ScratchFolder folder{"authoring-structure"};
    // Each case alters a copy of disc-simple before the import and gives a part of the expected
    // refusal. The accepted cases are sources with content that the job builds anew, such as AACS
    // files, backups and the certificate.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::string message;  // empty: imported
    } cases[] = {
        {"an extra text file in BDMV", [](const fs::path& disc) { writeFile(disc / "BDMV/notes.txt", std::vector<uint8_t>{'x'}); },
         "/BDMV directory contains disallowed files."},
        {"a folder among the streams", [](const fs::path& disc) { fs::create_directories(disc / "BDMV/STREAM/extra"); },
         "/BDMV/STREAM directory contains disallowed files."},
        {"AACS content of the source (rebuilt, never copied)",
         [](const fs::path& disc) { writeFile(disc / "AACS/Unit_Key_RO.inf", std::vector<uint8_t>(16, 1)); }, ""},
        {"a stream of 4 sectors", [](const fs::path& disc) { fs::resize_file(disc / "BDMV/STREAM/00000.m2ts", 4 * 2048); },
         "Stream file 00000.m2ts has invalid segment length."},
        {"backups of the playlists (rebuilt as mirrors)", [](const fs::path&) {}, ""},
        {"a CERTIFICATE folder with its own id.bdmv",
         [](const fs::path& disc) {
             fs::create_directories(disc / "CERTIFICATE");
             // The length is right, but the content is not the "BDID0200" file that a job's output
             // contains. The source is accepted all the same.
             writeFile(disc / "CERTIFICATE/id.bdmv", std::vector<uint8_t>(104, 7));
         },
         ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a numbered folder of its own, so that no change carries over into the
        // next.
        const fs::path disc = folder / ("disc" + std::to_string(n++));
        fs::copy(fixture("disc-simple"), disc, fs::copy_options::recursive);
        c.change(disc);
        TMBErrorRef error;
        TMBRef<TMJModel> model = importedJob(disc.string(), &error);
        // After an import the backup playlist must be a mirror, even where the source brought a
        // backup of its own.
        if (c.message.empty()) {
            ASSERT_TRUE(model) << error->localizedDescription();
            EXPECT_TRUE(model->authoringInfo()->virtualVolume()->childForDirectoryPath("/BDMV/BACKUP/PLAYLIST", "00000.mpls")->asMirrorFile());
            continue;
        }
        ASSERT_FALSE(model);
        // Only a part of the text is compared, so the message may say more around it.
        EXPECT_NE(error->localizedDescription().find(c.message), std::string::npos) << error->localizedDescription();
    }
}

TEST_F(TMJAuthoringInfoTest, ASavedJobReopensWithItsVolumeArranged) {
    open(fixture("disc-simple"));
    // Two layers differ from the default of 1, so the reopened job cannot show the right count
    // unless it was saved.
    change("Change Media Format", [](TMJAuthoringInfo& info) { info.setMediaLayerCount(2); });
    ScratchFolder folder{"authoring-saved"};
    const std::string path = (folder / "job.tamber").string();
    TMBErrorRef error;
    ASSERT_TRUE(TMJJobDocument::writeModelToFile(*job->immutableTwin(), path, &error)) << error->localizedDescription();
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(path, &error);
    ASSERT_TRUE(document) << error->localizedDescription();
    TMBRef<TMJAuthoringInfo> reopened = document->immutableModel()->authoringInfo();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->mediaLayerCount(), 2u);
    // The same break and the same total show that the reopened volume is arranged just as in the
    // job that is still open.
    EXPECT_EQ(reopened->virtualVolume()->layerBreak()->sectorStart(), volume()->layerBreak()->sectorStart());
    EXPECT_EQ(reopened->virtualVolume()->totalSectors(), volume()->totalSectors());
    EXPECT_EQ(reopened->countOfChangeProducers(), shown()->countOfChangeProducers());
    // Its commits are followed: a change of the identifier is checked.
    TMJModel& model = document->mutableModel();
    ASSERT_TRUE(model.beginTransaction());
    // The hyphen makes the identifier invalid. The edit goes to the mutable model and the error is
    // then read from the immutable one, so this also covers the step between the two in a reopened
    // document.
    model.authoringInfo()->setVolumeIdentifier("bad-name");
    ASSERT_TRUE(model.endTransactionWithUndoAction("Change Volume Identifier"));
    EXPECT_TRUE(document->immutableModel()->hasReportableErrorTypeError());
}
}  // namespace
