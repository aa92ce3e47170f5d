#pragma once
// Producer of a whole volume image for one arrangement: hands each request to the producer of the
// node that covers it (an amble, a file segment) or yields zeros for a gap; keeps the current node
// so that sequential reads find it without searching.
#include <array>
#include <span>
#include <cstdint>

#include "TMBOwnerDataProducer.h"

class TMBVirtualUDFVolume;

class TMBVirtualUDFVolumeDataProducer : public TMBOwnerDataProducer {
public:
    static TMBRef<TMBVirtualUDFVolumeDataProducer> volumeDataProducer(TMBVirtualUDFVolume* volume,
                                                                      bool areTransportStreamsEncrypted);

    uint64_t arrangementGeneration() const { return arrangementGeneration_; }
    bool areTransportStreamsEncrypted() const { return areTransportStreamsEncrypted_; }
    static constexpr std::size_t volumeDigestLength = 20;  // SHA-1
    void setVolumeDigest(std::span<const uint8_t, volumeDigestLength> digest);
    bool getVolumeDigest(std::span<uint8_t, volumeDigestLength> digest) const;

    // The fragment lookup of the owning volume (already checked for this producer and arrangement).
    TMBRef<TMBDataProducer> fragmentContainingByteOffset(uint64_t byteOffset, uint64_t* fragmentByteOffset,
                                                         uint64_t* fragmentByteLength);
    void releaseDataProducer() override;

    std::string className() const override { return "TMBVirtualUDFVolumeDataProducer"; }

private:
    TMBVirtualUDFVolumeDataProducer(TMBVirtualUDFVolume* volume, bool areTransportStreamsEncrypted);
    TMBRef<TMBDataProducer> producerForNodeAtIndex(std::size_t index);
    void takeVolumeDigestOf(TMBDataProducer* producer);

    TMBVirtualUDFVolume* volume_;
    std::size_t nodeIndex_ = 0;
    TMBRef<TMBDataProducer> nodeDataProducer_;
    uint64_t arrangementGeneration_;
    bool areTransportStreamsEncrypted_;
    std::array<uint8_t, volumeDigestLength> volumeDigest_{};
    bool hasVolumeDigest_ = false;
};
