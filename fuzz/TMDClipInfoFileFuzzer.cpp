// Fuzzes the clip information reader: any bytes either give a clip information file or none with a
// reason, never a crash or a programming-error failure; every entry point of a map that was read
// can be looked up; a file that was read writes a file that reads back and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "TMDClipInfoFile.h"
#include "TMDFuzzSupport.h"

namespace {

void lookUpEveryEntryPoint(const TMDClipInfoFile& clipInfo) {
    for (std::size_t m = 0, maps = clipInfo.countOfEntryPointMaps(); m < maps; ++m) {
        TMBRef<TMDEntryPointMap> map = clipInfo.objectInEntryPointMapsAtIndex(m);
        std::size_t fineTotal = 0;
        for (std::size_t coarse = 0; coarse < map->coarseEntryCount(); ++coarse) {
            const std::size_t fineCount = map->fineEntryCountForCoarseIndex(coarse);
            fineTotal += fineCount;
            for (std::size_t fine = 0; fine < fineCount; ++fine) {
                uint64_t pts = 0;
                uint32_t packetNumber = 0;
                map->getEntryPoint(coarse, fine, &pts, &packetNumber);
                check(pts < (uint64_t(1) << 33));
            }
        }
        check(fineTotal <= map->fineEntryCount());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMDFuzzRoot* root = beginFuzzInput();
    TMBErrorRef error;
    TMBRef<TMDClipInfoFile> clipInfo =
        TMDClipInfoFile::clipInfoFileWithFileNumber(1, std::span<const uint8_t>(data, size), root, &error);
    check(clipInfo || (error && !error->localizedDescription().empty()));
    if (clipInfo) {
        lookUpEveryEntryPoint(*clipInfo);
        if (auto written = clipInfo->asFileData()) {
            TMBRef<TMDClipInfoFile> reread = TMDClipInfoFile::clipInfoFileWithFileNumber(1, *written, root);
            check(reread != nullptr);
            auto again = reread->asFileData();
            check(again && *again == *written);
        }
    }
    root->cancelTransaction();
    return 0;
}
