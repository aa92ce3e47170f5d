/*
 * Wraps a producer in a C-style libburn source and puts libburn's fifo in front of it. The fifo's
 * thread enters through readCallback, which finds the object through the data pointer and lets
 * deliver() advance nextOffset_. A failure is stored under a mutex, because the burning thread
 * asks for it while or after the fifo thread runs.
 */
#include "TMJBurnSource.h"

#include <libburn/libburn.h>

#include <algorithm>
#include <cstdlib>

#include "TMBDataProducer.h"
#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMJStrings.h"

// libburn declares its C interface in the namespace burn.
using namespace burn;

TMJBurnSource::TMJBurnSource(TMBDataProducer& producer, TMJDiscImageWriter::Hooks hooks)
    : producer_(producer), hooks_(std::move(hooks)) {
    // libburn frees a source with free(): it is allocated the C way.
    input_ = static_cast<burn_source*>(std::calloc(1, sizeof(burn_source)));
    // Without the input there is no fifo either, so trackSource() answers null and the burn stops
    // there.
    if (!input_) return;
    input_->refcount = 1;
    input_->version = 1;
    // With version 1 and a null read, libburn calls read_xt instead.
    input_->read = nullptr;
    input_->read_xt = readCallback;
    input_->get_size = sizeCallback;
    input_->set_size = setSizeCallback;
    input_->free_data = freeDataCallback;
    input_->cancel = cancelCallback;
    input_->data = this;
    // bit 0: the source delivers any number of bytes a call.
    fifo_ = burn_fifo_source_new(input_, fifoChunkBytes, fifoChunks, 1);
}

TMJBurnSource::~TMJBurnSource() {
    // The fifo holds its own reference to the input, so both are released: the fifo's first, then
    // the one from refcount = 1.
    if (fifo_) burn_source_free(fifo_);
    if (input_) burn_source_free(input_);
}

TMBErrorRef TMJBurnSource::failure() const {
    std::lock_guard<std::mutex> lock(failureMutex_);
    return failure_;
}

void TMJBurnSource::fail(TMBErrorRef error) {
    std::lock_guard<std::mutex> lock(failureMutex_);
    // A later error is dropped, so the reported one is the cause and not a consequence.
    if (!failure_) failure_ = std::move(error);
}

int TMJBurnSource::deliver(unsigned char* buffer, int size) {
    const uint64_t total = producer_.dataByteLength();
    if (size <= 0 || nextOffset_ >= total) return 0;
    // With 5000 bytes in total and nextOffset_ at 4096, a request for 2048 delivers 904, and the
    // next call answers 0.
    const uint64_t length = std::min<uint64_t>(static_cast<uint64_t>(size), total - nextOffset_);
    TMBErrorRef error;
    if (hooks_.checkBeforeReading && !hooks_.checkBeforeReading(nextOffset_, length, &error)) {
        fail(error ? error : TMBShared::appError(TMJStrings::table().format(TMJMessage::burnVolumeNotRead, TMBFormat("byte %qu", nextOffset_))));
        return -1;
    }
    if (!producer_.produceDataInBuffer(buffer, length, nextOffset_)) {
        const std::string place = hooks_.describeOffset ? hooks_.describeOffset(nextOffset_) : TMBFormat("byte %qu", nextOffset_);
        fail(TMBShared::appError(TMJStrings::table().format(TMJMessage::burnVolumeNotRead, place)));
        return -1;
    }
    nextOffset_ += length;
    return static_cast<int>(length);
}

int TMJBurnSource::readCallback(burn_source* source, unsigned char* buffer, int size) {
    return static_cast<TMJBurnSource*>(source->data)->deliver(buffer, size);
}

off_t TMJBurnSource::sizeCallback(burn_source* source) {
    return static_cast<off_t>(static_cast<TMJBurnSource*>(source->data)->producer_.dataByteLength());
}

// The track's size is the producer's; libburn pads or cuts by itself.
int TMJBurnSource::setSizeCallback(burn_source*, off_t) { return 1; }

// The object owns nothing that libburn would have to free.
void TMJBurnSource::freeDataCallback(burn_source*) {}

int TMJBurnSource::cancelCallback(burn_source*) { return 1; }
