// The tracer's decoder against FFmpeg's own decoding of the fixture clips: pictures of frames asked
// for in any order, a clip read from inside a disc image, the sound through a recording sink, and
// damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "MemoryDataProducer.h"
#include "TMBSourceFile.h"
#include "TMDClipAudioStream.h"
#include "TMDClipInfoFile.h"
#include "TMDClipVideoStream.h"
#include "TMJModelTestSupport.h"
#include "TMJTracerDecoder.h"
#include "TMJTracerRecordingAudioSink.h"
#include "TMJTracerTestDisc.h"

namespace {

// The transport stream PIDs under which the clip infos list the video, the AC-3 sound and the LPCM
// sound.
constexpr uint32_t videoPid = 0x1011, ac3Pid = 0x1100, lpcmPid = 0x1101;

// Answers a decoder that has been retained once, so the caller owes it one releaseResources. An
// audio PID of 0 means no sound, and without a producer the data comes from the clip's stream file
// on the disc. Null is answered when the clip info, the stream file or the decoder can't be had.
std::shared_ptr<TMJTracerDecoder> decoderForClip(TMJTracerTestDisc& disc, uint32_t clipNumber, uint32_t audioPid = 0,
                                                 std::shared_ptr<TMJTracerAudioSink> sink = nullptr, TMBRef<TMBDataProducer> producer = nullptr) {
    const TMBRef<TMDClipInfoFile> clipInfo = disc.tracer().clipInfoForClipNumber(clipNumber);
    if (!clipInfo) return nullptr;
    const auto video = TMBCast<TMDClipVideoStream>(clipInfo->objectInClipStreamsForKey(TMBValue(videoPid)));
    const auto audio = audioPid ? TMBCast<TMDClipAudioStream>(clipInfo->objectInClipStreamsForKey(TMBValue(audioPid))) : nullptr;
    if (!producer) {
        const TMBRef<TMBSourceFile> file = disc.tracer().streamFileForClipNumber(clipNumber);
        if (!file) return nullptr;
        producer = file->dataProducer();
    }
    auto decoder = TMJTracerDecoder::decoderWithClipInfo(clipInfo, video, audio, 0, producer, std::move(sink));
    if (decoder) decoder->retainResources();
    return decoder;
}

std::string clipPath(const std::string& disc, uint32_t clipNumber) {
    char name[16];
    // The number is padded to five digits, so clip 3 is "00003.m2ts". Even the ten digits of the
    // largest 32-bit number fit: with ".m2ts" and the terminator they take exactly 16 bytes.
    std::snprintf(name, sizeof name, "%05u.m2ts", clipNumber);
    return std::string(TAMBER_TEST_DATA) + "/" + disc + "/BDMV/STREAM/" + name;
}

// The PTS of every video frame of the clip in presentation order, as FFmpeg finds them.
std::vector<uint64_t> ffmpegFramePts(const std::string& clip) {
    // The status is not looked at. A failed command gives an empty list, on which the caller's
    // bounds check fails.
    int status = 0;
    const std::string output =
        runCommand("ffprobe -v error -select_streams v:0 -show_entries frame=pts -of csv=p=0 '" + clip + "'", status);
    std::vector<uint64_t> pts;
    std::size_t position = 0;
    while (position < output.size()) {
        const std::size_t end = output.find('\n', position);
        // On a last line without a line break, end is npos; the length is then huge and substr
        // cuts it at the end of the output.
        const std::string line = output.substr(position, end - position);
        // Lines without a number are passed over, and stoull stops at whatever follows the digits.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) pts.push_back(std::stoull(line));
        position = end == std::string::npos ? output.size() : end + 1;
    }
    // Sorting makes the position in the list the frame index in presentation order, which is how
    // the decoder numbers its frames.
    std::sort(pts.begin(), pts.end());
    return pts;
}

// FFmpeg's picture with that PTS, as RGBA at the size (scaled as the decoder scales).
std::string ffmpegPicture(const std::string& clip, uint64_t pts, uint32_t width, uint32_t height) {
    int status = 0;
    // With -copyts the timestamps stay those of the stream, so the select filter can compare them
    // with the PTS that ffprobe listed. The comma inside eq is escaped because a bare one would
    // separate two filters. One raw RGBA frame comes back on standard output.
    return runCommand("ffmpeg -v error -copyts -i '" + clip + "' -map 0:v:0 -vf \"select=eq(pts\\," + std::to_string(pts) +
                          "),scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=fast_bilinear" +
                          "\" -frames:v 1 -f rawvideo -pix_fmt rgba -",
                      status);
}

// PSNR in dB over the colour samples of two RGBA pictures of the same size.
double psnr(const uint8_t* a, const uint8_t* b, std::size_t byteLength) {
    // The mean squared difference is set against the peak value 255. A mean of 1 gives 10 *
    // log10(65025), about 48.1 dB, and larger differences give lower values.
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < byteLength; ++i) {
        // Every fourth byte is alpha and says nothing about the colours.
        if (i % 4 == 3) continue;
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++count;
    }
    // Equal pictures would divide by zero below, so they get a fixed high value instead.
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

std::vector<uint8_t> pictureBytes(const TMJTracerDemuxerImageRep& picture) {
    // A copy, so that a picture can still be compared after the decoder has moved on to other
    // frames. It covers whole rows as they lie in memory, including bytes that may pad them.
    return {picture.pixelData(), picture.pixelData() + std::size_t(picture.bytesPerRow()) * picture.height()};
}

struct FrameCase {
    const char* disc;
    uint32_t clip;
    std::vector<uint32_t> frames;
    uint32_t width, height;  // the player's size, 0 for the clip's
};

class TMJTracerDecoderFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(TMJTracerDecoderFrameTest, EachFrameEqualsFFmpegsDecodeOfTheFrameWithItsPts) {
    const FrameCase& c = GetParam();
    if (!hasTool("ffmpeg") || !hasTool("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    TMJTracerTestDisc disc(c.disc);
    ASSERT_TRUE(disc.isOpen());
    auto decoder = decoderForClip(disc, c.clip);
    ASSERT_TRUE(decoder);
    // The size is set before the first picture is asked for. Reading it back afterwards gives the
    // expected size for both kinds of case, the player's size and the clip's own.
    if (c.width) decoder->setCurrentFrameSize(c.width, c.height);
    uint32_t width = 0, height = 0;
    decoder->getCurrentFrameSize(&width, &height);
    const std::string clip = clipPath(c.disc, c.clip);
    const std::vector<uint64_t> framePts = ffmpegFramePts(clip);
    for (uint32_t frame : c.frames) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The frame number is about to index the list, so this check must end the test when FFmpeg
        // found fewer frames.
        ASSERT_LT(frame, framePts.size());
        const auto picture = decoder->waitForFrameImageRep(frame, nullptr);
        ASSERT_TRUE(picture);
        // Waiting for a picture also moves the decoder's current frame, whose index and PTS are
        // read next.
        ASSERT_EQ(decoder->currentFrameIndex(), frame);
        EXPECT_EQ(decoder->currentFramePts(), framePts[frame]);
        ASSERT_EQ(picture->width(), width);
        ASSERT_EQ(picture->height(), height);
        const std::string reference = ffmpegPicture(clip, framePts[frame], width, height);
        // psnr reads this many bytes from both pictures, so a short or empty result of a failed
        // command must not get that far.
        ASSERT_EQ(reference.size(), std::size_t(width) * height * 4);
        const auto* referenceBytes = reinterpret_cast<const uint8_t*>(reference.data());
        // 35 dB allows a mean squared difference of about 20.6, roughly 4.5 steps of 255 per
        // sample, which leaves room for small differences in conversion and scaling.
        EXPECT_GE(psnr(picture->pixelData(), referenceBytes, reference.size()), 35.0);
        // The neighbouring frame differs: the comparison tells frames apart.
        const uint64_t neighbour = framePts[frame + 1 < framePts.size() ? frame + 1 : frame - 1];
        // The neighbour is the following frame, or the preceding one when the frame is the last of
        // the clip.
        const std::string other = ffmpegPicture(clip, neighbour, width, height);
        ASSERT_EQ(other.size(), reference.size());
        // The picture must be strictly closer to its own reference than to the neighbour's, so a
        // decoder that is off by one frame fails even where both comparisons pass 35 dB.
        EXPECT_LT(psnr(picture->pixelData(), reinterpret_cast<const uint8_t*>(other.data()), other.size()),
                  psnr(picture->pixelData(), referenceBytes, reference.size()));
    }
    decoder->releaseResources();
}

// The cases take first frames, frames further in and, with the last entry, a picture scaled to 960
// by 540.
INSTANTIATE_TEST_SUITE_P(FixtureClips, TMJTracerDecoderFrameTest,
                         testing::Values(FrameCase{"disc-simple", 0, {0, 1, 2, 45, 240, 479}, 0, 0},
                                         FrameCase{"disc-multi", 0, {0, 3, 70, 143}, 0, 0},
                                         FrameCase{"disc-multi", 3, {0, 20}, 0, 0},
                                         FrameCase{"disc-multi", 1, {7, 100}, 960, 540}),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphen of the disc name is replaced. The last case becomes
                             // "disc_multi_1_scaled".
                             std::string name = std::string(info.param.disc) + "_" + std::to_string(info.param.clip) +
                                                (info.param.width ? "_scaled" : "");
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// One decoder delivers all frames in sequence as the reference, and a second one, with no state
// shared through the first, is asked for 40 of them in shuffled order. The jumps go backwards as
// well as forwards, and a picture must not depend on what was decoded before it.
TEST(TMJTracerDecoderTest, FramesAskedForInRandomOrderEqualTheFramesAskedForInSequence) {
    TMJTracerTestDisc disc("disc-multi");
    ASSERT_TRUE(disc.isOpen());
    auto sequential = decoderForClip(disc, 0);
    ASSERT_TRUE(sequential);
    const uint32_t count = sequential->timing().presentationFrameCount();
    // The shuffled list is cut to 40 entries below, which needs a clip with more frames than that
    // to be a real sample.
    ASSERT_GT(count, 100u);
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t frame = 0; frame < count; ++frame) {
        const auto picture = sequential->waitForFrameImageRep(frame, nullptr);
        ASSERT_TRUE(picture) << "frame " << frame;
        frames.push_back(pictureBytes(*picture));
    }
    auto random = decoderForClip(disc, 0);
    ASSERT_TRUE(random);
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    // The fixed seed repeats the same order from run to run, so a failure can be reproduced.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    order.resize(40);
    for (uint32_t frame : order) {
        const auto picture = random->waitForFrameImageRep(frame, nullptr);
        ASSERT_TRUE(picture) << "frame " << frame;
        // Both pictures come from the same kind of decoder, so they must agree byte for byte,
        // without the tolerance used against FFmpeg.
        EXPECT_EQ(pictureBytes(*picture), frames[frame]) << "frame " << frame;
    }
    // A frame beyond the presentation is its last frame.
    const auto last = random->waitForFrameImageRep(count + 50, nullptr);
    // With count frames the highest index is count - 1, so a request for count + 50 is answered
    // with that frame.
    ASSERT_TRUE(last);
    EXPECT_EQ(random->currentFrameIndex(), count - 1);
    EXPECT_EQ(pictureBytes(*last), frames.back());
    sequential->releaseResources();
    random->releaseResources();
}

TEST(TMJTracerDecoderTest, AClipInsideTheDiscImageDecodesThroughTheUDFReaderAsFromTheFolder) {
    // The same disc once as a folder and once as an image, so the two decoders differ in where
    // their bytes come from.
    TMJTracerTestDisc folder("disc-simple"), image("disc-simple.iso");
    ASSERT_TRUE(folder.isOpen());
    ASSERT_TRUE(image.isOpen());
    auto fromFolder = decoderForClip(folder, 0), fromImage = decoderForClip(image, 0);
    ASSERT_TRUE(fromFolder);
    ASSERT_TRUE(fromImage);
    for (uint32_t frame : {0u, 130u, 301u}) {
        const auto expected = fromFolder->waitForFrameImageRep(frame, nullptr);
        const auto picture = fromImage->waitForFrameImageRep(frame, nullptr);
        ASSERT_TRUE(expected);
        ASSERT_TRUE(picture);
        // Exact equality is required: a wrong offset in the mapping from the clip to the image's
        // sectors would change or break the pictures.
        EXPECT_EQ(pictureBytes(*picture), pictureBytes(*expected)) << "frame " << frame;
    }
    fromFolder->releaseResources();
    fromImage->releaseResources();
}

TEST(TMJTracerDecoderTest, ReleasingMoreOftenThanRetainedIsAnInternalFailure) {
    TMJTracerTestDisc disc("disc-simple");
    ASSERT_TRUE(disc.isOpen());
    auto decoder = decoderForClip(disc, 0);
    ASSERT_TRUE(decoder);
    // This balances the single retain made by decoderForClip. From here on the decoder has no
    // resources and answers no picture, without an error being thrown.
    decoder->releaseResources();
    EXPECT_FALSE(decoder->waitForFrameImageRep(0, nullptr));
    try {
        // The second release has no retain to match and must throw. The message is looked for
        // inside the exception's text, which may hold more than that.
        decoder->releaseResources();
        FAIL() << "no failure";
    } catch (const std::exception& failure) {
        EXPECT_NE(std::string(failure.what()).find("Tracer decoder resource usage underflowed"), std::string::npos) << failure.what();
    }
}

// Audio.

struct AudioCase {
    const char* name;
    uint32_t pid;
    // Sound is started at this frame, so values above 0 test that the decoder finds the matching
    // place in the audio stream.
    uint32_t startFrame;
};

class TMJTracerDecoderAudioTest : public testing::TestWithParam<AudioCase> {};

// The first PTS of the stream and its samples as FFmpeg decodes them to signed 16-bit.
std::pair<uint64_t, std::vector<int16_t>> ffmpegSamples(const std::string& clip, uint32_t pid) {
    int status = 0;
    // FFmpeg selects a stream by its PID in the form i:0x1100. A PID has 13 bits, so at most four
    // hexadecimal digits go into the buffer.
    const std::string hexPid = "0x" + [pid] {
        char text[8];
        std::snprintf(text, sizeof text, "%x", pid);
        return std::string(text);
    }();
    const std::string start = runCommand("ffprobe -v error -select_streams i:" + hexPid +
                                             " -show_entries stream=start_pts -of csv=p=0 '" + clip + "'", status);
    const std::string bytes = runCommand("ffmpeg -v error -i '" + clip + "' -map 0:i:" + hexPid + " -f s16le -", status);
    // Two bytes make one sample, and an odd byte at the end would be dropped. The samples of the
    // channels are interleaved, and copying them as they are relies on a little-endian machine.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return {start.empty() ? 0 : std::stoull(start), samples};
}

TEST_P(TMJTracerDecoderAudioTest, TheSoundFromAFrameOnEqualsFFmpegsDecodeWithinOneAudioFrame) {
    const AudioCase& c = GetParam();
    if (!hasTool("ffmpeg") || !hasTool("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    TMJTracerTestDisc disc("disc-multi");
    ASSERT_TRUE(disc.isOpen());
    // The recording sink stands in for a sound device and keeps the buffers it is given with their
    // PTS.
    auto sink = std::make_shared<TMJTracerRecordingAudioSink>();
    auto decoder = decoderForClip(disc, 0, c.pid, sink);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->hasAudio());
    // The decoder is brought to the start frame before the sound starts, so that the sound begins
    // there and not at the start of the clip.
    ASSERT_TRUE(decoder->waitForFrameImageRep(c.startFrame, nullptr));
    decoder->startPlayingAudio();
    EXPECT_TRUE(sink->isStarted());
    // Asking for the next 71 frames moves playback on while the sound is recorded.
    for (uint32_t frame = c.startFrame + 1; frame < c.startFrame + 72; ++frame) ASSERT_TRUE(decoder->waitForFrameImageRep(frame, nullptr));
    decoder->stopPlayingAudio();
    const auto recordings = sink->recordings();
    ASSERT_FALSE(recordings.empty());
    EXPECT_EQ(sink->format().sampleRate, 48000u);
    const uint32_t channels = sink->format().channelCount;
    // The recorded buffers in a row, from the first one on, as one run of samples.
    std::vector<int16_t> recorded;
    for (const auto& recording : recordings) recorded.insert(recorded.end(), recording.samples.begin(), recording.samples.end());
    const uint64_t framePts = decoder->ptsForFrameIndex(c.startFrame);
    // The first buffer may begin before the frame but must still reach it. 9000 ticks of the 90
    // kHz clock are the 0.1 s of a buffer, and 3754 more, about 42 ms, are allowed on top.
    EXPECT_LE(recordings.front().firstPts, framePts);
    EXPECT_GT(recordings.front().firstPts + 9000 + 3754, framePts);  // the buffer of 0.1 s that plays at the frame
    const auto [referenceStart, reference] = ffmpegSamples(clipPath("disc-multi", 0), c.pid);
    // The subtraction below is unsigned, so a recording that began before the reference would wrap
    // around to a huge position.
    ASSERT_GE(recordings.front().firstPts, referenceStart);
    // Ticks of 90 kHz become sample frames of 48 kHz: a distance of 9000 ticks is 9000 * 48000 /
    // 90000 = 4800 sample frames.
    const int64_t expectedFrame = int64_t((recordings.front().firstPts - referenceStart) * 48000 / 90000);
    // At most one second is compared and, by the next check, at least half a second. The channel
    // count is a factor because the vector holds single samples, not sample frames.
    const std::size_t compared = std::min<std::size_t>(recorded.size(), 48000 * channels);
    ASSERT_GE(compared, std::size_t(24000) * channels);
    // The offset (in sample frames) at which the recording matches FFmpeg's samples best.
    constexpr int64_t audioFrame = 1536;
    int64_t bestOffset = 0;
    uint64_t bestDifference = UINT64_MAX;
    // The whole range of one audio frame to either side is tried, in steps of one sample frame.
    for (int64_t offset = -audioFrame; offset <= audioFrame; ++offset) {
        const int64_t first = (expectedFrame + offset) * channels;
        // Positions whose window would reach outside the reference are skipped.
        if (first < 0 || std::size_t(first) + compared > reference.size()) continue;
        uint64_t difference = 0;
        // Taking each seventh sample makes the search quick, and since 7 has no factor in common
        // with 2 or 6, it touches all channels of stereo and of six-channel sound. The sum is
        // given up as soon as it can't beat the best one.
        for (std::size_t i = 0; i < compared && difference < bestDifference; i += 7)
            difference += uint64_t(std::abs(int(recorded[i]) - int(reference[std::size_t(first) + i])));
        if (difference < bestDifference) bestDifference = difference, bestOffset = offset;
    }
    // A best match right at the edge of the range is not accepted, since an even better one could
    // lie beyond it.
    EXPECT_LT(std::abs(bestOffset), audioFrame);
    int maximumDifference = 0;
    // Now all compared samples are checked at the offset found, since the search looked at a part
    // of them. A difference of 1 is allowed for rounding.
    for (std::size_t i = 0; i < compared; ++i)
        maximumDifference = std::max(maximumDifference, std::abs(int(recorded[i]) - int(reference[std::size_t((expectedFrame + bestOffset) * channels) + i])));
    EXPECT_LE(maximumDifference, 1) << "offset " << bestOffset;
    decoder->releaseResources();
}

// Both sound formats are tested from the first frame and from one inside the clip.
INSTANTIATE_TEST_SUITE_P(DiscMulti, TMJTracerDecoderAudioTest,
                         testing::Values(AudioCase{"AC3", ac3Pid, 0}, AudioCase{"AC3FromFrame50", ac3Pid, 50},
                                         AudioCase{"LPCM", lpcmPid, 0}, AudioCase{"LPCMFromFrame31", lpcmPid, 31}),
                         [](const testing::TestParamInfo<AudioCase>& info) { return std::string(info.param.name); });

// Damaged streams.

constexpr std::size_t packetLength = 192;

uint32_t pidOf(const std::vector<uint8_t>& bytes, std::size_t packet) {
    // The PID is the low five bits of the first byte and the whole second byte: 0x50 and 0x11 give
    // (0x10 << 8) | 0x11 = 0x1011, the video PID.
    return ((bytes[packet * packetLength + 5] & 0x1F) << 8) | bytes[packet * packetLength + 6];
}
// Bit 0x40 marks a packet whose payload begins a new unit, which for video is a PES packet.
bool startsUnit(const std::vector<uint8_t>& bytes, std::size_t packet) { return bytes[packet * packetLength + 5] & 0x40; }

// The first video packet from the packet on that starts a PES packet.
std::size_t videoUnitStartFrom(const std::vector<uint8_t>& bytes, std::size_t packet) {
    while ((packet + 1) * packetLength <= bytes.size() && !(pidOf(bytes, packet) == videoPid && startsUnit(bytes, packet))) ++packet;
    // When no such packet follows, the result is the index just past the last whole packet. The
    // damages below index the bytes with it, so they need a clip with a video unit in its second
    // half.
    return packet;
}

struct DamageCase {
    const char* name;
    // Damages the clip's bytes from about the middle on.
    std::function<void(std::vector<uint8_t>&)> damage;
};

class TMJTracerDecoderDamageTest : public testing::TestWithParam<DamageCase> {};

// The damage is made on a copy in memory, which a memory producer hands to the decoder in place of
// the stream file; the fixture on disk stays as it is. Decoding then runs forward until a frame is
// refused.
TEST_P(TMJTracerDecoderDamageTest, DecodingStopsWithADecodeErrorPastTheDamage) {
    TMJTracerTestDisc disc("disc-multi");
    ASSERT_TRUE(disc.isOpen());
    std::vector<uint8_t> bytes = readFile(clipPath("disc-multi", 0));
    ASSERT_FALSE(bytes.empty());
    GetParam().damage(bytes);
    auto decoder = decoderForClip(disc, 0, ac3Pid, nullptr, TMBRef<TMBDataProducer>(new MemoryDataProducer(bytes)));
    ASSERT_TRUE(decoder);
    uint32_t frame = 0;
    while (frame < decoder->timing().presentationFrameCount() && decoder->waitForFrameImageRep(frame, nullptr)) ++frame;
    // The damage starts around the middle, so a good number of frames must still come out before
    // it, but not all of them.
    EXPECT_GT(frame, 20u);
    EXPECT_LT(frame, decoder->timing().presentationFrameCount());
    EXPECT_TRUE(decoder->currentError());
    // The error stays: even frame 0, which was delivered before, is now refused.
    EXPECT_FALSE(decoder->waitForFrameImageRep(0, nullptr));
    decoder->releaseResources();
}

// Dividing by the packet length and multiplying again rounds the middle down to a packet boundary.
// Adding 100 then cuts inside that packet, while keeping 3 packets from a unit start cuts between
// packets but inside the PES packet. The sync byte 0x47 becomes 0x47 ^ 0x5A = 0x1D.
INSTANTIATE_TEST_SUITE_P(
    Damages, TMJTracerDecoderDamageTest,
    testing::Values(
        DamageCase{"TruncatedInsideAPacket", [](std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() / 2 / packetLength * packetLength + 100); }},
        DamageCase{"TruncatedInsideAPesPacket",
                   [](std::vector<uint8_t>& bytes) { bytes.resize((videoUnitStartFrom(bytes, bytes.size() / 2 / packetLength) + 3) * packetLength); }},
        DamageCase{"SyncByteFlipped", [](std::vector<uint8_t>& bytes) { bytes[bytes.size() / 2 / packetLength * packetLength + 4] ^= 0x5A; }},
        DamageCase{"PesStartCodeFlipped",
                   [](std::vector<uint8_t>& bytes) {
                       const std::size_t packet = videoUnitStartFrom(bytes, bytes.size() / 2 / packetLength);
                       // p skips the 4-byte prefix, so p[0] is the sync byte and p[3] holds the
                       // adaptation field flag and the continuity counter.
                       uint8_t* p = &bytes[packet * packetLength + 4];
                       // Bit 0x20 tells that an adaptation field lies before the payload. Its
                       // length is in p[4], so a field of 7 bytes puts the payload at 5 + 7 = 12;
                       // without one it begins at 4, right after the header.
                       const std::size_t payload = (p[3] & 0x20) ? 5 + p[4] : 4;
                       // A PES packet begins with the bytes 0, 0, 1. Flipping the lowest bit of
                       // the third turns it into 0, so the start code is gone while the transport
                       // packet around it stays intact.
                       p[payload + 2] ^= 0x01;
                   }},
        // A video PES packet without length from the middle on whose continuation never ends: it may
        // not grow without bound.
        DamageCase{"EndlessPesPacket",
                   [](std::vector<uint8_t>& bytes) {
                       const std::size_t packet = videoUnitStartFrom(bytes, bytes.size() / 2 / packetLength);
                       uint8_t* p = &bytes[packet * packetLength + 4];
                       const std::size_t payload = (p[3] & 0x20) ? 5 + p[4] : 4;
                       // Bytes 4 and 5 of the PES header are its length, and 0 means that a video
                       // packet runs until the next unit starts.
                       p[payload + 4] = p[payload + 5] = 0;
                       // All after this packet is removed, so the packets appended below are the
                       // sole continuation.
                       bytes.resize((packet + 1) * packetLength);
                       // The counter goes on from the last real packet and wraps from 15 to 0, so
                       // that the stream shows no gap which could end the unit early.
                       uint8_t continuity = p[3] & 0x0F;
                       // Each packet adds 184 payload bytes, and 9437184 / 184 gives 51289
                       // packets, about 9 MiB in a single PES packet.
                       for (std::size_t more = 0; more < (9u << 20) / 184; ++more) {
                           // The second header byte is 0x10, the high part of the PID with the
                           // unit start bit clear, so none of these packets begins a new unit. The
                           // rest of the array, and with it the payload, is zero.
                           uint8_t next[packetLength] = {0, 0, 0, 0, 0x47, uint8_t(0x00 | (videoPid >> 8)), uint8_t(videoPid & 0xFF)};
                           continuity = (continuity + 1) & 0x0F;
                           // 0x10 says that the packet carries payload and no adaptation field;
                           // the low four bits are the counter.
                           next[7] = uint8_t(0x10 | continuity);
                           bytes.insert(bytes.end(), next, next + packetLength);
                       }
                   }}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
