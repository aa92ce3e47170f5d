#pragma once
// Base of the AACS promisers: the bytes of one AACS premaster file held in memory, with the file's type,
// its layer and the offset from which the AACS authority supplies the rest (digests, signatures, keys).
// Its class operations find the AACS directories and placement groups and make the placeholder files.
#include <cstdint>
#include <memory>
#include <string>

#include "TMBTransactionObject.h"
#include "TMBVirtualUDFPromiserProtocol.h"

class TMBVirtualUDFGroup;
class TMBVirtualUDFVolume;

class TMJPromiserAACS : public TMBTransactionObject, public TMBVirtualUDFPromiserProtocol {
    TMB_TRANSACTION_CLASS(TMJPromiserAACS, TMBTransactionObject)
public:
    static constexpr const char* aacsDirectoryPath = "/AACS";
    static constexpr const char* duplicateDirectoryPath = "/AACS/DUPLICATE";
    // Placement groups by index: "AACS.0" first, "AACS.2" right behind the layer break, "AACS.1" last.
    enum GroupIndex : uint32_t { groupFirst = 0, groupBehindLayerBreak = 1, groupLast = 2 };
    static constexpr uint32_t groupCount = 3;

    TMB_PROPERTY(std::string, fileType, FileType)
    TMB_PROPERTY(uint32_t, layerIndex, LayerIndex)
    TMB_PROPERTY(uint32_t, offset, Offset, TMBProperty::transient)
    TMB_DECLARE_PROPERTY(TMBValue, fileData, TMBProperty::transient)
    std::shared_ptr<const TMBValue::Bytes> fileData() const;

    // fileGroup:virtualVolume: the placement group of an index; none when the volume lacks it.
    static TMBRef<TMBVirtualUDFGroup> fileGroup(uint32_t groupIndex, const TMBVirtualUDFVolume& volume);
    static std::string groupPathForIndex(uint32_t groupIndex);
    // makeFilesWithPromisedByteLength:fileName:group:backupGroup:inVirtualVolume: a placeholder file of
    // the length in /AACS, put into its group, and its mirror in /AACS/DUPLICATE, put into the backup
    // group (inside the volume's open transaction). False with a text naming what is missing.
    static bool makeFilesWithPromisedByteLength(uint64_t byteLength, const std::string& fileName, uint32_t group,
                                                uint32_t backupGroup, TMBVirtualUDFVolume& volume, std::string* errorText);

    // Every producer of the file carries the file data as its context.
    bool hasDataProducerContext() const override { return true; }
    TMBValue dataProducerContext() override;
    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) override;
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override;

protected:
    // A promiser of class T in the volume's tree (inside its open transaction) holding the content.
    template <class T>
    static TMBRef<T> promiserInVolume(TMBVirtualUDFVolume& volume, const std::string& fileType, uint32_t layerIndex,
                                      TMBValue::Bytes data, uint32_t offset) {
        TMBRef<T> promiser = createWithRootObject<T>(rootOf(volume));
        promiser->setContent(fileType, layerIndex, std::move(data), offset);
        return promiser;
    }

private:
    static const TMBTransactionObject* rootOf(TMBVirtualUDFVolume& volume);
    void setContent(const std::string& fileType, uint32_t layerIndex, TMBValue::Bytes data, uint32_t offset);
};
