/*
 * Drives the writer through its cycle of buffer(), submit() and finish(), with a callback in place
 * of a real file that returns 0 or an errno value, and checks the order, the alignment, the
 * writing thread and the stop after a failure.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "TMJDoubleBufferedWriter.h"

TEST(TMJDoubleBufferedWriter, WritesEveryBatchInOrderFromAlignedBuffers) {
    std::string written;
    std::thread::id writingThread;
    TMJDoubleBufferedWriter writer(1000, [&](const char* bytes, std::size_t length) {
        writingThread = std::this_thread::get_id();
        written.append(bytes, length);
        return 0;
    });
    std::string expected;
    const std::size_t lengths[] = {1000, 1, 999, 1000, 0, 500, 1000, 1000, 7};
    // Since 1000 is no multiple of 256, neighbouring full batches start with different values, and
    // swapped ones would show.
    char next = 0;
    for (std::size_t length : lengths) {
        char* buffer = writer.buffer();
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % TMJDoubleBufferedWriter::bufferAlignment, 0u);
        for (std::size_t i = 0; i < length; ++i) buffer[i] = next++;
        // Copied before submit(), which hands the buffer over to the writing thread.
        expected.append(buffer, length);
        ASSERT_TRUE(writer.submit(length));
    }
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(written, expected);
    EXPECT_NE(writingThread, std::this_thread::get_id());
    EXPECT_EQ(writer.failure(), 0);
}

TEST(TMJDoubleBufferedWriter, AFailedWriteStopsTheWritingAndIsReported) {
    int calls = 0;
    TMJDoubleBufferedWriter writer(64, [&](const char*, std::size_t) { return ++calls == 2 ? ENOSPC : 0; });
    bool accepted = true;
    // The write fails on another thread, so a later submit() may be the first to return false.
    for (int batch = 0; batch < 10 && accepted; ++batch) {
        std::memset(writer.buffer(), batch, 64);
        accepted = writer.submit(64);
    }
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(writer.failure(), ENOSPC);
    EXPECT_EQ(calls, 2);
}
