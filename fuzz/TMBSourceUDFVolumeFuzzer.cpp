// Fuzzes the UDF volume opener: the input is a list of patches to a small image written by the
// image writer (so that mutations reach the descriptors, entries and identifiers), each patch
// optionally renewing the tag of the sector it touched so that checks beyond the tag are reached.
// Opening must end in a volume or an error, never a crash, a hang or a programming-error failure;
// every file of an opened volume is read through its producer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "TMBShared.h"
#include "TMBSourceUDFVolume.h"
#include "TMBTransactionRootObject.h"
#include "UDFDescriptorTagFields.h"
#include "UDFFieldReader.h"
#include "UDFTag.h"
#include "UDFTestImages.h"

namespace {

// Reads sectors from bytes in memory.
class MemoryDriver : public UDFDriver {
public:
    explicit MemoryDriver(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool readFromSector(uint32_t sector, std::span<uint8_t> buffer, TMBErrorRef* error) override {
        const uint64_t start = uint64_t{sector} * sectorSize;
        if (start + buffer.size() > bytes_.size()) return TMBShared::returnError(error, "read beyond the image");
        std::ranges::copy(std::span(bytes_).subspan(start, buffer.size()), buffer.begin());
        return true;
    }
    void releaseDriver() override {}
    uint64_t mediumSectorCount() const override { return bytes_.size() / sectorSize; }

private:
    std::vector<uint8_t> bytes_;
};

const std::vector<uint8_t>& baseImage() {
    static const std::vector<uint8_t> image = [] {
        UDFTestImages::Directory root;
        UDFTestImages::Directory bdmv{"BDMV", {}, {{"index.bdmv", UDFTestImages::pattern(120, 1), {}}}};
        bdmv.directories.push_back({"STREAM", {}, {{"00000.m2ts", UDFTestImages::pattern(9000, 2), {4096, 4904}}}});
        root.directories.push_back(bdmv);
        root.directories.push_back({"CERTIFICATE", {}, {}});
        root.files.push_back({"caf\xC3\xA9 \xCE\xA9.txt", UDFTestImages::pattern(10, 3), {}});
        root.files.push_back({"empty", {}, {}});
        return UDFTestImages::makeImage(root, "FUZZ").bytes;
    }();
    return image;
}

// Applies patches: [flags u8][offset u24, in units of 4 bytes][length u8][bytes]. Flag bit 0 renews
// the tag of the patched sector with its own CRC length.
std::vector<uint8_t> patchedImage(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image = baseImage();
    size_t position = 0;
    while (position + 5 <= size) {
        const uint8_t flags = data[position];
        const size_t offset = ((size_t{data[position + 1]} << 16 | size_t{data[position + 2]} << 8 | data[position + 3]) * 4) %
                              image.size();
        const size_t length = std::min<size_t>({data[position + 4], size - position - 5, image.size() - offset});
        std::memcpy(image.data() + offset, data + position + 5, length);
        position += 5 + length;
        if (flags & 1) {
            const std::span<uint8_t> sector = std::span<uint8_t>(image).subspan(offset / 2048 * 2048, 2048);
            const uint16_t crcLength =
                std::min<uint16_t>(UDFFieldReader(sector).number(UDFDescriptorTagFields::descriptorCRCLength), 2048 - 16);
            setCRC(sector, crcLength);
        }
    }
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMBRef<UDFDriver> driver = TMBMake<MemoryDriver>(patchedImage(data, size));
    TMBRef<TMBTransactionRootObject> root = TMBTransactionRootObject::createRoot<TMBTransactionRootObject>();
    TMBErrorRef error;
    TMBRef<TMBSourceUDFVolume> volume = TMBSourceUDFVolume::sourceVolumeWithDriver(driver, root.get(), &error);
    if (!volume) {
        if (!error || error->localizedDescription().empty()) std::abort();
    } else {
        for (size_t i = 0; i < volume->countOfVolumeFiles(); ++i) {
            TMBRef<TMBSourceFile> file = volume->objectInVolumeFilesAtIndex(i);
            if (file->byteLength() > (1u << 24)) continue;
            TMBSourceVolume::allDataFromSourceFile(file.get());
        }
    }
    root->cancelTransaction();
    return 0;
}
