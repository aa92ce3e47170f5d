#pragma once
// FFmpeg's view of a clip's stream file read through its data producer (custom I/O, so a clip inside
// a disc image is read in place): probing, opening and stream analysis, which give the codec
// parameters of the clip's elementary streams by PID.
#include <cstdint>

#include "TMBDataProducer.h"
#include "TMBRef.h"

struct AVFormatContext;
struct AVIOContext;
struct AVStream;

class TMJTracerDecoderInput {
public:
    static constexpr int ioBufferByteLength = 6144;  // 32 source packets

    explicit TMJTracerDecoderInput(TMBRef<TMBDataProducer> producer);
    ~TMJTracerDecoderInput();
    TMJTracerDecoderInput(const TMJTracerDecoderInput&) = delete;
    TMJTracerDecoderInput& operator=(const TMJTracerDecoderInput&) = delete;

    // Probes, opens and analyses the stream; false when any of it fails.
    bool open();
    // The first stream with the PID and media type (an AVMediaType), or null.
    AVStream* streamWithPid(uint32_t pid, int mediaType) const;

private:
    static int read(void* opaque, uint8_t* buffer, int length);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    TMBRef<TMBDataProducer> producer_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    uint64_t offset_ = 0;
};
