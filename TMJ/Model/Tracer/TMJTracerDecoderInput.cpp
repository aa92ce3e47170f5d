/*
 * Lets FFmpeg read a clip through a data producer. Opening wraps the static read and seek
 * callbacks in an I/O context, probes the first bytes for a format and analyses the streams, which
 * can then be looked up by PID. The callbacks share offset_ as the read position; the probe reads
 * at offset 0 without moving it, so the demuxer starts at the beginning.
 */
#include "TMJTracerDecoderInput.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace {
constexpr int ioError = AVERROR(EIO);
}  // namespace

TMJTracerDecoderInput::TMJTracerDecoderInput(TMBRef<TMBDataProducer> producer) : producer_(std::move(producer)) {}

TMJTracerDecoderInput::~TMJTracerDecoderInput() {
    // The format context still points at the I/O context, so it is closed first. With custom I/O,
    // closing it leaves io_ and its buffer to be freed here.
    if (format_) avformat_close_input(&format_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int TMJTracerDecoderInput::read(void* opaque, uint8_t* buffer, int length) {
    auto* input = static_cast<TMJTracerDecoderInput*>(opaque);
    const uint64_t total = input->producer_->dataByteLength();
    if (input->offset_ >= total) return AVERROR_EOF;
    // Near the end the read is shortened: with 1000 bytes left, a request for 6144 gives 1000. A
    // negative length counts as 0.
    const uint64_t count = std::min<uint64_t>(uint64_t(std::max(length, 0)), total - input->offset_);
    if (count == 0) return AVERROR_EOF;
    if (!input->producer_->produceDataInBuffer(buffer, count, input->offset_)) return ioError;
    input->offset_ += count;
    return int(count);
}

int64_t TMJTracerDecoderInput::seek(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<TMJTracerDecoderInput*>(opaque);
    const int64_t total = int64_t(input->producer_->dataByteLength());
    int64_t target;
    // FFmpeg may add AVSEEK_FORCE to whence, so it is masked off before the comparison.
    // AVSEEK_SIZE asks for the length and does not move the position.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return total;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = int64_t(input->offset_) + offset; break;
    case SEEK_END: target = total + offset; break;
    default: return ioError;
    }
    // The position just behind the last byte is allowed; the next read there reports the end of
    // the file.
    if (target < 0 || target > total) return ioError;
    input->offset_ = uint64_t(target);
    return target;
}

bool TMJTracerDecoderInput::open() {
    // The I/O buffer belongs to the I/O context (which may replace it), and carries FFmpeg's zeroed
    // padding behind the bytes it reads.
    auto* buffer = static_cast<uint8_t*>(av_mallocz(ioBufferByteLength + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!buffer) return false;
    io_ = avio_alloc_context(buffer, ioBufferByteLength, 0, this, &TMJTracerDecoderInput::read, nullptr, &TMJTracerDecoderInput::seek);
    if (!io_) {
        av_free(buffer);
        return false;
    }
    uint8_t probe[ioBufferByteLength + AVPROBE_PADDING_SIZE] = {};
    const uint64_t probeLength = std::min<uint64_t>(ioBufferByteLength, producer_->dataByteLength());
    if (probeLength == 0 || !producer_->produceDataInBuffer(probe, probeLength, 0)) return false;
    AVProbeData probeData{};
    probeData.filename = "";
    probeData.buf = probe;
    probeData.buf_size = int(probeLength);
    const AVInputFormat* format = av_probe_input_format(&probeData, 1);
    if (!format) return false;
    format_ = avformat_alloc_context();
    if (!format_) return false;
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_NONBLOCK;
    if (avformat_open_input(&format_, "", format, nullptr) < 0) return false;  // frees the context on failure
    return avformat_find_stream_info(format_, nullptr) >= 0;
}

AVStream* TMJTracerDecoderInput::streamWithPid(uint32_t pid, int mediaType) const {
    if (!format_) return nullptr;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        AVStream* stream = format_->streams[i];
        if (uint32_t(stream->id) == pid && stream->codecpar->codec_type == mediaType) return stream;
    }
    return nullptr;
}
