/*
 * Checks that playlist files are read into objects and written back correctly, down to single
 * bytes. Most tests load a fixture, change it through its objects, turn it into bytes with
 * asFileData and compare those bytes or a reloaded playlist. Tests that look into raw bytes count
 * from the offsets below, which fit fixtures whose play list starts at byte 58. Refused input
 * gives no playlist and an error that names the place, while a playlist that cannot be stored
 * still exists as an object but gives no data.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestFailures.h"
#include "TMDDiscFileTestSupport.h"
#include "TMDPlaylistFile.h"
#include "TMDPlayitemPGStream.h"

namespace {

// Offsets in a file whose first play item has a single angle.
constexpr std::size_t firstPlayitem = 68;
// 68 + 34 = 102. A second angle puts a block of 12 bytes at this place and moves the stream table
// to 114, so this constant does not fit a play item with several angles.
constexpr std::size_t firstStreamTable = firstPlayitem + 34;

// loadFixture and write record a failure but still return, because the ASSERT macros of gtest need
// a void function. A caller therefore has to check the playlist itself before it uses it.
class TMDPlaylistFileTest : public TMDDiscFileTest {
protected:
    // Records no failure when the reader refuses the bytes, so tests of damaged input can use it
    // as well. The number goes into the error text: 3 appears there as 00003.mpls.
    TMBRef<TMDPlaylistFile> load(const std::vector<uint8_t>& bytes, uint32_t number = 0, TMBErrorRef* error = nullptr) {
        return TMDPlaylistFile::playlistFileWithFileNumber(number, bytes, root.get(), error);
    }
    TMBRef<TMDPlaylistFile> loadFixture(const std::string& path) {
        auto bytes = readTestFile(path);
        EXPECT_FALSE(bytes.empty()) << path;
        TMBErrorRef error;
        // The number is 0 whatever the path says, so an error about any fixture names 00000.mpls.
        TMBRef<TMDPlaylistFile> playlist = load(bytes, 0, &error);
        EXPECT_TRUE(playlist) << (error ? error->localizedDescription() : path);
        return playlist;
    }
    // A refused write is recorded as a failure and gives an empty array, so the caller still has
    // something to compare.
    TMBValue::Bytes write(const TMBRef<TMDPlaylistFile>& playlist) {
        auto data = playlist->asFileData();
        EXPECT_TRUE(data);
        return data ? *data : TMBValue::Bytes();
    }
    TMBRef<TMDPlaylistFile> reread(const TMBRef<TMDPlaylistFile>& playlist) { return load(write(playlist)); }

};

}  // namespace

TEST_F(TMDPlaylistFileTest, EveryFixturePlaylistLoadsAndRewritesByteForByte) {
    // Whole files are compared, so reserved bytes, padding and the order of blocks must survive as
    // well as the values the objects expose. The first playlist that does not load ends the test,
    // and the trace tells which one it was.
    for (const char* path : {"disc-simple/BDMV/PLAYLIST/00000.mpls", "disc-multi/BDMV/PLAYLIST/00000.mpls",
                             "disc-multi/BDMV/PLAYLIST/00001.mpls", "edge-blankpl/BDMV/PLAYLIST/00000.mpls",
                             "edge-blankpl/BDMV/PLAYLIST/00001.mpls"}) {
        SCOPED_TRACE(path);
        const auto bytes = readTestFile(path);
        TMBRef<TMDPlaylistFile> playlist = load(bytes);
        ASSERT_TRUE(playlist);
        EXPECT_EQ(write(playlist), bytes);
    }
}

TEST_F(TMDPlaylistFileTest, ReadsPlayItemsStreamsAndMarks) {
    TMBRef<TMDPlaylistFile> playlist = loadFixture("disc-multi/BDMV/PLAYLIST/00000.mpls");
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->versionNumber(), TMDPlaylistFile::versionNumber0200);
    ASSERT_EQ(playlist->countOfPlayitems(), 3u);
    // Item i plays clip i, so a wrong order shows at once. The repeat test below builds on the
    // connection conditions found here: 1 for the first item and 6 for the two after it.
    for (uint32_t i = 0; i < 3; ++i) {
        TMBRef<TMDPlayitem> item = playlist->objectInPlayitemsAtIndex(i);
        EXPECT_EQ(item->mainClip()->clipNumber(), i);
        EXPECT_EQ(item->repeatCount(), 0u);
        EXPECT_EQ(item->connectionCondition(), i == 0 ? 1u : 6u);
        // The back reference must lead to the very playlist that was loaded. The same is checked
        // below for a stream and its play item.
        EXPECT_EQ(item->playlistFile(), playlist);
    }
    TMBRef<TMDPlayitem> first = playlist->objectInPlayitemsAtIndex(0);
    // 0x019BFCC0 is 27,000,000 ticks, or 600 seconds at 45 kHz. The out time lies 270,270 ticks
    // later, so the item runs for 6.006 seconds.
    EXPECT_EQ(first->inTime45KHz(), 0x019BFCC0u);
    EXPECT_EQ(first->outTime45KHz(), 0x01A01C7Eu);
    ASSERT_EQ(first->countOfVideo1Streams(), 1u);
    EXPECT_EQ(first->objectInVideo1StreamsAtIndex(0)->streamPid(), 0x1011u);
    EXPECT_EQ(first->objectInVideo1StreamsAtIndex(0)->streamCodingType(), 0x1Bu);
    EXPECT_EQ(first->objectInVideo1StreamsAtIndex(0)->videoFormat(), 6u);
    EXPECT_EQ(first->objectInVideo1StreamsAtIndex(0)->playitem(), first);
    ASSERT_EQ(first->countOfAudio1Streams(), 2u);
    EXPECT_EQ(first->objectInAudio1StreamsAtIndex(0)->languageCode(), "eng");
    EXPECT_EQ(first->objectInAudio1StreamsAtIndex(1)->languageCode(), "fra");
    EXPECT_EQ(first->objectInAudio1StreamsAtIndex(1)->streamCodingType(), 0x80u);
    ASSERT_EQ(first->countOfPgStreams(), 1u);
    EXPECT_EQ(first->objectInPgStreamsAtIndex(0)->streamPid(), 0x1200u);
    // With one PG stream in the list, the expected number is that count plus one.
    EXPECT_EQ(first->firstPipPgStreamNumber(), 2u);
    ASSERT_EQ(playlist->countOfPlaymarks(), 5u);
    // Two marks belong to item 0, two to item 1 and one to item 2. The repeat test starts from
    // this same list and expects the indexes to move.
    const uint32_t markItems[] = {0, 0, 1, 1, 2};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(playlist->objectInPlaymarksAtIndex(i)->playitemIndex(), markItems[i]);
}

TEST_F(TMDPlaylistFileTest, PlaylistWithoutPlayItemsAndADanglingMarkRoundTrips) {
    const auto bytes = readTestFile("edge-blankpl/BDMV/PLAYLIST/00001.mpls");
    TMBRef<TMDPlaylistFile> playlist = load(bytes);
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->countOfPlayitems(), 0u);
    ASSERT_EQ(playlist->countOfPlaymarks(), 1u);
    // The list is empty, so 0xFFFF points at no play item. The reader has to keep the value, and
    // filePlayitemIndex has to pass it through unchanged, or the rewritten mark would differ from
    // the source.
    EXPECT_EQ(playlist->objectInPlaymarksAtIndex(0)->playitemIndex(), 0xFFFFu);
    EXPECT_EQ(playlist->filePlayitemIndex(0xFFFF), 0xFFFFu);
    EXPECT_EQ(write(playlist), bytes);
}

TEST_F(TMDPlaylistFileTest, RepeatCountWritesCopiesAndTranslatesMarkAndSyncIndexes) {
    TMBRef<TMDPlaylistFile> playlist = loadFixture("disc-multi/BDMV/PLAYLIST/00000.mpls");
    ASSERT_TRUE(playlist);
    // A repeat count of 2 means two copies on top of the item itself: item 0 is written three
    // times, which makes 3 + 1 + 1 = 5 play items in the file.
    playlist->objectInPlayitemsAtIndex(0)->setRepeatCount(2);
    TMBRef<TMDSubPlayitem> subItem = TMDSubPlayitem::subPlayitemWithRootObject(root.get());
    // None of the play items uses clip 7, so finding it again shows that the sub play item kept a
    // clip of its own.
    subItem->setClips({TMDPlayitemClip::playitemClipWithClipNumber(7, 0, root.get())});
    // This index counts the play items as the object holds them, before repeats are spread out. It
    // means the second item, which stands at index 3 in the file.
    subItem->setSyncPlayitemIndex(1);
    TMBRef<TMDSubpath> subpath = TMDSubpath::subpathWithRootObject(root.get());
    subpath->setSubpathType(5);
    subpath->setSubPlayitems({subItem});
    playlist->setSubpaths({subpath});

    const TMBValue::Bytes bytes = write(playlist);
    // Bytes 64 and 65 hold the number of play items, shortly before the first item at 68.
    EXPECT_EQ(bigEndian(bytes, 64, 2), 5u);
    TMBRef<TMDPlaylistFile> written = load(bytes);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->countOfPlayitems(), 5u);
    // The three copies share clip 0. The first copy keeps condition 1, the two repeats are written
    // with condition 5, and the items after them keep their 6.
    const uint32_t clips[] = {0, 0, 0, 1, 2};
    const uint32_t conditions[] = {1, 5, 5, 6, 6};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(written->objectInPlayitemsAtIndex(i)->mainClip()->clipNumber(), clips[i]);
        EXPECT_EQ(written->objectInPlayitemsAtIndex(i)->connectionCondition(), conditions[i]);
    }
    // The two extra copies stand in front of items 1 and 2, so index 1 becomes 3 and index 2
    // becomes 4. Marks in item 0 stay with its first copy at index 0.
    const uint32_t markItems[] = {0, 0, 3, 3, 4};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(written->objectInPlaymarksAtIndex(i)->playitemIndex(), markItems[i]);
    ASSERT_EQ(written->countOfSubpaths(), 1u);
    TMBRef<TMDSubPlayitem> writtenSubItem = written->objectInSubpathsAtIndex(0)->objectInSubPlayitemsAtIndex(0);
    EXPECT_EQ(writtenSubItem->syncPlayitemIndex(), 3u);
    EXPECT_EQ(writtenSubItem->objectInClipsAtIndex(0)->clipNumber(), 7u);
    EXPECT_EQ(written->objectInSubpathsAtIndex(0)->subpathType(), 5u);
}

TEST_F(TMDPlaylistFileTest, AngleBlockIsWrittenOnlyForSeveralAngles) {
    // The pass with one angle is the control: it shows that the flag stays clear and that the item
    // reads back with its single clip.
    for (uint32_t angleCount : {1u, 2u}) {
        SCOPED_TRACE(angleCount);
        TMBRef<TMDPlaylistFile> playlist = loadFixture("disc-simple/BDMV/PLAYLIST/00000.mpls");
        ASSERT_TRUE(playlist);
        TMBRef<TMDPlayitem> item = playlist->objectInPlayitemsAtIndex(0);
        // Taken before the second angle is added, because the size of the angle block is measured
        // by how much this length field grows.
        const uint32_t originalLength = bigEndian(write(playlist), firstPlayitem, 2);
        if (angleCount == 2) {
            // Index 1 puts the new clip behind the main clip, which stays at index 0. The 42 and
            // the 3 turn up again in the bytes checked below.
            item->insertObjectInAnglesAtIndex(TMDPlayitemClip::playitemClipWithClipNumber(42, 3, root.get()), 1);
            item->setIsSeamlessAngleChange(true);
        }
        const TMBValue::Bytes bytes = write(playlist);
        // One byte carries two values: 0x10 says that an angle block follows, and the low four
        // bits hold the connection condition. Setting one must not disturb the other.
        const uint8_t flags = bytes[firstPlayitem + 12];
        EXPECT_EQ((flags & 0x10) != 0, angleCount == 2);
        EXPECT_EQ(flags & 0x0F, item->connectionCondition());
        if (angleCount == 2) {
            // The block has one byte for the count and one for flags, then ten bytes for the
            // second angle: five digits, the four characters M2TS and one byte for the 3. The
            // count of 2 includes the main clip, but its name is not repeated in the block.
            EXPECT_EQ(bigEndian(bytes, firstPlayitem, 2), originalLength + 12);
            EXPECT_EQ(bytes[firstPlayitem + 34], 2);
            EXPECT_EQ(bytes[firstPlayitem + 35], 0x01);
            EXPECT_EQ(std::string(bytes.begin() + firstPlayitem + 36, bytes.begin() + firstPlayitem + 45), "00042M2TS");
            EXPECT_EQ(bytes[firstPlayitem + 45], 3);
        }
        TMBRef<TMDPlaylistFile> written = load(bytes);
        ASSERT_TRUE(written);
        TMBRef<TMDPlayitem> writtenItem = written->objectInPlayitemsAtIndex(0);
        ASSERT_EQ(writtenItem->countOfAngles(), angleCount);
        // The last angle is clip 42 when there are two, and the main clip 0 when there is one.
        EXPECT_EQ(writtenItem->objectInAnglesAtIndex(angleCount - 1)->clipNumber(), angleCount == 2 ? 42u : 0u);
        EXPECT_EQ(writtenItem->isSeamlessAngleChange(), angleCount == 2);
        // The stream table comes after the angle block, so a matching count shows that the reader
        // skipped the block by its right length.
        EXPECT_EQ(writtenItem->countOfAudio1Streams(), item->countOfAudio1Streams());
    }
}

TEST_F(TMDPlaylistFileTest, SecondaryStreamsCarryTheirReferenceListsAndCounts) {
    TMBRef<TMDPlaylistFile> playlist = loadFixture("disc-simple/BDMV/PLAYLIST/00000.mpls");
    ASSERT_TRUE(playlist);
    TMBRef<TMDPlayitemAudio2Stream> audio2 = TMDPlayitemAudio2Stream::playitemAudio2StreamWithRootObject(root.get());
    audio2->setEntryType(2);
    audio2->setSubpathIndex(1);
    audio2->setSubpathClipIndex(2);
    audio2->setStreamPid(0x1A00);
    audio2->setStreamCodingType(0xA1);
    audio2->setLanguageCode("deu");
    // Stream numbers count from 1 in the object and from 0 in the file, so 1, 2, 3 is stored as 0,
    // 1, 2.
    audio2->setAudio1StreamNumbers({TMBValue(1u), TMBValue(2u), TMBValue(3u)});
    const auto audio2Bytes = audio2->asData();
    ASSERT_TRUE(audio2Bytes);
    // A count of 3, a zero byte, the three stored numbers and one zero that brings the five bytes
    // to an even length.
    const TMBValue::Bytes expectedTrailer = {3, 0, 0, 1, 2, 0};
    // The 16 bytes in front are the stream entry, a length byte of 9 with its nine bytes, and six
    // bytes of attributes.
    ASSERT_EQ(audio2Bytes->size(), 16u + expectedTrailer.size());
    EXPECT_EQ(TMBValue::Bytes(audio2Bytes->begin() + 16, audio2Bytes->end()), expectedTrailer);
    // Length 9, entry type 2, subpath index 1, subpath clip index 2, then the PID with its high
    // byte first.
    EXPECT_EQ(TMBValue::Bytes(audio2Bytes->begin(), audio2Bytes->begin() + 6), (TMBValue::Bytes{9, 2, 1, 2, 0x1A, 0x00}));

    TMBRef<TMDPlayitemVideo2Stream> video2 = TMDPlayitemVideo2Stream::playitemVideo2StreamWithRootObject(root.get());
    video2->setEntryType(3);
    video2->setStreamPid(0x1B00);
    video2->setStreamCodingType(0x1B);
    // The two lists differ in length, so a reader that mixed them up would fail the comparison of
    // the second one below.
    video2->setAudio2StreamNumbers({TMBValue(1u)});
    video2->setPipStreamNumbers({TMBValue(1u), TMBValue(2u)});
    TMBRef<TMDPlayitem> item = playlist->objectInPlayitemsAtIndex(0);
    item->setAudio2Streams({audio2});
    item->setVideo2Streams({video2});

    const TMBValue::Bytes bytes = write(playlist);
    EXPECT_EQ(bytes[firstStreamTable + 8], 1);  // secondary audio
    EXPECT_EQ(bytes[firstStreamTable + 9], 1);  // secondary video
    TMBRef<TMDPlaylistFile> written = load(bytes);
    ASSERT_TRUE(written);
    TMBRef<TMDPlayitem> writtenItem = written->objectInPlayitemsAtIndex(0);
    ASSERT_EQ(writtenItem->countOfAudio2Streams(), 1u);
    ASSERT_EQ(writtenItem->countOfVideo2Streams(), 1u);
    TMBRef<TMDPlayitemAudio2Stream> writtenAudio2 = writtenItem->objectInAudio2StreamsAtIndex(0);
    EXPECT_EQ(writtenAudio2->audio1StreamNumbers().vector(), (TMBValue::Array{TMBValue(1u), TMBValue(2u), TMBValue(3u)}));
    EXPECT_EQ(writtenAudio2->subpathClipIndex(), 2u);
    EXPECT_EQ(writtenAudio2->streamPid(), 0x1A00u);
    TMBRef<TMDPlayitemVideo2Stream> writtenVideo2 = writtenItem->objectInVideo2StreamsAtIndex(0);
    EXPECT_EQ(writtenVideo2->streamPid(), 0x1B00u);
    EXPECT_EQ(writtenVideo2->pipStreamNumbers().vector(), (TMBValue::Array{TMBValue(1u), TMBValue(2u)}));
    // Writing the reloaded playlist once more also covers values that are not compared one by one,
    // such as the secondary audio numbers of the video stream.
    EXPECT_EQ(write(written), bytes);
}

TEST_F(TMDPlaylistFileTest, UnacceptedCodingTypeMakesThePlaylistInvalidAndTheErrorNamesIt) {
    auto bytes = readTestFile("disc-simple/BDMV/PLAYLIST/00000.mpls");
    // The 9 is the length byte that opens a stream entry. The coding type lies 11 bytes further
    // on, behind the ten bytes of the entry and one more. If the fixture changes, the test stops
    // here instead of damaging some other byte.
    ASSERT_EQ(bytes.at(firstStreamTable + 16), 9);  // the first entry is the video stream
    // This is byte 102 + 16 + 11 = 129, the position the message has to give.
    bytes[firstStreamTable + 16 + 11] = 0x24;
    TMBErrorRef error;
    EXPECT_FALSE(load(bytes, 3, &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("00003.mpls"), std::string::npos) << error->localizedDescription();
    EXPECT_NE(error->localizedDescription().find("play item 0"), std::string::npos) << error->localizedDescription();
    EXPECT_EQ(error->localizedDescription(),
              "The playlist file 00003.mpls is not valid at byte " + std::to_string(firstStreamTable + 16 + 11) +
                  ": play item 0 lists a stream with coding type 0x24, which is not a BD-ROM coding type.");
}

TEST_F(TMDPlaylistFileTest, ErrorsNameTheRefusedCodingTypeOrTheOffsetWhereReadingStopped) {
    const auto original = readTestFile("disc-simple/BDMV/PLAYLIST/00000.mpls");
    const std::size_t codingType = firstStreamTable + 16 + 11;
    // Each case damages one place and gives the message expected for it. 0x81 is refused for its
    // list, not as an unknown type, so its text differs from the one for 0x24. A cut at 100 leaves
    // the start of the play list at 58 intact, and the error falls at 62, behind its four-byte
    // length. 0x7F at byte 8 turns the start 0x3A into 0x7F00003A, which is reported as the
    // position.
    const struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string message;
    } cases[] = {
        {"audio coding type in the video list", [&](auto& b) { b[codingType] = 0x81; },
         "The playlist file 00000.mpls is not valid at byte " + std::to_string(codingType) +
             ": play item 0 lists a stream with coding type 0x81 in its primary video list, which does not take that type."},
        {"cut inside the play list", [](auto& b) { b.resize(100); },
         "The playlist file 00000.mpls is not valid at byte 62: the play item list is damaged."},
        {"play list start past the end", [&](auto& b) { b[8] = 0x7F; },
         "The playlist file 00000.mpls is not valid at byte " + std::to_string(0x7F00003Au) +
             ": its header is damaged or it is not a file of this kind."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy, so damage does not add up.
        auto bytes = original;
        c.damage(bytes);
        TMBErrorRef error;
        EXPECT_FALSE(load(bytes, 0, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription(), c.message);
    }
}

TEST_F(TMDPlaylistFileTest, TruncatedOrDamagedBytesNeverCrashTheReader) {
    const auto bytes = readTestFile("disc-multi/BDMV/PLAYLIST/00000.mpls");
    // Lengths run from no bytes at all to one byte short. The full length is left out because that
    // file loads.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length))) << length;
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
        auto damaged = bytes;
        // The 0xFF may hit a length, a count or a plain value, so load may accept or refuse the
        // bytes. If a playlist comes out it is written as well and the result is ignored, as the
        // point is that neither direction crashes.
        damaged[offset] = 0xFF;
        if (TMBRef<TMDPlaylistFile> playlist = load(damaged)) playlist->asFileData();
    }
}

TEST_F(TMDPlaylistFileTest, PlaylistWithoutMarksHasAnEmptyMarkBlock) {
    TMBRef<TMDPlaylistFile> playlist = loadFixture("disc-simple/BDMV/PLAYLIST/00000.mpls");
    ASSERT_TRUE(playlist);
    playlist->setPlaymarks({});
    const TMBValue::Bytes bytes = write(playlist);
    // Bytes 12 to 15 hold the start of the mark block. Without marks it takes six bytes at the end
    // of the file: a four-byte length of 2, which counts what follows it, and a two-byte count of
    // 0.
    const uint32_t markStart = bigEndian(bytes, 12, 4);
    ASSERT_EQ(bytes.size(), markStart + 6u);
    EXPECT_EQ(bigEndian(bytes, markStart, 4), 2u);
    EXPECT_EQ(bigEndian(bytes, markStart + 4, 2), 0u);
}

TEST_F(TMDPlaylistFileTest, WriterRefusesWhatTheFileCannotHold) {
    // Each change breaks one limit of the file format. The objects take the value, and the refusal
    // is expected later, from asFileData.
    const std::vector<std::pair<const char*, std::function<void(TMDPlaylistFile&)>>> cases = {
        {"no angle", [](TMDPlaylistFile& p) { p.objectInPlayitemsAtIndex(0)->setAngles({}); }},
        {"ten angles", [this](TMDPlaylistFile& p) {
             std::vector<TMBRef<TMDPlayitemClip>> angles;
             // Clip numbers 0 to 9 can all be stored, so the number of angles is the one thing
             // wrong.
             for (int i = 0; i < 10; ++i) angles.push_back(TMDPlayitemClip::playitemClipWithClipNumber(i, 0, root.get()));
             p.objectInPlayitemsAtIndex(0)->setAngles(angles);
         }},
        {"clip number of six digits", [](TMDPlaylistFile& p) {
             // A clip name has five digits, so 99999 is the largest number that fits.
             p.objectInPlayitemsAtIndex(0)->mainClip()->setClipNumber(100000);
         }},
        {"language of two letters", [](TMDPlaylistFile& p) {
             p.objectInPlayitemsAtIndex(0)->objectInAudio1StreamsAtIndex(0)->setLanguageCode("en");
         }},
        {"stream number 257", [this](TMDPlaylistFile& p) {
             TMBRef<TMDPlayitemAudio2Stream> a = TMDPlayitemAudio2Stream::playitemAudio2StreamWithRootObject(root.get());
             // A valid language leaves the stream number as the reason for the refusal.
             a->setLanguageCode("eng");
             // Stored from 0, the number 257 becomes 256, which is one more than a byte can hold.
             a->setAudio1StreamNumbers({TMBValue(257u)});
             p.objectInPlayitemsAtIndex(0)->setAudio2Streams({a});
         }},
        {"sub play item without clips", [this](TMDPlaylistFile& p) {
             TMBRef<TMDSubpath> s = TMDSubpath::subpathWithRootObject(root.get());
             s->setSubPlayitems({TMDSubPlayitem::subPlayitemWithRootObject(root.get())});
             p.setSubpaths({s});
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        // Each case gets a fresh playlist and writes it once before the change, which proves that
        // the later refusal comes from the change.
        TMBRef<TMDPlaylistFile> playlist = loadFixture("disc-simple/BDMV/PLAYLIST/00000.mpls");
        ASSERT_TRUE(playlist);
        ASSERT_TRUE(playlist->asFileData());
        change(*playlist);
        EXPECT_FALSE(playlist->asFileData());
    }
}

// A stream list holds its own kind of stream only: a subtitle stream cannot enter the audio list.
TEST_F(TMDPlaylistFileTest, StreamListsRefuseStreamsOfAnotherKind) {
    TMBRef<TMDPlaylistFile> playlist = loadFixture("disc-simple/BDMV/PLAYLIST/00000.mpls");
    ASSERT_TRUE(playlist);
    TMBRef<TMDPlayitemPGStream> pg = TMDPlayitemPGStream::playitemPGStreamWithRootObject(root.get());
    // The typed setter does not take it; by name the list refuses it.
    EXPECT_FAILURE(playlist->objectInPlayitemsAtIndex(0)->setPrimitiveValue(TMBValue(TMBValue::Array{TMBValue(pg)}), "audio1Streams"),
                   "Cannot use object of wrong class for property");
}
