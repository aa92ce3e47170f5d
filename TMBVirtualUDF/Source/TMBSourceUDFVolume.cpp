#include "TMBSourceUDFVolume.h"

#include <algorithm>

#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMBVirtualUDFStrings.h"
#include "UDFAnchorVolumeDescriptorPointerFields.h"
#include "UDFDescriptorTagFields.h"
#include "UDFFieldReader.h"
#include "UDFFileEntryFields.h"
#include "UDFFileIdentifierDescriptorFields.h"
#include "UDFFileSetDescriptorFields.h"
#include "UDFLogicalVolumeDescriptorFields.h"
#include "UDFPartitionDescriptorFields.h"
#include "UDFPrimaryVolumeDescriptorFields.h"
#include "UDFStandardIdentifiers.h"
#include "UDFStrings.h"
#include "UDFTag.h"
#include "UDFVirtualAllocationTableFields.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceUDFVolume)

namespace {
using Tag = UDFDescriptorTagFields;
using Anchor = UDFAnchorVolumeDescriptorPointerFields;
using Primary = UDFPrimaryVolumeDescriptorFields;
using Partition = UDFPartitionDescriptorFields;
using Logical = UDFLogicalVolumeDescriptorFields;
using FileSet = UDFFileSetDescriptorFields;
using FileIdentifier = UDFFileIdentifierDescriptorFields;
using AllocationExtent = UDFAllocationExtentDescriptorFields;
constexpr uint32_t sectorSize = UDFDriver::sectorSize;
constexpr uint32_t maximumSequenceSectors = 256;
constexpr uint32_t maximumAllocationExtents = 4096;

uint64_t sectorsForBytes(uint64_t bytes) { return (bytes + sectorSize - 1) / sectorSize; }

bool fail(TMBErrorRef* error, const std::string& text) { return TMBShared::returnError(error, text); }

template <class... Args>
std::string text(TMBVirtualUDFMessage::Key message, const Args&... arguments) {
    return TMBVirtualUDFStrings::table().format(message, arguments...);
}

// The identifier of an entity identifier field up to its first zero byte.
std::string entityIdentifier(UDFFieldReader& fields, UDFByteField entity) {
    const std::span<const uint8_t> identifier = fields.bytes(entity.at(UDFEntityIdentifierFields::identifier));
    const std::string text = stringFromFixedAscii(identifier);
    return text.substr(0, text.find('\0'));
}

// A d-string field read as OSTA compressed unicode; empty when it is not.
std::string dString(UDFFieldReader& fields, UDFByteField field) {
    const std::span<const uint8_t> bytes = fields.bytes(field);
    if (bytes.size() != field.length) return std::string();
    return getOSTACompactEncodingString(bytes).value_or("");
}

bool isUsableName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
}

// The state of one tree scan: the entries of the directories met so far (a second visit is a
// loop or a shared directory), the depth of the directory being read, and the files and extents
// made so far, which become volumeFiles and volumeExtents in one go once the tree is read.
struct TMBSourceUDFVolume::Scan {
    std::set<uint32_t> visitedDirectories;
    uint32_t depth = 0;
    std::vector<Placement<TMBSourceFile>> files;
    std::vector<Placement<TMBSourceUDFExtent>> extents;
};

TMBRef<UDFDriver> TMBSourceUDFVolume::driver() const { return primitiveValueForKey("driver").object<UDFDriver>(); }

TMBRef<TMBSourceUDFVolume> TMBSourceUDFVolume::sourceVolumeWithDriver(const TMBRef<UDFDriver>& driver,
                                                                     const TMBTransactionObject* rootObject,
                                                                     TMBErrorRef* error) {
    presetDefaultError(error);
    TMBRef<TMBSourceUDFVolume> volume = createWithRootObject<TMBSourceUDFVolume>(rootObject);
    if (!volume->initWithDriver(driver, error)) return nullptr;
    return volume;
}

void TMBSourceUDFVolume::releaseResources() {
    if (TMBRef<UDFDriver> reader = driver()) reader->releaseResources();
    TMBSourceVolume::releaseResources();
}

bool TMBSourceUDFVolume::validateDescriptorTag(std::span<const uint8_t> sector, uint16_t tagIdentifier,
                                               uint32_t sectorNumber, TMBErrorRef* error) {
    if (validateDescriptor(sector, tagIdentifier)) return true;
    return fail(error, text(TMBVirtualUDFMessage::invalidDescriptor, sectorNumber, tagIdentifier));
}

bool TMBSourceUDFVolume::readSector(uint32_t sector, std::vector<uint8_t>& buffer, TMBErrorRef* error) const {
    buffer.resize(sectorSize);
    return driver_->readFromSector(sector, buffer, error);
}

bool TMBSourceUDFVolume::initWithDriver(const TMBRef<UDFDriver>& driver, TMBErrorRef* error) {
    if (error) *error = TMBShared::appError(text(TMBVirtualUDFMessage::notUdfVolume));
    driver_ = driver;
    setPrimitiveValue(TMBValue(driver), "driver");

    std::vector<uint8_t> anchor;
    if (!readSector(anchorSector, anchor, error) ||
        !validateDescriptorTag(anchor, Tag::anchorVolumeDescriptorPointer, anchorSector, error))
        return false;
    UDFFieldReader anchorFields(anchor);
    const uint32_t mainLength = anchorFields.number(Anchor::mainSequenceLength);
    const uint32_t mainLocation = anchorFields.number(Anchor::mainSequenceLocation);
    const uint32_t reserveLength = anchorFields.number(Anchor::reserveSequenceLength);
    const uint32_t reserveLocation = anchorFields.number(Anchor::reserveSequenceLocation);

    std::vector<uint8_t> primary, partition, logical;
    TMBErrorRef sequenceError;
    if (!readVolumeDescriptorSequence(mainLocation, mainLength, primary, partition, logical, &sequenceError) &&
        !readVolumeDescriptorSequence(reserveLocation, reserveLength, primary, partition, logical, nullptr)) {
        if (error) *error = sequenceError;
        return false;
    }

    UDFFieldReader primaryFields(primary), partitionFields(partition), logicalFields(logical);
    setPrimitiveVolumeIdentifier(dString(primaryFields, Primary::volumeIdentifier));
    setPrimitiveVolumeSetIdentifier(dString(primaryFields, Primary::volumeSetIdentifier));
    const bool isUDF2 = entityIdentifier(partitionFields, Partition::partitionContents) == UDFNSR03;
    setPrimitiveIsVolumeUDF2(isUDF2);
    const uint32_t partitionStart = partitionFields.number(Partition::partitionStartingLocation);
    const uint32_t partitionLength = partitionFields.number(Partition::partitionLength);
    // The reserve sequence of a UDF 2 volume lies 256 sectors before its end; other writers put it
    // elsewhere, so the volume reaches at least to the end of its partition.
    const uint64_t partitionEnd = uint64_t{partitionStart} + partitionLength;
    const uint64_t sectors = std::max(isUDF2 ? uint64_t{reserveLocation} + anchorSector : partitionEnd + 1, partitionEnd);
    setPrimitiveVolumeSectorLength(static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX)));

    const uint32_t blockSize = logicalFields.number(Logical::logicalBlockSize);
    if (blockSize != sectorSize) return fail(error, text(TMBVirtualUDFMessage::unreadablePartitionKind, TMBFormat("logical block size %ld", blockSize)));
    partitionMap_ = UDFPartitionMap::mapFromLogicalVolumeDescriptor(logical, partitionStart, partitionLength);
    if (!partitionMap_) return fail(error, text(TMBVirtualUDFMessage::missingVolumeDescriptors));
    if (partitionMap_->hasVirtualPartition() && !readVirtualAllocationTable(*partitionMap_, error)) return false;

    const uint32_t fileSetBlock = logicalFields.number(Logical::fileSetDescriptorBlock);
    const uint16_t fileSetPartition = logicalFields.number(Logical::fileSetDescriptorPartition);
    const UDFPartitionMap::Reference* fileSetReference = partitionMap_->reference(fileSetPartition);
    if (!fileSetReference) return fail(error, text(TMBVirtualUDFMessage::missingFileSet));
    if (fileSetReference->kind == UDFPartitionMap::Kind::unsupported)
        return fail(error, text(TMBVirtualUDFMessage::unreadablePartitionKind, fileSetReference->identifier));
    if (fileSetReference->kind == UDFPartitionMap::Kind::metadata && !readMetadataFile(*partitionMap_, error)) return false;
    const uint32_t directoryBase = fileSetReference->kind == UDFPartitionMap::Kind::metadata
                                       ? partitionStart + partitionMap_->metadataRuns().front().block
                                       : partitionStart;

    std::optional<uint32_t> fileSetSector = partitionMap_->absoluteSector(fileSetPartition, fileSetBlock);
    std::vector<uint8_t> fileSet;
    if (!fileSetSector) return fail(error, text(TMBVirtualUDFMessage::missingFileSet));
    if (!readSector(*fileSetSector, fileSet, error)) return false;
    if (!validateDescriptor(fileSet, Tag::fileSetDescriptor)) return fail(error, text(TMBVirtualUDFMessage::missingFileSet));
    UDFFieldReader fileSetFields(fileSet);

    uint32_t rootSector = 0;
    TMBErrorRef readError;
    TMBRef<UDFFileEntry> rootEntry =
        readFileEntry(fileSetFields.number(FileSet::rootDirectoryPartition), fileSetFields.number(FileSet::rootDirectoryBlock),
                      &rootSector, &readError);
    if (readError) {
        if (error) *error = readError;
        return false;
    }
    if (!rootEntry || !rootEntry->isDirectory()) return fail(error, text(TMBVirtualUDFMessage::invalidRootEntry));

    setPrimitiveDirectorySectorBase(directoryBase);
    setPrimitiveFileSectorBase(partitionStart);

    Scan scan;
    scan.visitedDirectories.insert(rootSector);
    TMBRef<TMBSourceDirectory> root = directoryWithFileEntry(*rootEntry, rootSector, "", scan, error);
    if (!root) return false;
    setPrimitiveRootDirectory(root);
    buildPathForDirectory(*root);
    setPrimitiveVolumeFiles(inSectorOrder(scan.files));
    setPrimitiveVolumeExtents(inSectorOrder(scan.extents));
    return true;
}

bool TMBSourceUDFVolume::readVolumeDescriptorSequence(uint32_t location, uint32_t length, std::vector<uint8_t>& primary,
                                                      std::vector<uint8_t>& partition, std::vector<uint8_t>& logical,
                                                      TMBErrorRef* error) {
    std::vector<uint8_t> found[3];
    std::vector<uint8_t> sector;
    const uint32_t count = std::min(length / sectorSize, maximumSequenceSectors);
    for (uint32_t i = 0; i < count && uint64_t{location} + i <= UINT32_MAX; ++i) {
        if (!readSector(location + i, sector, error)) return false;
        if (!validateDescriptor(sector, 0)) return fail(error, text(TMBVirtualUDFMessage::notUdfVolume));
        const uint16_t tag = UDFFieldReader(sector).number(Tag::tagIdentifier);
        if (tag == 0 || tag == Tag::terminatingDescriptor) break;
        if (tag == Tag::primaryVolumeDescriptor) found[0] = sector;
        if (tag == Tag::partitionDescriptor) found[1] = sector;
        if (tag == Tag::logicalVolumeDescriptor) found[2] = sector;
    }
    if (found[0].empty() || found[1].empty() || found[2].empty()) return fail(error, text(TMBVirtualUDFMessage::missingVolumeDescriptors));
    primary = std::move(found[0]);
    partition = std::move(found[1]);
    logical = std::move(found[2]);
    return true;
}

bool TMBSourceUDFVolume::readMetadataFile(UDFPartitionMap& map, TMBErrorRef* error) {
    const UDFPartitionMap::Reference& reference = *map.reference(*map.metadataReference());
    // The mirror serves when the main metadata file is damaged.
    for (uint32_t location : {reference.metadataFileLocation, reference.metadataMirrorFileLocation}) {
        uint32_t sector = 0;
        TMBRef<UDFFileEntry> entry = readFileEntry(0, location, &sector, nullptr);
        if (!entry || (entry->fileType != UDFFileEntryFields::metadataFileType &&
                       entry->fileType != UDFFileEntryFields::metadataMirrorFileType))
            continue;
        std::vector<UDFAllocationDescriptor> descriptors;
        if (!collectAllocationDescriptors(*entry, "", descriptors, nullptr)) continue;
        std::vector<UDFPartitionMap::Run> runs;
        bool usable = !descriptors.empty();
        for (const UDFAllocationDescriptor& descriptor : descriptors) {
            const uint64_t sectors = sectorsForBytes(descriptor.fileLength);
            usable = usable && descriptor.extentType == UDFAllocationDescriptor::recorded &&
                     map.absoluteSector(0, descriptor.fileLocation, static_cast<uint32_t>(sectors)).has_value();
            runs.push_back({descriptor.fileLocation, static_cast<uint32_t>(sectors)});
        }
        if (!usable) continue;
        map.setMetadataRuns(std::move(runs));
        return true;
    }
    return fail(error, text(TMBVirtualUDFMessage::missingFileSet));
}

bool TMBSourceUDFVolume::readVirtualAllocationTable(UDFPartitionMap& map, TMBErrorRef* error) {
    using Table = UDFVirtualAllocationTableFields;
    const std::string failure = text(TMBVirtualUDFMessage::unreadablePartitionKind, "virtual partition without a readable allocation table");
    const uint64_t mediumEnd = driver_->mediumSectorCount() ? driver_->mediumSectorCount()
                                                           : uint64_t{map.partitionStart()} + map.partitionLength();
    const uint64_t lowest = std::max<uint64_t>({map.partitionStart(), mediumEnd > maximumTrailingEmptySectors
                                                                          ? mediumEnd - maximumTrailingEmptySectors
                                                                          : 0});
    // Read backwards in runs of sectors until the first one that holds anything.
    constexpr uint32_t run = 64;
    std::vector<uint8_t> sectors(std::size_t{run} * sectorSize);
    for (uint64_t end = std::min<uint64_t>(mediumEnd, UINT32_MAX); end > lowest;) {
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(run, end - lowest));
        const uint32_t first = static_cast<uint32_t>(end - count);
        if (!driver_->readFromSector(first, std::span(sectors).first(std::size_t{count} * sectorSize), error)) return false;
        for (uint32_t i = count; i-- > 0;) {
            const std::span<const uint8_t> sector(sectors.data() + std::size_t{i} * sectorSize, sectorSize);
            if (std::all_of(sector.begin(), sector.end(), [](uint8_t byte) { return byte == 0; })) continue;
            TMBRef<UDFFileEntry> entry = UDFFileEntry::fileEntryFromData(sector, 0);
            std::vector<uint8_t> data;
            std::vector<DataRun> runs;
            if (!entry || entry->fileType != UDFFileEntryFields::virtualAllocationTableType ||
                !readEntryData(*entry, first + i, "", data, runs, nullptr) || data.size() < Table::minimumHeaderLength)
                return fail(error, failure);
            const std::size_t tableStart = UDFFieldReader(data).number(Table::lengthOfHeader);
            if (tableStart < Table::minimumHeaderLength || tableStart > data.size()) return fail(error, failure);
            std::vector<uint32_t> table;
            TMBByteReader entries(std::span<const uint8_t>(data).subspan(tableStart));
            while (entries.remaining() >= Table::entryLength) table.push_back(entries.u32le());
            map.setVirtualTable(std::move(table));
            return true;
        }
        end = first;
    }
    return fail(error, failure);
}

TMBRef<UDFFileEntry> TMBSourceUDFVolume::readFileEntry(uint16_t partition, uint32_t block, uint32_t* absoluteSector,
                                                       TMBErrorRef* readError) const {
    std::optional<uint32_t> sector = partitionMap_->absoluteSector(partition, block);
    if (!sector) return nullptr;
    std::vector<uint8_t> data(sectorSize);
    if (!driver_->readFromSector(*sector, data, readError)) return nullptr;
    *absoluteSector = *sector;
    return UDFFileEntry::fileEntryFromData(data, partition);
}

bool TMBSourceUDFVolume::collectAllocationDescriptors(const UDFFileEntry& entry, const std::string& name,
                                                      std::vector<UDFAllocationDescriptor>& descriptors,
                                                      TMBErrorRef* error) {
    if (entry.allocationType != UDFFileEntry::shortDescriptors && entry.allocationType != UDFFileEntry::longDescriptors)
        return fail(error, text(TMBVirtualUDFMessage::unreadableFileData, name, "extended allocation descriptors"));
    std::vector<UDFAllocationDescriptor> pending = entry.allocationDescriptors;
    std::vector<uint8_t> sector;
    for (uint32_t extents = 0;; ++extents) {
        const bool continues = !pending.empty() && pending.back().extentType == UDFAllocationDescriptor::continuation;
        const UDFAllocationDescriptor next = continues ? pending.back() : UDFAllocationDescriptor{};
        if (continues) pending.pop_back();
        descriptors.insert(descriptors.end(), pending.begin(), pending.end());
        if (!continues) return true;
        if (extents == maximumAllocationExtents) return fail(error, text(TMBVirtualUDFMessage::unreadableFileData, name, "too many allocation extents"));
        // An allocation extent descriptor: tag, previous location, L_AD, then descriptors.
        std::optional<uint32_t> location = partitionMap_->absoluteSector(next.filePartition, next.fileLocation);
        if (!location) return fail(error, text(TMBVirtualUDFMessage::unknownPartition, name, next.filePartition));
        if (!readSector(*location, sector, error)) return false;
        if (!validateDescriptorTag(sector, Tag::allocationExtentDescriptor, *location, error)) return false;
        const uint32_t areaLength = UDFFieldReader(sector).number(AllocationExtent::lengthOfAllocationDescriptors);
        const std::size_t usable =
            std::min<std::size_t>({areaLength, sector.size() - AllocationExtent::headerLength, next.fileLength});
        pending = UDFFileEntry::allocationDescriptorsFromArea(
            std::span<const uint8_t>(sector).subspan(AllocationExtent::headerLength, usable), entry.allocationType,
            next.filePartition);
    }
}

bool TMBSourceUDFVolume::readEntryData(const UDFFileEntry& entry, uint32_t entrySector, const std::string& name,
                                       std::vector<uint8_t>& data, std::vector<DataRun>& runs, TMBErrorRef* error) {
    if (entry.allocationType == UDFFileEntry::embedded) {
        data = entry.embeddedData;
        runs.push_back({0, entrySector});
    } else {
        std::vector<UDFAllocationDescriptor> descriptors;
        if (!collectAllocationDescriptors(entry, name, descriptors, error)) return false;
        for (const UDFAllocationDescriptor& descriptor : descriptors) {
            const uint64_t sectors = sectorsForBytes(descriptor.fileLength);
            if (descriptor.extentType != UDFAllocationDescriptor::recorded ||
                data.size() + sectors * sectorSize > maximumDirectoryLength)
                return fail(error, text(TMBVirtualUDFMessage::folderUnreadable, name));
            std::optional<uint32_t> first =
                partitionMap_->absoluteSector(descriptor.filePartition, descriptor.fileLocation, static_cast<uint32_t>(sectors));
            if (!first) return fail(error, text(TMBVirtualUDFMessage::folderUnreadable, name));
            const std::size_t start = data.size();
            runs.push_back({start, *first});
            data.resize(start + sectors * sectorSize);
            if (!driver_->readFromSector(*first, std::span(data).subspan(start, sectors * sectorSize), error)) return false;
            data.resize(start + descriptor.fileLength);
        }
    }
    if (entry.informationLength < data.size()) data.resize(entry.informationLength);
    return true;
}

bool TMBSourceUDFVolume::readIdentifiers(std::span<const uint8_t> data, const std::vector<DataRun>& runs,
                                         std::vector<Identifier>& identifiers, TMBErrorRef* error) {
    // The sector an identifier starts in, for messages.
    auto sectorOf = [&runs](std::size_t offset) {
        const DataRun* holder = &runs.front();
        for (const DataRun& run : runs)
            if (run.dataOffset <= offset) holder = &run;
        return holder->sector + static_cast<uint32_t>((offset - holder->dataOffset) / sectorSize);
    };
    std::vector<uint8_t> field;
    std::size_t offset = 0;
    while (offset < data.size()) {
        const std::span<const uint8_t> identifier = data.subspan(offset);
        const uint16_t tag = Tag::fileIdentifierDescriptor;
        if (identifier.size() < FileIdentifier::headerLength || !validateDescriptor(identifier, tag))
            return fail(error, text(TMBVirtualUDFMessage::invalidDescriptor, sectorOf(offset), tag));
        UDFFieldReader fields(identifier);
        const uint8_t characteristics = fields.number(FileIdentifier::fileCharacteristics);
        const uint8_t nameLength = fields.number(FileIdentifier::lengthOfFileIdentifier);
        const uint16_t useLength = fields.number(FileIdentifier::lengthOfImplementationUse);
        const std::size_t length = FileIdentifier::headerLength + useLength + nameLength;
        if (length > identifier.size()) return fail(error, text(TMBVirtualUDFMessage::invalidDescriptor, sectorOf(offset), tag));
        offset += std::min(identifier.size(), FileIdentifier::paddedLength(useLength, nameLength));
        if (characteristics & (FileIdentifier::parentCharacteristic | FileIdentifier::deletedCharacteristic)) continue;

        const std::span<const uint8_t> nameBytes = identifier.subspan(FileIdentifier::headerLength + useLength, nameLength);
        const uint8_t compression = nameLength > 0 ? nameBytes[0] : 0;
        if (compression != 8 && compression != 16) return fail(error, text(TMBVirtualUDFMessage::unknownNameCompression, compression));
        // The name read as a d-string whose last byte holds its length.
        field.assign(nameBytes.begin(), nameBytes.end());
        field.push_back(nameLength);
        std::string name = getOSTACompactEncodingString(field).value_or("");
        if (!isUsableName(name)) return fail(error, text(TMBVirtualUDFMessage::nameWithSlash, name));
        identifiers.push_back({std::move(name), characteristics, fields.number(FileIdentifier::ICBPartition),
                               fields.number(FileIdentifier::ICBBlock)});
    }
    return true;
}

TMBRef<UDFFileEntry> TMBSourceUDFVolume::readChildEntry(const std::vector<Identifier>& identifiers, std::size_t index,
                                                        EntryWindow& window, uint32_t* absoluteSector,
                                                        TMBErrorRef* readError) const {
    const Identifier& child = identifiers[index];
    std::optional<uint32_t> sector = partitionMap_->absoluteSector(child.partition, child.block);
    if (!sector) return nullptr;
    if (*sector < window.first || *sector - window.first >= window.count) {
        // The entries of the following children that lie close behind in ascending order come in
        // with the same read; when that read fails, the entry is read alone for the driver's error.
        uint32_t last = *sector;
        for (std::size_t next = index + 1; next < identifiers.size(); ++next) {
            std::optional<uint32_t> following =
                partitionMap_->absoluteSector(identifiers[next].partition, identifiers[next].block);
            if (!following || *following <= last || *following - *sector >= maximumEntryRun) break;
            last = *following;
        }
        if (!window.bytes) window.bytes = std::make_unique_for_overwrite<uint8_t[]>(std::size_t{maximumEntryRun} * sectorSize);
        window.first = *sector;
        window.count = last - *sector + 1;
        const std::span<uint8_t> windowBytes(window.bytes.get(), std::size_t{maximumEntryRun} * sectorSize);
        if (window.count == 1 ||
            !driver_->readFromSector(window.first, windowBytes.first(std::size_t{window.count} * sectorSize), nullptr)) {
            window.count = 0;
            if (!driver_->readFromSector(*sector, windowBytes.first(sectorSize), readError)) return nullptr;
            window.count = 1;
        }
    }
    *absoluteSector = *sector;
    const std::size_t start = std::size_t{*sector - window.first} * sectorSize;
    return UDFFileEntry::fileEntryFromData(std::span<const uint8_t>(window.bytes.get() + start, sectorSize), child.partition);
}

TMBRef<TMBSourceDirectory> TMBSourceUDFVolume::directoryWithFileEntry(const UDFFileEntry& entry, uint32_t entrySector,
                                                                      const std::string& directoryName, Scan& scan,
                                                                      TMBErrorRef* error) {
    if (scan.depth > maximumDirectoryDepth) {
        fail(error, text(TMBVirtualUDFMessage::folderTooDeep, directoryName, maximumDirectoryDepth));
        return nullptr;
    }
    std::vector<uint8_t> data;
    std::vector<DataRun> runs;
    if (!readEntryData(entry, entrySector, directoryName, data, runs, error)) return nullptr;
    // The children before a damaged identifier are read first, so that their errors come first.
    std::vector<Identifier> identifiers;
    TMBErrorRef identifierError;
    const bool identifiersRead = readIdentifiers(data, runs, identifiers, &identifierError);

    std::vector<TMBRef<TMBSourceNode>> children;
    children.reserve(identifiers.size());
    EntryWindow window;
    uint32_t runningOffset = 0;
    for (std::size_t index = 0; index < identifiers.size(); ++index) {
        const Identifier& identifier = identifiers[index];
        uint32_t childSector = 0;
        TMBErrorRef readError;
        TMBRef<UDFFileEntry> childEntry = readChildEntry(identifiers, index, window, &childSector, &readError);
        if (!childEntry) {
            if (readError && error) *error = readError;
            else fail(error, text(TMBVirtualUDFMessage::invalidOrLoopingEntry, identifier.name));
            return nullptr;
        }
        TMBRef<TMBSourceNode> child;
        if (identifier.characteristics & FileIdentifier::directoryCharacteristic) {
            if (!scan.visitedDirectories.insert(childSector).second) {
                fail(error, text(TMBVirtualUDFMessage::invalidOrLoopingEntry, identifier.name));
                return nullptr;
            }
            ++scan.depth;
            child = directoryWithFileEntry(*childEntry, childSector, identifier.name, scan, error);
            --scan.depth;
        } else {
            child = fileWithFileEntry(*childEntry, identifier.name, runningOffset, scan, error);
        }
        if (!child) return nullptr;
        children.push_back(child);
    }
    if (!identifiersRead) {
        if (error) *error = identifierError;
        return nullptr;
    }
    TMBRef<TMBSourceDirectory> directory = TMBSourceDirectory::directoryWithVolume(*this, directoryName, children);
    if (!directory) fail(error, text(TMBVirtualUDFMessage::folderUnreadable, directoryName));
    return directory;
}

TMBRef<TMBSourceUDFFile> TMBSourceUDFVolume::fileWithFileEntry(const UDFFileEntry& entry, const std::string& fileName,
                                                               uint32_t& runningOffset, Scan& scan, TMBErrorRef* error) {
    std::vector<UDFAllocationDescriptor> descriptors;
    if (entry.allocationType == UDFFileEntry::embedded) {
        if (entry.informationLength > 0) {
            fail(error, text(TMBVirtualUDFMessage::unreadableFileData, fileName, "data inside its entry"));
            return nullptr;
        }
    } else if (!collectAllocationDescriptors(entry, fileName, descriptors, error)) {
        return nullptr;
    }
    std::vector<TMBRef<TMBSourceUDFExtent>> extents;
    uint64_t sectorSum = 0, byteSum = 0;
    std::optional<uint32_t> fileOffset;
    for (const UDFAllocationDescriptor& descriptor : descriptors) {
        if (descriptor.extentType != UDFAllocationDescriptor::recorded) {
            fail(error, text(TMBVirtualUDFMessage::unreadableFileData, fileName, "unrecorded extents"));
            return nullptr;
        }
        const UDFPartitionMap::Reference* reference = partitionMap_->reference(descriptor.filePartition);
        if (!reference) {
            fail(error, text(TMBVirtualUDFMessage::unknownPartition, fileName, descriptor.filePartition));
            return nullptr;
        }
        const uint64_t sectors = sectorsForBytes(descriptor.fileLength);
        uint32_t sectorOffset = descriptor.fileLocation;
        if (reference->kind == UDFPartitionMap::Kind::metadata) {
            std::optional<uint32_t> absolute = partitionMap_->absoluteSector(descriptor.filePartition, descriptor.fileLocation,
                                                                             static_cast<uint32_t>(sectors));
            if (!absolute) {
                fail(error, text(TMBVirtualUDFMessage::fileBeyondVolumeEnd, fileName));
                return nullptr;
            }
            sectorOffset = *absolute - partitionMap_->partitionStart();
        } else if (reference->kind == UDFPartitionMap::Kind::unsupported) {
            fail(error, text(TMBVirtualUDFMessage::unreadablePartitionKind, reference->identifier));
            return nullptr;
        }
        fileOffset = fileOffset ? std::min(*fileOffset, sectorOffset) : sectorOffset;
        if (!createExtentForFile(fileName, sectorOffset, sectors, descriptor.fileLength, extents, scan, error)) return nullptr;
        sectorSum += sectors;
        byteSum += descriptor.fileLength;
    }
    for (std::size_t i = 0; i + 1 < extents.size(); ++i) {
        if (extents[i]->byteLength() != uint64_t{extents[i]->sectorLength()} * sectorSize) {
            fail(error, text(TMBVirtualUDFMessage::unalignedDataExtent, fileName));
            return nullptr;
        }
    }
    if (sectorSum > UINT32_MAX) {
        fail(error, text(TMBVirtualUDFMessage::extentTooLong, fileName));
        return nullptr;
    }
    if (extents.empty()) {
        if (!createExtentForFile(fileName, runningOffset, 0, 0, extents, scan, error)) return nullptr;
        fileOffset = runningOffset;
    }
    TMBRef<TMBSourceUDFFile> file = TMBSourceUDFFile::fileWithVolume(*this, fileName, *fileOffset,
                                                                     static_cast<uint32_t>(sectorSum), byteSum, extents);
    if (!file) {
        fail(error, text(TMBVirtualUDFMessage::fileNotCreated, fileName));
        return nullptr;
    }
    scan.files.push_back({*fileOffset, static_cast<uint32_t>(sectorSum), file});
    runningOffset = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{*fileOffset} + sectorSum, UINT32_MAX));
    return file;
}

bool TMBSourceUDFVolume::validateExtentForFile(const std::string& fileName, uint32_t sectorOffset, uint64_t sectorLength64,
                                               TMBErrorRef* error) const {
    if (sectorLength64 > UINT32_MAX) return fail(error, text(TMBVirtualUDFMessage::extentTooLong, fileName));
    if (uint64_t{fileSectorBase()} + sectorOffset + sectorLength64 > volumeSectorLength())
        return fail(error, text(TMBVirtualUDFMessage::fileBeyondVolumeEnd, fileName));
    return true;
}

bool TMBSourceUDFVolume::createExtentForFile(const std::string& fileName, uint32_t sectorOffset, uint64_t sectorLength64,
                                             uint64_t byteLength, std::vector<TMBRef<TMBSourceUDFExtent>>& extents,
                                             Scan& scan, TMBErrorRef* error) {
    if (!validateExtentForFile(fileName, sectorOffset, sectorLength64, error)) return false;
    TMBRef<TMBSourceUDFExtent> extent =
        TMBSourceUDFExtent::extentWithVolume(*this, sectorOffset, static_cast<uint32_t>(sectorLength64), byteLength);
    if (!extent) return fail(error, text(TMBVirtualUDFMessage::extentNotCreated, fileName));
    extents.push_back(extent);
    scan.extents.push_back({sectorOffset, static_cast<uint32_t>(sectorLength64), extent});
    return true;
}

template <class T>
std::vector<TMBRef<T>> TMBSourceUDFVolume::inSectorOrder(const std::vector<Placement<T>>& placements) {
    // Smaller sector offset first, then smaller sector length; the scan order among equals.
    auto ordersBefore = [&placements](std::size_t a, std::size_t b) {
        const Placement<T>& first = placements[a];
        const Placement<T>& second = placements[b];
        return first.sectorOffset != second.sectorOffset ? first.sectorOffset < second.sectorOffset
                                                         : first.sectorLength < second.sectorLength;
    };
    std::vector<std::size_t> order(placements.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!std::is_sorted(order.begin(), order.end(), ordersBefore)) std::stable_sort(order.begin(), order.end(), ordersBefore);
    std::vector<TMBRef<T>> objects;
    objects.reserve(placements.size());
    for (std::size_t index : order) objects.push_back(placements[index].object);
    return objects;
}
