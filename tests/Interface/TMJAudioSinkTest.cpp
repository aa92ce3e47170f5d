// The desktop program's sound output: the byte queue the device reads (timeline, silence, pieces of
// any size, flush), the feed device, and the sink chosen without a sound device.
#include <gtest/gtest.h>

#include <QMediaDevices>
#include <cstring>
#include <ostream>
#include <optional>
#include <vector>

#include "InterfaceTestSupport.h"
#include "TMJAudioByteQueue.h"
#include "TMJAudioFeedDevice.h"
#include "TMJQtAudioSink.h"
#include "TMJTracerNullAudioSink.h"

namespace {

// One buffer to append and its start time, counted in frames on the queue's timeline. Without a
// start time it follows directly on what was queued before it.
struct QueuedBuffer {
    std::vector<int16_t> samples;
    std::optional<uint64_t> startSampleTime;
};

struct ByteQueueCase {
    const char* name;
    uint32_t channelCount;
    // Reading from the empty queue first moves the timeline on: 4 bytes of mono are 2 frames, so
    // queueing then begins at sample time 2.
    std::size_t byteLengthReadBeforeQueueing;
    std::vector<QueuedBuffer> buffers;
    // A length need not be a whole number of frames, but together they must cover expectedSamples
    // exactly, or the size check in the test stops the case.
    std::vector<std::size_t> readByteLengths;
    std::vector<int16_t> expectedSamples;               // what the reads give, after the reads before queueing
    std::vector<std::vector<std::size_t>> expectedDone;  // per read, the buffers finished by it
    std::vector<std::size_t> expectedFlushed;            // the buffers still queued after the reads
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the case.
void PrintTo(const ByteQueueCase& c, std::ostream* os) { *os << c.name; }

// The samples are interleaved, so {1, -1, 2, -2} with two channels makes 2 frames. The capacity is
// at least one frame, which lets the empty case build a buffer that holds no frames.
std::shared_ptr<TMJTracerAudioBuffer> makeBuffer(const std::vector<int16_t>& samples, uint32_t channelCount) {
    const uint32_t frameCount = uint32_t(samples.size() / channelCount);
    auto buffer = std::make_shared<TMJTracerAudioBuffer>(std::max<uint32_t>(frameCount, 1), channelCount);
    buffer->appendFrames(samples.data(), frameCount, 0, 48000);
    return buffer;
}

// Turns buffers into their positions in the order of queueing, compared by pointer and not by
// content. A buffer that was never queued gives queued.size(), an index no case expects, so it
// shows up as a mismatch.
std::vector<std::size_t> indexesOf(const TMJAudioByteQueue::Buffers& buffers, const TMJAudioByteQueue::Buffers& queued) {
    std::vector<std::size_t> indexes;
    for (const auto& buffer : buffers) indexes.push_back(std::size_t(std::find(queued.begin(), queued.end(), buffer) - queued.begin()));
    return indexes;
}

class TMJAudioByteQueueTest : public testing::TestWithParam<ByteQueueCase> {};

TEST_P(TMJAudioByteQueueTest, ReadsTheTimeline) {
    const ByteQueueCase& c = GetParam();
    TMJAudioByteQueue queue(c.channelCount);
    // The 0xEE filling proves that the read wrote the zeros itself: bytes it left alone would
    // still be 0xEE.
    std::vector<uint8_t> before(c.byteLengthReadBeforeQueueing, 0xEE);
    EXPECT_TRUE(queue.read(before.data(), before.size()).empty());
    EXPECT_EQ(before, std::vector<uint8_t>(before.size(), 0)) << "silence while nothing is queued";

    TMJAudioByteQueue::Buffers queued;
    for (const QueuedBuffer& b : c.buffers) {
        queued.push_back(makeBuffer(b.samples, c.channelCount));
        queue.append(queued.back(), b.startSampleTime);
    }
    std::vector<uint8_t> bytes;
    std::vector<std::vector<std::size_t>> done;
    // The pieces are joined before they are compared, so a sample split between two reads is
    // checked as a whole, while the finished buffers are kept per read.
    for (std::size_t length : c.readByteLengths) {
        std::vector<uint8_t> piece(length, 0xEE);
        done.push_back(indexesOf(queue.read(piece.data(), piece.size()), queued));
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    // This must stop the test on a mismatch, because the copy below writes bytes.size() bytes into
    // a vector sized from expectedSamples.
    ASSERT_EQ(bytes.size(), c.expectedSamples.size() * sizeof(int16_t));
    std::vector<int16_t> samples(c.expectedSamples.size());
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    EXPECT_EQ(samples, c.expectedSamples);
    EXPECT_EQ(done, c.expectedDone);
    // Silence counts as time too: in StartTimeAfterReadsBeforeQueueing 4 bytes before and 4 after
    // make 8 / 2 = 4 frames, though one sample was queued.
    EXPECT_EQ(queue.sampleTime(), (c.byteLengthReadBeforeQueueing + bytes.size()) / queue.frameByteLength());

    // Flush hands back what the reads had not finished, a partly read buffer included, in the
    // order of queueing.
    EXPECT_EQ(indexesOf(queue.flush(), queued), c.expectedFlushed);
    EXPECT_TRUE(queue.isEmpty());
    const uint64_t flushedAt = queue.sampleTime();
    std::vector<uint8_t> after(queue.frameByteLength() * 2, 0xEE);
    EXPECT_TRUE(queue.read(after.data(), after.size()).empty());
    EXPECT_EQ(after, std::vector<uint8_t>(after.size(), 0)) << "silence after a flush";
    EXPECT_EQ(queue.sampleTime(), flushedAt + 2) << "the timeline runs on after a flush";
}

// In PiecesSplitSamplesAndBuffers the buffers end at bytes 6 and 10 and the reads at 3, 7 and 10,
// so the reads finish none, buffer 0 and buffer 1. In StereoFramesAfterGap a frame is 4 bytes: the
// first read of 8 gives the silent frame and 1, -1, the second gives 2, -2 and a silent frame. A
// start time already passed is not made up for: with time 2 reached, a buffer meant for 1 plays at
// 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TMJAudioByteQueueTest,
    testing::Values(
        ByteQueueCase{"BackToBack", 1, 0, {{{1, 2}, std::nullopt}, {{3, 4}, std::nullopt}}, {8}, {1, 2, 3, 4}, {{0, 1}}, {}},
        ByteQueueCase{"SilenceBeforeStartTime", 1, 0, {{{5, 6}, 2}}, {8}, {0, 0, 5, 6}, {{0}}, {}},
        ByteQueueCase{"SilenceAfterLastBuffer", 1, 0, {{{7}, std::nullopt}}, {6}, {7, 0, 0}, {{0}}, {}},
        ByteQueueCase{"PiecesSplitSamplesAndBuffers", 1, 0, {{{1, 2, 3}, std::nullopt}, {{4, 5}, std::nullopt}}, {3, 4, 3},
                      {1, 2, 3, 4, 5}, {{}, {0}, {1}}, {}},
        ByteQueueCase{"StartTimeAlreadyReadPlaysAtOnce", 1, 4, {{{9}, 1}}, {4}, {9, 0}, {{0}}, {}},
        ByteQueueCase{"StartTimeInsideQueuedBufferPlaysAfterIt", 1, 0, {{{1, 2, 3}, std::nullopt}, {{4}, 1}}, {8}, {1, 2, 3, 4},
                      {{0, 1}}, {}},
        ByteQueueCase{"StartTimeAfterReadsBeforeQueueing", 1, 4, {{{8}, 3}}, {4}, {0, 8}, {{0}}, {}},
        ByteQueueCase{"StereoFramesAfterGap", 2, 0, {{{1, -1, 2, -2}, 1}}, {8, 8}, {0, 0, 1, -1, 2, -2, 0, 0}, {{}, {0}}, {}},
        ByteQueueCase{"GapBetweenTimedBuffers", 1, 0, {{{1}, 0}, {{2}, 3}}, {8}, {1, 0, 0, 2}, {{0, 1}}, {}},
        ByteQueueCase{"EmptyBufferIsDoneInTurn", 1, 0, {{{}, std::nullopt}, {{5}, std::nullopt}}, {2}, {5}, {{0, 1}}, {}},
        ByteQueueCase{"FlushTakesPartlyReadAndUnreadBuffers", 1, 0, {{{1, 2, 3}, std::nullopt}, {{4}, std::nullopt}}, {2}, {1}, {{}},
                      {0, 1}},
        ByteQueueCase{"FlushTakesBufferStillAhead", 1, 0, {{{6}, 10}}, {4}, {0, 0}, {{}}, {0}}),
    [](const testing::TestParamInfo<ByteQueueCase>& info) { return std::string(info.param.name); });

// The reader returns nothing and so has to fill the whole length it is given. The second argument
// is the least the device reports as available, even before anything was read.
TEST(TMJAudioFeedDeviceTest, FillsEveryReadThroughItsReader) {
    std::vector<std::size_t> asked;
    TMJAudioFeedDevice device([&](uint8_t* bytes, std::size_t length) {
        asked.push_back(length);
        std::memset(bytes, 0x5A, length);
    }, 4800);
    ASSERT_TRUE(device.isReadable());
    EXPECT_TRUE(device.isSequential());
    EXPECT_GE(device.bytesAvailable(), 4800);
    char data[7] = {};
    // A buffered QIODevice would ask its source for a larger block and serve the second read from
    // it. Seeing exactly 7 and 3 shows that the device is opened unbuffered.
    EXPECT_EQ(device.read(data, 7), 7);
    EXPECT_EQ(std::string(data, 7), std::string(7, 0x5A));
    EXPECT_EQ(device.read(data, 3), 3);
    EXPECT_EQ(asked, (std::vector<std::size_t>{7, 3})) << "no read ahead of what is asked";
}

// The machine decides which branch is checked, so the test holds with and without a sound output.
TEST(TMJQtAudioSinkTest, DefaultOutputWithoutDeviceIsTheNullSink) {
    ensureApplication();
    const std::shared_ptr<TMJTracerAudioSink> sink = TMJQtAudioSink::sinkForDefaultOutput();
    ASSERT_TRUE(sink);
    if (QMediaDevices::audioOutputs().isEmpty())
        EXPECT_TRUE(std::dynamic_pointer_cast<TMJTracerNullAudioSink>(sink)) << "no sound output: the null sink";
    else
        EXPECT_TRUE(std::dynamic_pointer_cast<TMJQtAudioSink>(sink)) << "a sound output: the Qt sink";
}

TEST(TMJQtAudioSinkTest, SinkWithoutDeviceRefusesEverything) {
    ensureApplication();
    // A default-constructed QAudioDevice is a null device, so this gives a sink without hardware
    // on every machine.
    TMJQtAudioSink sink{QAudioDevice()};
    int doneCount = 0;
    EXPECT_FALSE(sink.open({48000, 2}, [&](const std::shared_ptr<TMJTracerAudioBuffer>&) { ++doneCount; }));
    EXPECT_FALSE(sink.enqueue(makeBuffer({1, 2}, 2), std::nullopt)) << "closed: the buffer stays the caller's";
    EXPECT_FALSE(sink.start());
    // Stop and close must also be harmless on a sink that never opened, and the refused buffer
    // must not be reported as done.
    sink.stop();
    EXPECT_EQ(sink.currentSampleTime(), 0u);
    sink.close();
    EXPECT_EQ(doneCount, 0);
}

}  // namespace
