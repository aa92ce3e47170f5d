/*
 * Reads movie object files from fixtures and from hand-built bytes, writes them again and compares
 * the bytes, so that parser and writer check each other. The fixture's read helper supplies the
 * root object for each parse, and movieObjectBytes builds a minimal valid file whose lengths and
 * counts agree. The tests on flags and on damaged input start from that minimal file. Changes to
 * the object list are checked through the index each movie object reports afterwards.
 */
#include <gtest/gtest.h>

#include "TMBFailure.h"
#include "TMDDiscFileTestSupport.h"
#include "TMDMovieObjectFile.h"

namespace {
class TMDMovieObjectFileTest : public TMDDiscFileTest {
protected:
    // The error argument may be left out where a test only needs to know whether the parse
    // returned an object.
    TMBRef<TMDMovieObjectFile> read(const std::vector<uint8_t>& data, TMBErrorRef* error = nullptr) {
        return TMDMovieObjectFile::movieObjectFileWithData(data, root.get(), error);
    }
};

// A file with one movie object of the given flag byte and commands (12 bytes each).
std::vector<uint8_t> movieObjectBytes(uint8_t flags, const std::vector<uint8_t>& commands) {
    // The fixed part is 50 bytes: a 40-byte header, the block length at 40 to 43, and further
    // fields that end with the object count at byte 49.
    std::vector<uint8_t> data(50, 0);
    const char* head = "MOBJ0200";
    std::copy(head, head + 8, data.begin());
    data[49] = 1;
    // Each object begins with 4 bytes, the flags first and the command count last. The count is
    // cast to one byte, so this helper can describe at most 255 commands.
    data.insert(data.end(), {flags, 0, 0, static_cast<uint8_t>(commands.size() / 12)});
    data.insert(data.end(), commands.begin(), commands.end());
    // The length counts what follows its own field, which ends at byte 44. Two commands make 50 +
    // 4 + 24 = 78 bytes, hence a length of 34; a file without objects gives 50 − 44 = 6.
    const uint32_t blockLength = static_cast<uint32_t>(data.size() - 44);
    // The length is stored big-endian: the shifts are 24, 16, 8 and 0, so 34 becomes 0, 0, 0, 34.
    // It is filled in last because it depends on the final size.
    for (int i = 0; i < 4; ++i) data[40 + i] = static_cast<uint8_t>(blockLength >> (24 - 8 * i));
    return data;
}

// Play playlist 5 (immediate) and a Move GPR1 = 7 (immediate).
const std::vector<uint8_t> twoCommands = {0x22, 0x80, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0,
                                          0x50, 0x40, 0, 1, 0, 0, 0, 1, 0, 0, 0, 7};
}  // namespace

TEST_F(TMDMovieObjectFileTest, FixturesRewriteByteIdentically) {
    for (const char* disc : {"disc-simple", "disc-multi", "edge-blankpl"}) {
        const std::vector<uint8_t> original = readTestFile(std::string(disc) + "/BDMV/MovieObject.bdmv");
        TMBRef<TMDMovieObjectFile> file = read(original);
        // A failed assertion ends the whole test, so the discs after the failing one are not
        // tried.
        ASSERT_TRUE(file) << disc;
        ASSERT_EQ(file->countOfMovieObjects(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(file->objectInMovieObjectsAtIndex(i)->movieObjectIndex(), i);
        EXPECT_TRUE(file->objectInMovieObjectsAtIndex(0)->willResume());
        auto written = file->asFileData();
        ASSERT_TRUE(written);
        EXPECT_TRUE(TMDObject::compareData(original, *written)) << disc;
    }
}

TEST_F(TMDMovieObjectFileTest, FlagsCommandsAndEmptyObjects) {
    TMBRef<TMDMovieObjectFile> file = read(movieObjectBytes(0xFF, twoCommands));
    ASSERT_TRUE(file);
    TMBRef<TMDMovieObject> movieObject = file->objectInMovieObjectsAtIndex(0);
    EXPECT_TRUE(movieObject->willResume() && movieObject->cannotCallMenu() && movieObject->cannotSearchTitles());
    ASSERT_EQ(movieObject->commandSet()->countOfCommands(), 2u);
    EXPECT_EQ(movieObject->commandSet()->objectInCommandsAtIndex(1)->rawOperand2(), 7);
    // Three flags are kept in the top bits: 0xFF is read, and 0xE0 is written back.
    EXPECT_EQ(*file->asFileData(), movieObjectBytes(0xE0, twoCommands));  // the low flag bits are dropped

    TMBRef<TMDMovieObjectFile> empty = TMDMovieObjectFile::movieObjectFileWithRootObject(root.get());
    auto emptyData = empty->asFileData();
    ASSERT_EQ(emptyData->size(), 50u);
    EXPECT_EQ(bigEndian(*emptyData, 40, 4), 6u);
    ASSERT_TRUE(read(*emptyData));
    // An object without commands adds just its 4 leading bytes, 50 + 4 = 54.
    empty->insertObjectInMovieObjectsAtIndex(TMDMovieObject::movieObjectWithRootObject(root.get()), 0);
    EXPECT_EQ(empty->asFileData()->size(), 54u);
}

TEST_F(TMDMovieObjectFileTest, RemovingRenumbersTheRest) {
    TMBRef<TMDMovieObjectFile> file = read(readTestFile("disc-simple/BDMV/MovieObject.bdmv"));
    ASSERT_TRUE(file);
    TMBRef<TMDMovieObject> first = file->objectInMovieObjectsAtIndex(0);
    file->removeObjectFromMovieObjectsAtIndex(0);
    EXPECT_EQ(first->movieObjectIndex(), TMBNotFound32);
    EXPECT_EQ(file->objectInMovieObjectsAtIndex(0)->movieObjectIndex(), 0u);
    EXPECT_EQ(file->objectInMovieObjectsAtIndex(1)->movieObjectIndex(), 1u);
    // From [a, b, c] the removal leaves [b, c], and putting a back at 1 gives [b, a, c], so c must
    // move from index 1 to 2.
    file->insertObjectInMovieObjectsAtIndex(first, 1);
    EXPECT_EQ(file->objectInMovieObjectsAtIndex(2)->movieObjectIndex(), 2u);
    EXPECT_EQ(first->movieObjectIndex(), 1u);
    EXPECT_THROW(file->setVersionNumber(0x31313030), TMBInternalInconsistency);
}

TEST_F(TMDMovieObjectFileTest, InvalidFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> valid = movieObjectBytes(0x80, twoCommands);
    // Each case damages its own copy of the valid 78-byte file, and the reason is a fragment
    // looked for in the error text. Claiming a third command at byte 53 fails because only 24
    // command bytes follow; a block length of 5 is below the 6 of a file without objects.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"wrong type", [](auto& d) { d[3] = 'X'; }, "instead of \"MOBJ\""},
        {"truncated header", [](auto& d) { d.resize(49); }, "too short"},
        {"block too short", [](auto& d) { d[40] = d[41] = d[42] = 0, d[43] = 5; }, "less than 6"},
        {"object count past end", [](auto& d) { d[49] = 2; }, "movie object 1 of 2 leaves the file"},
        {"command count past end", [](auto& d) { d[53] = 3; }, "movie object 0 of 1 leaves the file"},
        {"extension past end", [](auto& d) { d[10] = 1; }, "extension data start address"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = valid;
        c.damage(data);
        TMBErrorRef error;
        EXPECT_FALSE(read(data, &error)) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->localizedDescription().find(c.reason), std::string::npos) << c.name << ": " << error->localizedDescription();
    }
}
