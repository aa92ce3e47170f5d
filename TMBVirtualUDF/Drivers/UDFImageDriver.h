#pragma once
// Reads the sectors of a disc image from a file (positioned reads, any thread) or from a pipe
// (forward only). Images are never opened for writing.
#include <cstdint>
#include <span>
#include <mutex>
#include <string>

#include "UDFDriver.h"

class UDFImageDriver : public UDFDriver {
public:
    static bool getDriverForImageFile(const std::string& imageFilePath, bool isWritingAllowed,
                                      TMBRef<UDFDriver>* driver, TMBErrorRef* error);
    // Takes over the pipe's reading end.
    static bool getDriverForImagePipe(int imagePipe, bool isWritingAllowed, TMBRef<UDFDriver>* driver,
                                      TMBErrorRef* error);
    ~UDFImageDriver() override;

    // Any count: the bytes are read in parts the system accepts, looping over short reads. A pipe
    // reads forward only: sectors behind its position fail.
    using UDFDriver::readFromSector;
    bool readFromSector(uint32_t sector, std::span<uint8_t> buffer, TMBErrorRef* error) override;
    void releaseDriver() override;

    // The file's whole sectors; 0 for a pipe.
    uint64_t mediumSectorCount() const override;
    bool isImgMedia() const override { return true; }
    std::string imgFilePath() const override { return imageFilePath_; }
    bool canRead() const { return readHandle_ >= 0; }

    std::string className() const override { return "UDFImageDriver"; }

private:
    UDFImageDriver() = default;
    // initWithImageFile:imagePipe:isWritingAllowed:error: (exactly one of path and pipe).
    bool initWithImageFile(const std::string* imageFilePath, const int* imagePipe, bool isWritingAllowed,
                           TMBErrorRef* error);
    bool readFile(std::span<uint8_t> bytes, uint64_t position);
    bool readPipe(std::span<uint8_t> bytes, uint64_t position);
    std::string imageName() const { return imageFilePath_.empty() ? std::string("(pipe)") : imageFilePath_; }

    int readHandle_ = -1;
    bool isPipe_ = false;
    std::string imageFilePath_;
    std::mutex pipeLock_;
    uint64_t pipePosition_ = 0;
};
