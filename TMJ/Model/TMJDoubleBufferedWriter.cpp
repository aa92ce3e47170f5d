/*
 * Runs a sink on a second thread while the caller fills the other of two buffers. submit passes a
 * batch over through submittedIndex_ and submittedLength_, and the thread sets the length back to
 * 0 when the sink returns; one mutex and one condition variable serve both directions. Only one
 * thread may fill and submit, since current_ is read without the lock.
 */
#include "TMJDoubleBufferedWriter.h"

#include <cstdlib>
#include <new>

#include "TMBFailure.h"

void TMJDoubleBufferedWriter::AlignedFree::operator()(char* bytes) const { std::free(bytes); }

TMJDoubleBufferedWriter::Buffer TMJDoubleBufferedWriter::alignedBuffer(std::size_t length) {
    // aligned_alloc wants a multiple of the alignment: 5000 bytes become 8192.
    const std::size_t rounded = (length + bufferAlignment - 1) / bufferAlignment * bufferAlignment;
    auto* bytes = static_cast<char*>(std::aligned_alloc(bufferAlignment, rounded));
    if (!bytes) throw std::bad_alloc();
    return Buffer(bytes);
}

TMJDoubleBufferedWriter::TMJDoubleBufferedWriter(std::size_t bufferByteLength, Sink sink)
    : bufferByteLength_(bufferByteLength), sink_(std::move(sink)) {
    if (bufferByteLength_ == 0 || !sink_)
        TMB_FAIL("TMJDoubleBufferedWriter", "init", "A buffer length and a sink are required");
    buffers_[0] = alignedBuffer(bufferByteLength_);
    buffers_[1] = alignedBuffer(bufferByteLength_);
    // Started last, because the thread uses the sink, the buffers and the members declared before
    // it.
    thread_ = std::thread([this] { writeSubmittedBatches(); });
}

TMJDoubleBufferedWriter::~TMJDoubleBufferedWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TMJDoubleBufferedWriter::writeSubmittedBatches() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return submittedLength_ > 0 || stopping_; });
        if (stopping_) return;
        const char* bytes = buffers_[submittedIndex_].get();
        const std::size_t length = submittedLength_;
        // The lock is released during the write so that submit and failure are not held up by it.
        // The bytes stay untouched, as submit waits for the length to return to 0 before it
        // switches buffers again.
        lock.unlock();
        const int result = sink_(bytes, length);
        lock.lock();
        // Later failures do not replace the first one.
        if (result != 0 && failure_ == 0) failure_ = result;
        submittedLength_ = 0;
        changed_.notify_all();
    }
}

bool TMJDoubleBufferedWriter::submit(std::size_t length) {
    if (length > bufferByteLength_)
        TMB_FAIL("TMJDoubleBufferedWriter", "submit", "Submitted length beyond the buffer");
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return submittedLength_ == 0; });
    // Tested after the wait, so the result of the previous batch is already known.
    if (failure_ != 0) return false;
    if (length == 0) return true;
    submittedIndex_ = current_;
    submittedLength_ = length;
    current_ ^= 1;
    lock.unlock();
    changed_.notify_all();
    return true;
}

bool TMJDoubleBufferedWriter::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return submittedLength_ == 0; });
    return failure_ == 0;
}

int TMJDoubleBufferedWriter::failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}
