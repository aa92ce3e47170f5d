#pragma once
// Extraction of a clip's interactive graphics stream: one sequential pass over the stream file in
// 614400-byte chunks through one reused buffer, touching only PID 0x1400 packets, grouping their
// PES packets into graphics segments and display sets for TMDIGStream.
#include <cstdint>
#include <vector>

#include "TMBError.h"
#include "TMBPesPacket.h"
#include "TMDIGStream.h"

class TMBDataProducer;
class TMBProgress;
class TMBSourceVolume;

class TMDIGStreamReader {
public:
    static constexpr uint64_t chunkByteLength = 100 * 6144;

    // The stream of clip N of the volume's BDMV/STREAM folder (progress may be null). Null with
    // an error when the file is missing, unreadable, not whole aligned units, carries no complete
    // display set or an invalid one, or when the work was cancelled.
    static TMBRef<TMDIGStream> igStreamForClipNumber(uint32_t clipNumber, TMBSourceVolume& sourceVolume,
                                                     TMBProgress* progress, TMBErrorRef* error,
                                                     const TMBTransactionObject* rootObject);
    static TMBRef<TMDIGStream> igStreamForClipNumber(uint32_t clipNumber, TMBDataProducer& dataProducer,
                                                     TMBProgress* progress, TMBErrorRef* error,
                                                     const TMBTransactionObject* rootObject);

    // Hands one complete PES packet (or none) to the display set being gathered; a complete set
    // (its end segment read) goes to the stream, which is created from the first one. False when
    // the packet is not a graphics segment or the stream refuses the set.
    static bool appendPesPacket(const TMBRef<TMBPesPacket>& packet, TMDIGStream::DisplaySet& displaySet,
                                TMBRef<TMDIGStream>& stream, const TMBTransactionObject* rootObject);
};
