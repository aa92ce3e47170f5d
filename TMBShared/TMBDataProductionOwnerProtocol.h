#pragma once
// What an owner producer reads from: an object that splits its address range into fragments, each served
// by another producer (a virtual volume, a packetised stream, ...). Owners are not owned by their producers.
#include <cstdint>

#include "TMBRef.h"

class TMBDataProducer;

class TMBDataProductionOwnerProtocol {
public:
    virtual ~TMBDataProductionOwnerProtocol() = default;
    // The producer serving the fragment that contains `byteOffset` (an offset in the owner's range), with
    // the fragment's start and length in the owner's range; none when the owner cannot serve the offset.
    // A fragment served by the asking producer itself reads as zero bytes.
    virtual TMBRef<TMBDataProducer> fragmentContainingByteOffset(uint64_t byteOffset, uint64_t* fragmentByteOffset,
                                                                 uint64_t* fragmentByteLength,
                                                                 TMBDataProducer* dataProducer) = 0;
    // How many bytes the owner really has for the asking producer.
    virtual uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) = 0;
};
