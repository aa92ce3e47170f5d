#pragma once
// Writes batches of bytes on a second thread while the caller fills the next batch: two page-aligned
// buffers take turns, so producing the data and writing it overlap.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TMJDoubleBufferedWriter {
public:
    static constexpr std::size_t bufferAlignment = 4096;
    // Writes all of the bytes; answers 0 or the errno value of the failure.
    using Sink = std::function<int(const char* bytes, std::size_t length)>;

    TMJDoubleBufferedWriter(std::size_t bufferByteLength, Sink sink);
    // Waits for the write in progress; a batch submitted but not yet started is dropped unless
    // finish() was called.
    ~TMJDoubleBufferedWriter();
    TMJDoubleBufferedWriter(const TMJDoubleBufferedWriter&) = delete;
    TMJDoubleBufferedWriter& operator=(const TMJDoubleBufferedWriter&) = delete;

    std::size_t bufferByteLength() const { return bufferByteLength_; }
    // The buffer to fill now: bufferByteLength() bytes, aligned to bufferAlignment.
    char* buffer() { return buffers_[current_].get(); }
    // Hands the first `length` bytes of buffer() to the writing thread and switches to the other
    // buffer, once that one is written. False when a write failed (failure() says why); nothing more
    // is written then.
    bool submit(std::size_t length);
    // Waits until every submitted batch is written. False when a write failed.
    bool finish();
    // The errno value of the first failed write, 0 when none failed.
    int failure();

private:
    struct AlignedFree {
        void operator()(char* bytes) const;
    };
    using Buffer = std::unique_ptr<char[], AlignedFree>;
    static Buffer alignedBuffer(std::size_t length);
    void writeSubmittedBatches();

    std::size_t bufferByteLength_;
    Sink sink_;
    Buffer buffers_[2];
    int current_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    int submittedIndex_ = 0;
    std::size_t submittedLength_ = 0;  // 0: nothing waiting for the thread
    bool stopping_ = false;
    int failure_ = 0;
    std::thread thread_;
};
