#pragma once
// The libburn track source of a burn: hands libburn the bytes of a data producer in order from byte 0,
// through libburn's fifo (a 16 MiB ring buffer filled by its own thread, so the drive never waits for
// the producer). Each range is checked before it is produced; the first failure is kept and ends the
// track, so the burn reports it.
#include <cstdint>
#include <mutex>

#include "TMBError.h"
#include "TMBRef.h"
#include "TMJDiscImageWriter.h"

class TMBDataProducer;
namespace burn {
struct burn_source;
}  // namespace burn

class TMJBurnSource {
public:
    static constexpr int fifoChunkBytes = 2048;
    static constexpr int fifoChunks = 8192;

    // The producer must outlive the source. `hooks` name an unreadable offset and check each range
    // before it is produced (the action name is not used).
    TMJBurnSource(TMBDataProducer& producer, TMJDiscImageWriter::Hooks hooks);
    ~TMJBurnSource();
    TMJBurnSource(const TMJBurnSource&) = delete;
    TMJBurnSource& operator=(const TMJBurnSource&) = delete;

    // The source for burn_track_set_source; null when libburn could not make its fifo.
    burn::burn_source* trackSource() const { return fifo_; }
    // The first failure to deliver bytes; null while all went well.
    TMBErrorRef failure() const;

private:
    static int readCallback(burn::burn_source* source, unsigned char* buffer, int size);
    static off_t sizeCallback(burn::burn_source* source);
    static int setSizeCallback(burn::burn_source* source, off_t size);
    static void freeDataCallback(burn::burn_source* source);
    static int cancelCallback(burn::burn_source* source);

    // Delivers the next bytes: `size` of them, fewer only at the end, 0 at the end, −1 on failure.
    int deliver(unsigned char* buffer, int size);
    void fail(TMBErrorRef error);

    TMBDataProducer& producer_;
    TMJDiscImageWriter::Hooks hooks_;
    uint64_t nextOffset_ = 0;
    burn::burn_source* input_ = nullptr;
    burn::burn_source* fifo_ = nullptr;
    mutable std::mutex failureMutex_;
    TMBErrorRef failure_;
};
