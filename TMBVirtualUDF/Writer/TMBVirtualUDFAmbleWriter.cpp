/*
 * Lays out the descriptors of a preamble or postamble in one zero-filled buffer. The two static
 * builders create a writer for their sector range, place each structure through sector(), which
 * maps absolute image sectors to buffer positions, and move the buffer out at the end. Both call
 * writeDirectoryArea, once for the metadata and once for its mirror. The descriptor writer encodes
 * the contents, while this code decides where they go.
 */
#include "TMBVirtualUDFAmbleWriter.h"

#include <algorithm>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBVirtualUDFDescriptorWriter.h"

namespace {
constexpr const char* writerClass = "TMBVirtualUDFAmbleWriter";
using Descriptors = TMBVirtualUDFDescriptorWriter;
constexpr uint32_t sectorSize = Descriptors::sectorSize;
}  // namespace

// The layout is held by reference and must outlive the writer. Sectors that nothing is written to
// stay zero.
TMBVirtualUDFAmbleWriter::TMBVirtualUDFAmbleWriter(const TMBVirtualUDFImageLayout& layout, uint32_t firstSector,
                                                   uint32_t sectorCount)
    : layout_(layout), firstSector_(firstSector), buffer_(std::size_t{sectorCount} * sectorSize, 0) {}

// Gives a view into the buffer for absolute image sectors: with firstSector_ 1000 and 2048-byte
// sectors, sector 1003 starts at byte 6144. The lower bound is tested first because the unsigned
// subtraction would wrap.
std::span<uint8_t> TMBVirtualUDFAmbleWriter::sector(uint32_t absoluteSector, uint32_t count) {
    if (absoluteSector < firstSector_)
        TMB_FAIL(writerClass, "sector", TMBFormat("Invalid buffer sector start %lu", absoluteSector));
    std::size_t offset = std::size_t{absoluteSector - firstSector_} * sectorSize;
    if (offset + std::size_t{count} * sectorSize > buffer_.size())
        TMB_FAIL(writerClass, "sector", TMBFormat("Invalid buffer sector end %lu", absoluteSector + count));
    return std::span<uint8_t>(buffer_.data() + offset, std::size_t{count} * sectorSize);
}

void TMBVirtualUDFAmbleWriter::copyBytes(uint32_t absoluteSector, const std::vector<uint8_t>& bytes,
                                         uint32_t sectorLimit) {
    if (bytes.size() > std::size_t{sectorLimit} * sectorSize)
        TMB_FAIL(writerClass, "copyBytes", "Directory entry overflowed");
    // No bytes would mean a request for zero sectors.
    if (bytes.empty()) return;
    // Rounded up to whole sectors, so 5000 bytes take 3 and the rest of the third stays zero.
    auto target = sector(absoluteSector, static_cast<uint32_t>((bytes.size() + sectorSize - 1) / sectorSize));
    std::copy(bytes.begin(), bytes.end(), target.begin());
}

// Writes the file set, the entries and the directory contents. Tag locations are blocks within the
// area, not image sectors, so the metadata and its mirror come out identical.
void TMBVirtualUDFAmbleWriter::writeDirectoryArea(uint32_t areaStart) {
    Descriptors::writeFileSetDescriptor(sector(areaStart), layout_);
    Descriptors::writeTerminatingDescriptor(sector(areaStart + 1), 1);
    for (const auto& node : layout_.nodes) {
        // The entry stands in the sector before node.sectorStart. With metadataStart 320 and
        // sectorStart 323 the block is 2; in a mirror area starting at 9000 the entry goes to 9002
        // and a directory's identifiers to 9003.
        uint32_t entryBlock = Descriptors::metadataBlock(layout_, node.sectorStart - 1);
        Descriptors::writeFileEntry(sector(areaStart + entryBlock), layout_, node);
        if (!node.isDirectory) continue;
        uint32_t dataBlock = entryBlock + 1;
        copyBytes(areaStart + dataBlock, Descriptors::directoryIdentifiers(layout_, node, dataBlock), node.sectorLength);
    }
}

std::vector<uint8_t> TMBVirtualUDFAmbleWriter::makeUDFPreamble(const TMBVirtualUDFImageLayout& layout,
                                                               uint32_t preambleSectors) {
    TMBVirtualUDFAmbleWriter writer(layout, 0, preambleSectors);
    // The volume recognition sequence starts at byte 32,768, which is sector 16 with 2048-byte
    // sectors.
    Descriptors::writeVolumeStructureDescriptor(writer.sector(16), ISOBEA01);
    Descriptors::writeVolumeStructureDescriptor(writer.sector(17), ISONSR03);
    Descriptors::writeVolumeStructureDescriptor(writer.sector(18), ISOTEA01);
    Descriptors::writeVolumeDescriptorSequence(writer.sector(Descriptors::mainSequenceSector, Descriptors::sequenceSectors),
                                               layout, Descriptors::mainSequenceSector);
    Descriptors::writeLogicalVolumeIntegrityDescriptor(writer.sector(Descriptors::integritySequenceSector), layout,
                                                       Descriptors::integritySequenceSector);
    Descriptors::writeTerminatingDescriptor(writer.sector(Descriptors::integritySequenceSector + 1),
                                            Descriptors::integritySequenceSector + 1);
    Descriptors::writeAnchorVolumeDescriptorPointer(writer.sector(Descriptors::anchorSector), layout,
                                                    Descriptors::anchorSector);
    Descriptors::writeMetadataFileEntry(writer.sector(layout.partitionStart), layout, false, layout.metadataStart);
    writer.writeDirectoryArea(layout.metadataStart);
    // The explicit move is needed because a member of a local object would otherwise be copied on
    // return.
    return std::move(writer.buffer_);
}

std::vector<uint8_t> TMBVirtualUDFAmbleWriter::makeUDFPostamble(const TMBVirtualUDFImageLayout& layout) {
    // Keeps the first anchor, at totalSectors - 257, inside the buffer and the subtractions below
    // from wrapping.
    if (layout.totalSectors < layout.mirrorEntrySector + 257)
        TMB_FAIL(writerClass, "makeUDFPostamble", "Invalid buffer sector end");
    TMBVirtualUDFAmbleWriter writer(layout, layout.mirrorEntrySector, layout.totalSectors - layout.mirrorEntrySector);
    Descriptors::writeMetadataFileEntry(writer.sector(layout.mirrorEntrySector), layout, true,
                                        layout.mirrorMetadataStart);
    writer.writeDirectoryArea(layout.mirrorMetadataStart);
    // The reserve sequence is encoded again rather than copied from the main one, because tags
    // record the sector they stand in.
    uint32_t reserve = layout.reserveSequenceStart();
    Descriptors::writeVolumeDescriptorSequence(writer.sector(reserve, Descriptors::sequenceSectors), layout, reserve);
    // Anchors stand in the last sector and 256 sectors before it: 19,743 and 19,999 for an image
    // of 20,000 sectors.
    Descriptors::writeAnchorVolumeDescriptorPointer(writer.sector(layout.totalSectors - 257), layout,
                                                    layout.totalSectors - 257);
    Descriptors::writeAnchorVolumeDescriptorPointer(writer.sector(layout.totalSectors - 1), layout,
                                                    layout.totalSectors - 1);
    return std::move(writer.buffer_);
}
