#pragma once
// A decoded picture of the tracer: width × height pixels of 8-bit RGBA (alpha last), 4 × width bytes
// per row, owning its pixel memory.
#include <cstdint>
#include <memory>

class TMJTracerDemuxerImageRep {
public:
    TMJTracerDemuxerImageRep(uint32_t width, uint32_t height) : width_(width), height_(height), pixels_(new uint8_t[std::size_t(width) * height * 4]) {}

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t bytesPerRow() const { return width_ * 4; }
    const uint8_t* pixelData() const { return pixels_.get(); }
    uint8_t* mutablePixelData() { return pixels_.get(); }

private:
    uint32_t width_, height_;
    std::unique_ptr<uint8_t[]> pixels_;  // left uninitialised: the scaler writes every byte
};
