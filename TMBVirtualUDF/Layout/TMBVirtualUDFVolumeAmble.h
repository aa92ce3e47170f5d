#pragma once
// The UDF structures before (preamble) or after (postamble) the file data of a volume, with the
// geometry of their partition and directory areas; their bytes come from an amble data producer.
#include "TMBDataProducer.h"
#include "TMBDataProductionSourceProtocol.h"
#include "TMBVirtualUDFNode.h"



class TMBVirtualUDFVolumeAmble : public TMBVirtualUDFNode, public TMBDataProductionSourceProtocol {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFVolumeAmble, TMBVirtualUDFNode)
public:

    TMB_PROPERTY(uint32_t, partitionDataSectorStart, PartitionDataSectorStart)
    TMB_PROPERTY(uint32_t, directoryDataSectorStart, DirectoryDataSectorStart)
    TMB_PROPERTY(uint32_t, directoryDataSectorEnd, DirectoryDataSectorEnd)

    // A new amble producer, built at once for the current arrangement; none while the volume has a
    // disaster-level arrangement error.
    virtual TMBRef<TMBDataProducer> sectorDataProducer() = 0;

    // Copies from the asking amble producer's data (it must be made for this node and arrangement).
    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) override;
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override;

protected:
    TMBRef<TMBDataProducer> makeAmbleProducer(bool isPreamble);
};
