/*
 * Serves an image by mapping a byte offset to a sector, the sector to a volume node and the node
 * to a producer created on demand. One node index and its producer are kept between lookups, and
 * moving to another node releases the old producer first. Release is also when the digest of an
 * inner image, if the node's file held one, is carried over to this producer.
 */
#include "TMBVirtualUDFVolumeDataProducer.h"

#include <algorithm>

#include "TMBDigestDataProducer.h"
#include "TMBTransportPacketDataProducer.h"
#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFVolume.h"
#include "TMBVirtualUDFVolumeAmble.h"

// The sector count is widened to 64 bits before the multiplication, so the byte length is computed
// in 64 bits. The arrangement generation is captured once here and does not follow later changes
// of the volume.
TMBVirtualUDFVolumeDataProducer::TMBVirtualUDFVolumeDataProducer(TMBVirtualUDFVolume* volume,
                                                                 bool areTransportStreamsEncrypted)
    : TMBOwnerDataProducer(uint64_t{volume->totalSectors()} * TMBVirtualUDFNode::sectorSize, volume, 0, TMBValue(),
                           "TMBVirtualUDFVolumeDataProducer"),
      volume_(volume),
      arrangementGeneration_(volume->arrangementGeneration()),
      areTransportStreamsEncrypted_(areTransportStreamsEncrypted) {}

TMBRef<TMBVirtualUDFVolumeDataProducer> TMBVirtualUDFVolumeDataProducer::volumeDataProducer(
    TMBVirtualUDFVolume* volume, bool areTransportStreamsEncrypted) {
    return TMBRef<TMBVirtualUDFVolumeDataProducer>(new TMBVirtualUDFVolumeDataProducer(volume, areTransportStreamsEncrypted));
}

void TMBVirtualUDFVolumeDataProducer::setVolumeDigest(std::span<const uint8_t, volumeDigestLength> digest) {
    std::ranges::copy(digest, volumeDigest_.begin());
    hasVolumeDigest_ = true;
}

bool TMBVirtualUDFVolumeDataProducer::getVolumeDigest(std::span<uint8_t, volumeDigestLength> digest) const {
    if (!hasVolumeDigest_) return false;
    std::ranges::copy(volumeDigest_, digest.begin());
    return true;
}

// The digest of an inner volume image, once its file was read through: its segment producer's
// context is the file's producer, a digest producer over a volume producer.
void TMBVirtualUDFVolumeDataProducer::takeVolumeDigestOf(TMBDataProducer* producer) {
    // An owning wrapper is looked through by one level, because the context is read from the
    // producer inside it; any other producer is used as it stands.
    auto* owning = dynamic_cast<TMBOwningDataProducer*>(producer);
    TMBDataProducer* segmentProducer = owning ? owning->ownedDataProducer().get() : producer;
    if (!segmentProducer) return;
    auto digest = segmentProducer->context().object<TMBDigestDataProducer>();
    // Both must hold: the context is a digest producer, and what it owns is a volume producer.
    // Otherwise a digest stored earlier stays as it is.
    if (!digest || !dynamic_cast<TMBVirtualUDFVolumeDataProducer*>(digest->ownedDataProducer().get())) return;
    std::array<uint8_t, TMBDigestDataProducer::digestLength> sha1;
    if (digest->getVolumeDigest(sha1)) setVolumeDigest(sha1);
}

void TMBVirtualUDFVolumeDataProducer::releaseDataProducer() {
    if (nodeDataProducer_) {
        // The digest comes first because it is reached through the producer that the next call
        // releases.
        takeVolumeDigestOf(nodeDataProducer_.get());
        nodeDataProducer_->releaseDataProducer();
    }
    nodeDataProducer_.reset();
}

TMBRef<TMBDataProducer> TMBVirtualUDFVolumeDataProducer::producerForNodeAtIndex(std::size_t index) {
    TMBRef<TMBVirtualUDFNode> node = volume_->objectInVolumeNodesAtIndex(index);
    if (TMBVirtualUDFFileSegment* segment = node->asFileSegment()) {
        TMBRef<TMBDataProducer> producer = segment->sectorDataProducer();
        TMBRef<TMBVirtualUDFFile> file = segment->segmentedFile();
        // Only transport stream files get the packet producer around their sectors; it keeps the
        // byte length, so fragment bounds do not change.
        if (producer && file && file->isTransportStream())
            producer = TMBTransportPacketDataProducer::dataProducerWithDataByteLength(producer->dataByteLength(), producer,
                                                                                      areTransportStreamsEncrypted_);
        return producer;
    }
    if (auto* amble = dynamic_cast<TMBVirtualUDFVolumeAmble*>(node.get())) return amble->sectorDataProducer();
    return nullptr;
}

TMBRef<TMBDataProducer> TMBVirtualUDFVolumeDataProducer::fragmentContainingByteOffset(uint64_t byteOffset,
                                                                                      uint64_t* fragmentByteOffset,
                                                                                      uint64_t* fragmentByteLength) {
    constexpr uint64_t sectorSize = TMBVirtualUDFNode::sectorSize;
    const uint64_t sector = byteOffset / sectorSize;
    const std::size_t count = volume_->countOfVolumeNodes();
    if (count == 0) return nullptr;
    // The search starts at the last node used, so a sequential read moves on by few steps. An
    // index beyond the current node count restarts at 0.
    std::size_t i = nodeIndex_ < count ? nodeIndex_ : 0;
    auto nodeAt = [&](std::size_t index) { return volume_->objectInVolumeNodesAtIndex(index); };
    while (i < count && nodeAt(i)->sectorEnd() <= sector) ++i;
    if (i >= count) return nullptr;
    // Steps back after a backward seek or when the sector lies in a gap, passing over empty nodes,
    // until a node starts at or before the sector. With nodes at sectors 0-9 and 20-29, sector 15
    // first stops at the second node, then returns to the first.
    while (nodeAt(i)->sectorStart() > sector || nodeAt(i)->sectorLength() == 0) {
        if (i == 0) return nullptr;
        --i;
    }
    TMBRef<TMBVirtualUDFNode> node = nodeAt(i);
    if (sector < node->sectorEnd()) {
        // A null producer left by an earlier attempt is also retried here, even for the same node.
        if (i != nodeIndex_ || !nodeDataProducer_) {
            releaseDataProducer();
            nodeDataProducer_ = producerForNodeAtIndex(i);
            nodeIndex_ = i;
        }
        if (!nodeDataProducer_) return nullptr;
        *fragmentByteOffset = uint64_t{node->sectorStart()} * sectorSize;
        *fragmentByteLength = nodeDataProducer_->dataByteLength();
        return nodeDataProducer_;
    }
    // The sector lies in a gap, which runs to the next node that is not empty. In the example
    // above, sector 15 gives a fragment that starts at sector 10 and is 10 sectors long. The kept
    // node and its producer stay untouched.
    std::size_t next = i + 1;
    while (next < count && nodeAt(next)->sectorLength() == 0) ++next;
    if (next >= count) return nullptr;
    *fragmentByteOffset = uint64_t{node->sectorEnd()} * sectorSize;
    *fragmentByteLength = uint64_t{nodeAt(next)->sectorStart()} * sectorSize - *fragmentByteOffset;
    return TMBRef<TMBDataProducer>(this);
}
