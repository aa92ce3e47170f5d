/*
 * Serves one segment's bytes as a window onto the file's sector producer. sectorDataProducer
 * returns a producer that has this segment as its source and the file's producer as its context;
 * each read then comes back through produceDataInBuffer, which shifts the offset and forwards the
 * request.
 */
#include "TMBVirtualUDFFileSegment.h"

#include <algorithm>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBSourceDataProducer.h"
#include "TMBVirtualUDFFile.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFFileSegment)

TMBRef<TMBDataProducer> TMBVirtualUDFFileSegment::sectorDataProducer() {
    TMBRef<TMBVirtualUDFFile> file = segmentedFile();
    TMBRef<TMBDataProducer> fileProducer = file ? file->sectorDataProducer() : nullptr;
    if (!fileProducer) return nullptr;
    return TMBSourceDataProducer::dataProducerWithDataByteLength(uint64_t{sectorLength()} * sectorSize, this,
                                                                 TMBValue(fileProducer));
}

bool TMBVirtualUDFFileSegment::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset,
                                                   TMBDataProducer* dataProducer) {
    auto fileProducer = TMBCast<TMBDataProducer>(dataProducer ? dataProducer->context().objectValue() : nullptr);
    if (!fileProducer) TMB_FAIL(className(), "produceDataInBuffer", "Invalid data production source");
    // A segment starting at relative sector 10 adds 20480 bytes, so offset 100 here reads byte
    // 20580 of the file. The multiplication is widened first because 2097152 sectors already make
    // 4 GiB, which overflows 32 bits.
    return fileProducer->produceDataInBuffer(buffer, length, uint64_t{relativeSectorOffset()} * sectorSize + offset);
}

uint64_t TMBVirtualUDFFileSegment::dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) {
    return uint64_t{sectorLength()} * sectorSize;
}

std::string TMBVirtualUDFFileSegment::description() const {
    TMBRef<TMBVirtualUDFFile> file = segmentedFile();
    return TMBFormat("%@\nRelative Offset: %lu Segmented File: %@", baseDescription(), relativeSectorOffset(),
                     pointerText(file ? file->immutableSelf() : nullptr));
}
