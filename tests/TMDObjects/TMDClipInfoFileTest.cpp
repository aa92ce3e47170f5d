/*
 * Checks reading, writing and entry point lookup of clip information files, on the fixture discs
 * and on models built in the tests. Bytes go through load into a TMDClipInfoFile, a test inspects
 * or edits that model, and write turns it back into bytes that are compared or loaded again. The
 * model is also held against the clip's transport stream, once through ffprobe and once by parsing
 * the packets that the entry points name. The damage tests change single bytes, mostly at offsets
 * worked out from the block addresses in the header, so they depend on the layout of the fixture
 * files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "TMBFailure.h"
#include "TMBTransportPacket.h"
#include "TMDClipInfoFile.h"
#include "TMDClipAudioStream.h"
#include "TMDClipPGStream.h"
#include "TMDClipTextStream.h"
#include "TMDClipVideoStream.h"
#include "TMDDiscFileTestSupport.h"

namespace {

// disc is a folder below the test data and clip the number its files are named after, so
// {"disc-multi", 2} stands for 00002.clpi and 00002.m2ts of that disc.
struct ClipFixture {
    const char* disc;
    uint32_t clip;
};
const ClipFixture clipFixtures[] = {{"disc-simple", 0}, {"disc-multi", 0}, {"disc-multi", 1}, {"disc-multi", 2},
                                    {"disc-multi", 3},  {"edge-blankpl", 0}, {"edge-blankpl", 1}};

// The path is relative to the test data: clip 1 of disc-multi with CLIPINF and clpi gives
// disc-multi/BDMV/CLIPINF/00001.clpi. %05u pads but does not cut, and a 32-bit number can have ten
// digits, so with the dot, a four-letter extension and the closing zero the sixteen bytes are just
// enough.
std::string clipPath(const ClipFixture& f, const char* folder, const char* extension) {
    char name[16];
    std::snprintf(name, sizeof name, "%05u.%s", f.clip, extension);
    return std::string(f.disc) + "/BDMV/" + folder + "/" + name;
}

// A clip information file without what the writer regenerates: the start addresses (blocks may
// move, as padding between them is not kept), the clip mark and an empty extension block. What is
// left are the header fields, the ATC delta and font lists and the contents of the sequence info,
// program info and CPI blocks.
std::vector<uint8_t> withoutRegeneratedParts(const std::vector<uint8_t>& bytes) {
    const uint32_t sequenceInfo = bigEndian(bytes, 8, 4);
    // The header part ends where the sequence info block starts. The five four-byte addresses at
    // bytes 8 to 27 are zeroed in the copy only, because the loop below still reads them from the
    // original bytes.
    std::vector<uint8_t> kept(bytes.begin(), bytes.begin() + sequenceInfo);
    std::fill(kept.begin() + 8, kept.begin() + 28, 0);
    for (std::size_t field : {8, 12, 16}) {
        const uint32_t start = bigEndian(bytes, field, 4);
        // A block starts with a four-byte length that does not count itself, so a block of length
        // 20 takes up 24 bytes.
        kept.insert(kept.end(), bytes.begin() + start, bytes.begin() + start + 4 + bigEndian(bytes, start, 4));
    }
    const uint32_t extension = bigEndian(bytes, 24, 4);
    // Address 0 means that there is no extension block. One with contents is kept up to the end of
    // the file, so that losing or changing it in a rewrite shows as a difference.
    if (extension != 0 && bigEndian(bytes, extension, 4) != 0) kept.insert(kept.end(), bytes.begin() + extension, bytes.end());
    return kept;
}

// The model takes its entry point tables as words in the byte order of the machine, unlike the
// big-endian words of a file, hence the plain memcpy.
std::shared_ptr<const TMBValue::Bytes> nativeWords(std::initializer_list<uint32_t> words) {
    auto bytes = std::make_shared<TMBValue::Bytes>(words.size() * 4);
    std::size_t i = 0;
    for (uint32_t word : words) std::memcpy(bytes->data() + 4 * i++, &word, 4);
    return bytes;
}

// PID → codec name as ffprobe reports the streams of a transport stream; empty without ffprobe.
std::map<uint32_t, std::string> ffprobeStreams(const std::string& path) {
    std::map<uint32_t, std::string> streams;
    // ffprobe prints one line per stream with the codec name first, whatever order is asked for,
    // such as h264,0x1011. p=0 leaves out the section name that would otherwise come before it.
    const std::string command = "ffprobe -v error -show_entries stream=id,codec_name -of csv=p=0 '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return streams;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        const auto comma = text.find(',');
        if (comma == std::string::npos) continue;
        // stoul in base 16 accepts the 0x prefix and stops at the line end, so h264,0x1011 becomes
        // the entry 0x1011 → h264.
        streams[static_cast<uint32_t>(std::stoul(text.substr(comma + 1), nullptr, 16))] = text.substr(0, comma);
    }
    pclose(pipe);
    return streams;
}

bool hasFfprobe() { return std::system("ffprobe -version > /dev/null 2>&1") == 0; }

// The codec names FFmpeg gives to the coding types of clip information files.
const std::map<uint32_t, std::set<std::string>>& codecNamesByCodingType() {
    static const std::map<uint32_t, std::set<std::string>> names = {
        {0x02, {"mpeg2video"}}, {0x1B, {"h264"}}, {0xEA, {"vc1"}}, {0x80, {"pcm_bluray"}}, {0x81, {"ac3"}},
        {0x82, {"dts"}}, {0x83, {"truehd"}}, {0x84, {"eac3"}}, {0x85, {"dts"}}, {0x86, {"dts"}},
        {0xA1, {"eac3"}}, {0xA2, {"dts"}}, {0x90, {"hdmv_pgs_subtitle"}}, {0x91, {"unknown"}},
        {0x92, {"hdmv_text_subtitle"}},
    };
    return names;
}

// The helpers return values, and the ASSERT macros work only in functions that return nothing.
// They therefore record a failure and return a null reference or empty bytes, and a test has to
// check a loaded clip before it uses it.
class TMDClipInfoFileTest : public TMDDiscFileTest {
protected:
    // number becomes the clip number and the file name in error texts. It need not match the file
    // the bytes came from.
    TMBRef<TMDClipInfoFile> load(const std::vector<uint8_t>& bytes, uint32_t number = 0, TMBErrorRef* error = nullptr) {
        return TMDClipInfoFile::clipInfoFileWithFileNumber(number, bytes, root.get(), error);
    }
    TMBRef<TMDClipInfoFile> loadFixture(const ClipFixture& fixture) {
        TMBErrorRef error;
        TMBRef<TMDClipInfoFile> clipInfo = load(readTestFile(clipPath(fixture, "CLIPINF", "clpi")), fixture.clip, &error);
        EXPECT_TRUE(clipInfo) << (error ? error->localizedDescription() : clipPath(fixture, "CLIPINF", "clpi"));
        return clipInfo;
    }
    TMBValue::Bytes write(const TMBRef<TMDClipInfoFile>& clipInfo) {
        auto data = clipInfo->asFileData();
        EXPECT_TRUE(data);
        return data ? *data : TMBValue::Bytes();
    }

};

}  // namespace

// The last comparison loads the written bytes as clip 0 whatever the fixture's number is, so it
// also shows that the number does not get into the bytes. It proves that writing settles after one
// pass: what moved between the original and the first rewrite does not move again.
TEST_F(TMDClipInfoFileTest, EveryFixtureClipLoadsAndRewritesWithOnlyRegeneratedPartsChanged) {
    for (const ClipFixture& fixture : clipFixtures) {
        SCOPED_TRACE(clipPath(fixture, "CLIPINF", "clpi"));
        const auto bytes = readTestFile(clipPath(fixture, "CLIPINF", "clpi"));
        TMBRef<TMDClipInfoFile> clipInfo = loadFixture(fixture);
        ASSERT_TRUE(clipInfo);
        EXPECT_EQ(clipInfo->clipNumber(), fixture.clip);
        EXPECT_EQ(withoutRegeneratedParts(write(clipInfo)), withoutRegeneratedParts(bytes));
        EXPECT_EQ(write(load(write(clipInfo))), write(clipInfo));
    }
}

TEST_F(TMDClipInfoFileTest, ReadsTheClipAndItsProgramStreams) {
    TMBRef<TMDClipInfoFile> clipInfo = loadFixture({"disc-multi", 0});
    ASSERT_TRUE(clipInfo);
    EXPECT_EQ(clipInfo->applicationType(), 1u);
    EXPECT_EQ(clipInfo->spnCount(), 0x31A0u);
    EXPECT_EQ(clipInfo->programMapPid(), 0x0100u);
    ASSERT_EQ(clipInfo->countOfStcSequences(), 1u);
    EXPECT_EQ(clipInfo->objectInStcSequencesAtIndex(0)->pcrPid(), 0x1001u);
    // 0x019BFCC0 is 27,000,000 ticks of the 45 kHz clock, so the sequence starts at 600 seconds.
    EXPECT_EQ(clipInfo->objectInStcSequencesAtIndex(0)->inPts45KHz(), 0x019BFCC0u);
    // The streams come in ascending PID order, and the indexes below count on it: the video stream
    // with PID 0x1011 is first and the PG stream last.
    const TMBValue::Array streams = clipInfo->clipStreamsByPid();
    ASSERT_EQ(streams.size(), 4u);
    TMBRef<TMDClipVideoStream> video = streams[0].object<TMDClipVideoStream>();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->streamPid(), 0x1011u);
    EXPECT_EQ(video->videoFormat(), 6u);
    EXPECT_EQ(video->aspectRatio(), 3u);
    EXPECT_EQ(video->isrc(), "000000000000");
    TMBRef<TMDClipAudioStream> french = streams[2].object<TMDClipAudioStream>();
    ASSERT_TRUE(french);
    EXPECT_EQ(french->streamCodingType(), 0x80u);
    EXPECT_EQ(french->languageCode(), "fra");
    EXPECT_TRUE(streams[3].object<TMDClipPGStream>());
    ASSERT_EQ(clipInfo->countOfEntryPointMaps(), 1u);
    TMBRef<TMDEntryPointMap> map = clipInfo->objectInEntryPointMapsAtIndex(0);
    EXPECT_EQ(map->streamPid(), 0x1011u);
    EXPECT_EQ(map->streamType(), 1u);
}

TEST_F(TMDClipInfoFileTest, ProgramStreamsAgreeWithFfprobe) {
    if (!hasFfprobe()) GTEST_SKIP() << "ffprobe is not installed";
    for (const ClipFixture& fixture : clipFixtures) {
        // ffprobe opens the file on its own and needs the full path, while readTestFile takes the
        // path below the test data.
        const std::string stream = std::string(TAMBER_TEST_DATA) + "/" + clipPath(fixture, "STREAM", "m2ts");
        SCOPED_TRACE(stream);
        TMBRef<TMDClipInfoFile> clipInfo = loadFixture(fixture);
        ASSERT_TRUE(clipInfo);
        const auto probed = ffprobeStreams(stream);
        ASSERT_FALSE(probed.empty());
        // Both maps are keyed by PID. With equal sizes, and each PID of ours found in probed, the
        // two sets of PIDs are the same.
        std::map<uint32_t, uint32_t> ours;
        for (const TMBValue& value : clipInfo->clipStreamsByPid()) {
            TMBRef<TMDClipStream> s = value.object<TMDClipStream>();
            ours[s->streamPid()] = s->streamCodingType();
        }
        ASSERT_EQ(ours.size(), probed.size());
        for (const auto& [pid, codingType] : ours) {
            ASSERT_TRUE(probed.count(pid)) << std::hex << pid;
            EXPECT_TRUE(codecNamesByCodingType().at(codingType).count(probed.at(pid)))
                << std::hex << "PID 0x" << pid << " coding type 0x" << codingType << " ffprobe " << probed.at(pid);
        }
    }
}

// Looks up the packet that each entry point names in the m2ts file. The packet must belong to the
// map's stream and start a PES packet, whose own PTS then confirms the one from the map.
TEST_F(TMDClipInfoFileTest, EntryPointsNameVideoAccessUnitsInTheStreamFile) {
    for (const ClipFixture& fixture : clipFixtures) {
        SCOPED_TRACE(clipPath(fixture, "CLIPINF", "clpi"));
        TMBRef<TMDClipInfoFile> clipInfo = loadFixture(fixture);
        ASSERT_TRUE(clipInfo);
        const auto stream = readTestFile(clipPath(fixture, "STREAM", "m2ts"));
        for (std::size_t m = 0; m < clipInfo->countOfEntryPointMaps(); ++m) {
            TMBRef<TMDEntryPointMap> map = clipInfo->objectInEntryPointMapsAtIndex(m);
            for (std::size_t coarse = 0; coarse < map->coarseEntryCount(); ++coarse) {
                for (std::size_t fine = 0; fine < map->fineEntryCountForCoarseIndex(coarse); ++fine) {
                    uint64_t pts = 0;
                    uint32_t packetNumber = 0;
                    map->getEntryPoint(coarse, fine, &pts, &packetNumber);
                    // Widened before the multiplication, since a 32-bit packet number times the
                    // packet length can exceed 32 bits.
                    const std::size_t offset = std::size_t(packetNumber) * TMBTransportPacket::sourcePacketByteLength;
                    // subspan requires the whole packet to lie within the stream, so a failure has
                    // to end the test here.
                    ASSERT_LE(offset + TMBTransportPacket::sourcePacketByteLength, stream.size()) << packetNumber;
                    std::span<const uint8_t> packet = std::span<const uint8_t>(stream).subspan(offset, TMBTransportPacket::sourcePacketByteLength);
                    EXPECT_EQ(TMBTransportPacket::syncByteFromBytes(packet), TMBTransportPacket::syncByteValue);
                    EXPECT_EQ(TMBTransportPacket::pidFromBytes(packet), map->streamPid());
                    EXPECT_TRUE(TMBTransportPacket::payloadUnitStartIndicatorFromBytes(packet)) << packetNumber;
                    // The PES header's PTS without its low 9 bits is the entry point's PTS.
                    std::span<const uint8_t> pes = TMBTransportPacket::payloadFromBytes(packet);
                    // 00 00 01 is the start code prefix of a PES packet. Without it the header
                    // bytes read below would have no meaning.
                    ASSERT_EQ(pes[0] << 16 | pes[1] << 8 | pes[2], 1);
                    // The top bit of this byte says that a PTS is present. Without it bytes 9 to
                    // 13 hold something else.
                    ASSERT_TRUE(pes[7] & 0x80);
                    // The 33 bits are spread over five bytes with marker bits between them: bits
                    // 32-30, 29-22, 21-15, 14-7 and 6-0. A PTS of 90000, one second, ends in the
                    // bytes 05 BF 21, and 4 << 14, 0xBF << 7 and 0x21 >> 1 give 65536 + 24448 + 16
                    // = 90000. The entry point for it would hold 89600, the next lower multiple of
                    // 512.
                    const uint64_t pesPts = uint64_t(pes[9] & 0x0E) << 29 | uint64_t(pes[10]) << 22 |
                                            uint64_t(pes[11] & 0xFE) << 14 | uint64_t(pes[12]) << 7 | pes[13] >> 1;
                    EXPECT_EQ(pts, pesPts & ~uint64_t(0x1FF));
                }
            }
        }
    }
}

TEST_F(TMDClipInfoFileTest, EntryPointLookupsDeliverTheFull33BitPtsAndCheckTheirIndexes) {
    TMBRef<TMDEntryPointMap> map = TMDEntryPointMap::entryPointMapWithRootObject(root.get());
    // Fine references 0, 5 and 9; the last coarse entry has coarse PTS 0x3FFF (PTS bits 32-19 all set).
    map->setCoarseEntryData(nativeWords({0u << 14 | 0x0001, 0x00000000, 5u << 14 | 0x0100, 0x00040000,
                                         9u << 14 | 0x3FFF, 0xFFFE0000}));
    std::vector<uint32_t> fine(12, 0);
    // A fine entry holds eleven PTS bits above seventeen packet number bits. This one has all of
    // them set and is the first entry of the last coarse entry.
    fine[9] = 0x7FFu << 17 | 0x1FFFF;
    map->setFineEntryData(nativeWords({fine[0], fine[1], fine[2], fine[3], fine[4], fine[5], fine[6], fine[7], fine[8],
                                       fine[9], fine[10], fine[11]}));
    // A fine reference is the index of the first fine entry that belongs to a coarse entry, and
    // the next reference ends the range: 5 - 0 = 5 and 9 - 5 = 4. The last coarse entry takes the
    // rest of the twelve, 12 - 9 = 3.
    EXPECT_EQ(map->coarseEntryCount(), 3u);
    EXPECT_EQ(map->fineEntryCountForCoarseIndex(0), 5u);
    EXPECT_EQ(map->fineEntryCountForCoarseIndex(1), 4u);
    EXPECT_EQ(map->fineEntryCountForCoarseIndex(2), 3u);
    uint64_t pts = 0;
    uint32_t packetNumber = 0;
    map->getEntryPoint(2, 0, &pts, &packetNumber);
    // 0x3FFF << 19 and 0x7FF << 9 both cover bit 19, so they have to be merged and not added: the
    // sum would be 0x20007FE00, which no longer fits 33 bits.
    EXPECT_EQ(pts, 0x1FFFFFE00u);
    // The coarse entry gives 0xFFFE0000 and the fine entry the low seventeen bits, 0x1FFFF.
    EXPECT_EQ(packetNumber, 0xFFFFFFFFu);
    // This is fine entry 5 + 3 = 8, the last zero one before the filled entry 9, so an index one
    // too high would show.
    map->getEntryPoint(1, 3, &pts, &packetNumber);
    EXPECT_EQ(pts, uint64_t(0x100) << 19);
    EXPECT_EQ(packetNumber, 0x00040000u);

    // The indexes are one past their ranges. Fine index 5 of coarse entry 0 would still fall
    // inside the table, on the first entry of coarse entry 1, so the check has to use the range of
    // the coarse entry and not the table size.
    const std::vector<std::pair<std::function<void()>, const char*>> misuse = {
        {[&] { map->getEntryPoint(3, 0, &pts, &packetNumber); }, "Invalid coarse index for entry point map"},
        {[&] { map->fineEntryCountForCoarseIndex(3); }, "Invalid coarse index for entry point map"},
        {[&] { map->getEntryPoint(0, 5, &pts, &packetNumber); }, "Invalid fine index for entry point map"},
        {[&] { map->getEntryPoint(2, 3, &pts, &packetNumber); }, "Invalid fine index for entry point map"},
    };
    for (const auto& [call, message] : misuse) {
        try {
            call();
            ADD_FAILURE() << "no failure for " << message;
        } catch (const TMBInternalInconsistency& failure) {
            EXPECT_NE(std::string(failure.what()).find(message), std::string::npos) << failure.what();
        }
    }
}

TEST_F(TMDClipInfoFileTest, EditedClipsWriteWhatTheModelHolds) {
    TMBRef<TMDClipInfoFile> clipInfo = loadFixture({"disc-simple", 0});
    ASSERT_TRUE(clipInfo);
    std::vector<TMBRef<TMDClipSequence>> sequences;
    // Sequence 2 gets packet 200 and the times 2000 to 2999; packet and end time are looked for
    // after reading back.
    for (uint32_t i = 0; i < 3; ++i) {
        TMBRef<TMDClipSequence> sequence = TMDClipSequence::clipSequenceWithRootObject(root.get());
        sequence->setPcrPid(0x1001);
        sequence->setSpnIndex(i * 100);
        sequence->setInPts45KHz(i * 1000);
        sequence->setOutPts45KHz(i * 1000 + 999);
        sequences.push_back(sequence);
    }
    clipInfo->setStcSequences(sequences);
    TMBRef<TMDClipTextStream> text = TMDClipTextStream::clipTextStreamWithRootObject(root.get());
    text->setStreamPid(0x1800);
    text->setStreamCodingType(0x92);
    text->setCharacterCode(0x06);
    text->setLanguageCode("jpn");
    text->setIsrc("JPX000000001");
    // Streams are looked up by PID, so the key repeats the stream's own PID.
    clipInfo->mutableClipStreams()->setObject(TMBValue(text), TMBValue(0x1800u));

    const TMBValue::Bytes bytes = write(clipInfo);
    // Offset 10 follows from the block's layout: a four-byte length, a reserved byte, the ATC
    // sequence count and the four-byte start packet of the one ATC sequence come first.
    EXPECT_EQ(bytes[bigEndian(bytes, 8, 4) + 10], 3);  // STC sequence count
    TMBRef<TMDClipInfoFile> written = load(bytes);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->countOfStcSequences(), 3u);
    EXPECT_EQ(written->objectInStcSequencesAtIndex(2)->spnIndex(), 200u);
    EXPECT_EQ(written->objectInStcSequencesAtIndex(2)->outPts45KHz(), 2999u);
    TMBRef<TMDClipTextStream> writtenText = TMBCast<TMDClipTextStream>(written->objectInClipStreamsForKey(TMBValue(0x1800u)));
    ASSERT_TRUE(writtenText);
    EXPECT_EQ(writtenText->characterCode(), 0x06u);
    EXPECT_EQ(writtenText->languageCode(), "jpn");
    EXPECT_EQ(writtenText->isrc(), "JPX000000001");
    // 0x1800 is the highest PID in the clip, so the added stream comes last in PID order.
    EXPECT_EQ(written->clipStreamsByPid().back().object<TMDClipStream>()->streamPid(), 0x1800u);
}

// Both passes put fonts and an ATC delta on the same clip. The delta has to survive for both
// types. With type 5 the fonts are left out without failing the write.
TEST_F(TMDClipInfoFileTest, EntryPointMapIsWrittenOnlyForItsApplicationTypesAndFontsOnlyForType6) {
    TMBRef<TMDClipInfoFile> clipInfo = loadFixture({"disc-simple", 0});
    ASSERT_TRUE(clipInfo);
    for (uint32_t type : {5u, 6u}) {
        SCOPED_TRACE(type);
        clipInfo->setApplicationType(type);
        clipInfo->setFontFileNumbers({TMBValue(1u), TMBValue(22u)});
        TMBRef<TMDClipAtcDelta> delta = TMDClipAtcDelta::clipAtcDeltaWithRootObject(root.get());
        // Four different bytes, so that a wrong byte order would show.
        delta->setAtcDelta27MHz(0x12345678);
        delta->setFollowingClipNumber(4);
        clipInfo->setAtcDeltas({delta});
        const TMBValue::Bytes bytes = write(clipInfo);
        EXPECT_EQ(bigEndian(bytes, bigEndian(bytes, 16, 4), 4), 0u);  // CPI length
        // Bytes 48 to 51 of the header are a flag word whose lowest bit tells a reader that ATC
        // deltas follow.
        EXPECT_EQ(bytes[51] & 0x01, 1);
        TMBRef<TMDClipInfoFile> written = load(bytes);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->countOfEntryPointMaps(), 0u);
        ASSERT_EQ(written->countOfAtcDeltas(), 1u);
        EXPECT_EQ(written->objectInAtcDeltasAtIndex(0)->atcDelta27MHz(), 0x12345678u);
        EXPECT_EQ(written->objectInAtcDeltasAtIndex(0)->followingClipNumber(), 4u);
        const auto fonts = written->fontFileNumbers();
        EXPECT_EQ(fonts.size(), type == 6 ? 2u : 0u);
        if (type == 6) { EXPECT_EQ(fonts[1].uint64Value(), 22u); }
    }
}

TEST_F(TMDClipInfoFileTest, WriterRefusesStreamsWithoutLanguageOrWithBadCodes) {
    const std::vector<std::pair<const char*, std::function<void(TMDClipInfoFile&)>>> cases = {
        {"audio without language", [](TMDClipInfoFile& c) {
             c.objectInClipStreamsForKey(TMBValue(0x1100u))->setLanguageCode("");
         }},
        {"ISRC of eleven characters", [](TMDClipInfoFile& c) {
             c.objectInClipStreamsForKey(TMBValue(0x1011u))->setIsrc("00000000000");
         }},
        {"language with a non-ASCII letter", [](TMDClipInfoFile& c) {
             // Three bytes long, as a language code has to be, so the length alone cannot be what
             // refuses it.
             c.objectInClipStreamsForKey(TMBValue(0x1100u))->setLanguageCode("\xC3\xA9n");
         }},
        {"ATC delta to a six-digit clip", [this](TMDClipInfoFile& c) {
             TMBRef<TMDClipAtcDelta> delta = TMDClipAtcDelta::clipAtcDeltaWithRootObject(root.get());
             // Clip file names have five digits, which makes 99999 the highest number that can be
             // named.
             delta->setFollowingClipNumber(100000);
             c.setAtcDeltas({delta});
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        // Loaded anew for each case, so that a refusal can only come from that case's change.
        TMBRef<TMDClipInfoFile> clipInfo = loadFixture({"disc-simple", 0});
        ASSERT_TRUE(clipInfo);
        change(*clipInfo);
        EXPECT_FALSE(clipInfo->asFileData());
    }
}

TEST_F(TMDClipInfoFileTest, DamagedFilesAreRejectedWithAReason) {
    const auto original = readTestFile("disc-simple/BDMV/CLIPINF/00000.clpi");
    const uint32_t programInfo = bigEndian(original, 12, 4);
    // The block starts with its length (4 bytes), a reserved byte and the program count. The first
    // program adds a start packet (4), the program map PID (2), a stream count and a group count
    // before its first stream: 6 + 8 = 14.
    const std::size_t firstStream = programInfo + 14;
    const uint32_t cpi = bigEndian(original, 16, 4);
    const std::size_t map = cpi + 6;
    // The stream entry of the map begins two bytes in. After eight bytes of PID, type and counts
    // it gives the address of the tables, which counts from the start of the map.
    const std::size_t tables = map + bigEndian(original, map + 2 + 8, 4);
    // A program stream takes 24 bytes and has its coding type at offset 3, so firstStream + 24 is
    // the PID of the second stream. The tables start with the four-byte address of the fine table,
    // followed by coarse entries of eight bytes. tables + 4 + 8 is thus the top byte of the second
    // coarse entry, and 0x01 there makes its fine reference at least 0x01000000 >> 14 = 1024.
    const struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"HEVC coding type", [&](auto& b) { b[firstStream + 3] = 0x24; }, "PID 0x1011 has coding type 0x24, which is not a BD-ROM coding type."},
        {"PID twice", [&](auto& b) { b[firstStream + 24] = 0x10; b[firstStream + 25] = 0x11; }, "PID 0x1011 appears twice"},
        {"fine reference past the fine table", [&](auto& b) { b[tables + 4 + 8] = 0x01; }, "entry point map"},
        {"two ATC sequences", [&](auto& b) { b[bigEndian(original, 8, 4) + 5] = 2; }, "sequence information"},
        {"clip stream type 2", [&](auto& b) { b[46] = 2; }, "header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = original;
        c.damage(bytes);
        TMBErrorRef error;
        // Loaded as clip 12 although the bytes come from clip 0, so 00012.clpi in the message can
        // only stem from the number passed in.
        EXPECT_FALSE(load(bytes, 12, &error));
        ASSERT_TRUE(error);
        EXPECT_NE(error->localizedDescription().find("00012.clpi"), std::string::npos) << error->localizedDescription();
        EXPECT_NE(error->localizedDescription().find(c.reason), std::string::npos) << error->localizedDescription();
    }
}

// The byte named in the message is the coding type itself, not the start of its stream entry, and
// it counts from the start of the file.
TEST_F(TMDClipInfoFileTest, ARefusedStreamNamesItsCodingTypeAndItsOffset) {
    auto bytes = readTestFile("disc-simple/BDMV/CLIPINF/00000.clpi");
    const std::size_t codingType = bigEndian(bytes, 12, 4) + 14 + 3;
    bytes[codingType] = 0x24;
    TMBErrorRef error;
    EXPECT_FALSE(load(bytes, 12, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(),
              "The clip information file 00012.clpi is not valid at byte " + std::to_string(codingType) +
                  ": the program stream with PID 0x1011 has coding type 0x24, which is not a BD-ROM coding type.");
}

TEST_F(TMDClipInfoFileTest, TruncatedOrDamagedBytesNeverCrashTheReader) {
    const auto bytes = readTestFile("disc-multi/BDMV/CLIPINF/00000.clpi");
    // The loop ends at size - 1: a file that lacks only its last byte must be refused too.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length))) << length;
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
        auto damaged = bytes;
        // Inverting all eight bits is certain to change the byte, yet the reader may accept the
        // file when the byte is plain data. The writer and the lookups then have to cope with
        // whatever values were read. Their results are not checked, since getting through is what
        // counts.
        damaged[offset] ^= 0xFF;
        if (TMBRef<TMDClipInfoFile> clipInfo = load(damaged)) {
            clipInfo->asFileData();
            for (std::size_t m = 0; m < clipInfo->countOfEntryPointMaps(); ++m) {
                TMBRef<TMDEntryPointMap> map = clipInfo->objectInEntryPointMapsAtIndex(m);
                for (std::size_t c = 0; c < map->coarseEntryCount(); ++c)
                    for (std::size_t f = 0; f < map->fineEntryCountForCoarseIndex(c); ++f) map->getEntryPoint(c, f, nullptr, nullptr);
            }
        }
    }
}
