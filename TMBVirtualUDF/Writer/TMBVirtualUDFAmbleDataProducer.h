#pragma once
// Producer of one amble of an arranged volume: builds all UDF structures of the preamble or the
// postamble in memory when made, then serves them by copying.
#include <cstdint>
#include <vector>

#include "TMBSourceDataProducer.h"
#include "TMBVirtualUDFImageLayout.h"

class TMBVirtualUDFVolume;
class TMBVirtualUDFVolumeAmble;
class TMBVirtualUDFDirectory;

class TMBVirtualUDFAmbleDataProducer : public TMBSourceDataProducer {
public:
    static constexpr uint32_t firstUniqueID = 20;

    // Made for the volume's current arrangement and built at once.
    static TMBRef<TMBVirtualUDFAmbleDataProducer> ambleDataProducer(TMBVirtualUDFVolumeAmble* amble,
                                                                    TMBVirtualUDFVolume* volume, bool isPreamble);
    // The written tree and geometry of an arranged volume: unique IDs from 20 in tree order (the
    // root's entries carry 0), imaginary nodes left out.
    static TMBVirtualUDFImageLayout imageLayoutOfVolume(TMBVirtualUDFVolume* volume);

    TMBVirtualUDFVolumeAmble* ambleNode() const { return amble_; }
    uint64_t arrangementGeneration() const { return arrangementGeneration_; }
    const std::vector<uint8_t>& ambleData() const { return ambleData_; }
    uint64_t nextUniqueID() const { return nextUniqueID_; }

    std::string className() const override { return "TMBVirtualUDFAmbleDataProducer"; }

private:
    TMBVirtualUDFAmbleDataProducer(TMBVirtualUDFVolumeAmble* amble, uint64_t generation);

    TMBVirtualUDFVolumeAmble* amble_;
    uint64_t arrangementGeneration_;
    uint64_t nextUniqueID_ = firstUniqueID;
    std::vector<uint8_t> ambleData_;
};
