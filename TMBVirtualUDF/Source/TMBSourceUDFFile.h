#pragma once
// A file of a UDF source: its extents in allocation order and its lowest sector offset (relative to
// the volume's fileSectorBase). Its producer serves each byte range from the extent holding it.
#include <cstdint>
#include <string>
#include <vector>

#include "TMBDataProductionOwnerProtocol.h"
#include "TMBSourceFile.h"
#include "TMBSourceUDFExtent.h"

class TMBSourceUDFFile : public TMBSourceFile, public TMBDataProductionOwnerProtocol {
    TMB_TRANSACTION_CLASS(TMBSourceUDFFile, TMBSourceFile)
public:
    TMB_ARRAY_PROPERTY_READONLY(TMBSourceUDFExtent, fileExtents, FileExtents, TMBProperty::inverse("extentFile"))
    TMB_PROPERTY_READONLY(uint32_t, sectorOffset, SectorOffset)

    // fileWithVolume:fileName:sectorOffset:sectorLength:byteLength:fileExtents:. The extents must
    // keep the invariants (all but the last whole sectors, lengths adding up, at least one);
    // otherwise internal failure "Invalid source file extent". The volume must be a UDF volume.
    static TMBRef<TMBSourceUDFFile> fileWithVolume(TMBSourceVolume& volume, const std::string& fileName,
                                                   uint32_t sectorOffset, uint32_t sectorLength, uint64_t byteLength,
                                                   const std::vector<TMBRef<TMBSourceUDFExtent>>& fileExtents);

    TMBSourceUDFFile* asUDFFile() override { return this; }
    TMBRef<TMBDataProducer> dataProducer() override;
    // Orders by sector offset, then sector length; files of other kinds order after.
    int compareUsingSectorOffset(TMBSourceNode& other);

    TMBRef<TMBDataProducer> fragmentContainingByteOffset(uint64_t byteOffset, uint64_t* fragmentByteOffset,
                                                         uint64_t* fragmentByteLength,
                                                         TMBDataProducer* dataProducer) override;
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer*) override { return byteLength(); }
};
