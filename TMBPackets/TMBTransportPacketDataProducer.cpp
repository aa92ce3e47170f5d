/*
 * Fetches stream bytes through the inherited owning producer, then rewrites the top two bits at
 * the start of the source packets found in the filled buffer. The encryption flag given at
 * construction picks the bits, and the packet starts are worked out from the offset of the current
 * request, so this class keeps no position between calls. One factory builds instances; its other
 * overloads end in refuseInitializer.
 */
#include "TMBTransportPacketDataProducer.h"

#include "TMBTransportPacket.h"

namespace {
constexpr const char* producerClassName = "TMBTransportPacketDataProducer";
constexpr const char* constructorName = "dataProducerWithDataByteLength";
}  // namespace

// The 0 handed to the base is the byte offset into the owned producer. It keeps offset 0 here on a
// packet start, which the modulo arithmetic in stampCopyPermission relies on.
TMBTransportPacketDataProducer::TMBTransportPacketDataProducer(uint64_t dataByteLength,
                                                               TMBRef<TMBDataProducer> ownedDataProducer, bool encryption)
    : TMBOwningDataProducer(dataByteLength, std::move(ownedDataProducer), 0, producerClassName),
      arePacketsEncrypted_(encryption) {}

TMBRef<TMBTransportPacketDataProducer> TMBTransportPacketDataProducer::dataProducerWithDataByteLength(
    uint64_t dataByteLength, TMBRef<TMBDataProducer> ownedDataProducer, bool encryption) {
    return TMBRef<TMBTransportPacketDataProducer>(
        new TMBTransportPacketDataProducer(dataByteLength, std::move(ownedDataProducer), encryption));
}

// The type of the third argument alone separates this overload from the accepted one: a bool
// selects encryption, a uint64_t lands here, and a plain int is ambiguous and does not compile.
TMBRef<TMBTransportPacketDataProducer> TMBTransportPacketDataProducer::dataProducerWithDataByteLength(
    uint64_t, TMBRef<TMBDataProducer>, uint64_t) {
    refuseInitializer(producerClassName, constructorName);
}

TMBRef<TMBTransportPacketDataProducer> TMBTransportPacketDataProducer::dataProducerWithDataByteLength(
    uint64_t, TMBRef<TMBDataProducer>) {
    refuseInitializer(producerClassName, constructorName);
}

TMBRef<TMBTransportPacketDataProducer> TMBTransportPacketDataProducer::dataProducerWithDataByteLength(uint64_t) {
    refuseInitializer(producerClassName, constructorName);
}

TMBRef<TMBTransportPacketDataProducer> TMBTransportPacketDataProducer::dataProducerWithDataByteLength(
    uint64_t, TMBDataProductionOwnerProtocol*, TMBValue) {
    refuseInitializer(producerClassName, constructorName);
}

TMBRef<TMBTransportPacketDataProducer> TMBTransportPacketDataProducer::dataProducerWithDataByteLength(
    uint64_t, TMBDataProductionOwnerProtocol*, uint64_t, TMBValue) {
    refuseInitializer(producerClassName, constructorName);
}

bool TMBTransportPacketDataProducer::produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) {
    // The base must fill the buffer before the stamping, which inspects sync bytes and would
    // otherwise be overwritten. On failure the buffer is left unstamped.
    if (!TMBOwningDataProducer::produceDataInBuffer(buffer, length, offset)) return false;
    stampCopyPermission({static_cast<uint8_t*>(buffer), length}, offset);
    return true;
}

// Touches the first byte of each source packet that starts inside the buffer (at `offset` of the data)
// and carries the sync byte at its byte 4 (taken on trust when that byte lies past the buffer): bytes
// that are no source packet stay as they are.
void TMBTransportPacketDataProducer::stampCopyPermission(std::span<uint8_t> buffer, uint64_t offset) const {
    constexpr uint64_t packetLength = TMBTransportPacket::sourcePacketByteLength;
    constexpr uint64_t syncByteOffset = 4;
    constexpr uint8_t syncByte = 0x47;
    // Offset 200 lies 8 bytes into a packet, so the first start is at index 184; offset 384 is
    // itself a start and gives index 0.
    uint64_t intoPacket = offset % packetLength;
    uint8_t bits = arePacketsEncrypted_ ? 0xC0 : 0x00;
    const uint64_t length = buffer.size();
    // A buffer that ends before the next packet start is left alone. The bounds test comes before
    // the sync byte read, so a start at index 184 in a 188-byte buffer is stamped without reading
    // index 188. The 0x3F mask keeps the low six bits, which belong to the arrival time stamp.
    for (uint64_t index = intoPacket == 0 ? 0 : packetLength - intoPacket; index < length; index += packetLength)
        if (index + syncByteOffset >= length || buffer[index + syncByteOffset] == syncByte)
            buffer[index] = uint8_t((buffer[index] & 0x3F) | bits);
}
