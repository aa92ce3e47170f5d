/*
 * Builds a PES packet from a payload and lets its time stamps and payload be changed in place.
 * Each setter first checks that the packet allows the change, then writes the bytes, and last
 * renews the data version.
 */
#include "TMBMutablePesPacket.h"

#include "TMBFailure.h"

TMBRef<TMBMutablePesPacket> TMBMutablePesPacket::packetWithPayloadData(std::span<const uint8_t> payload,
                                                                       uint8_t streamID, uint32_t streamPid,
                                                                       bool dataAlignmentIndicator, bool ptsFlag,
                                                                       bool dtsFlag) {
    TMBRef<TMBMutablePesPacket> packet(new TMBMutablePesPacket());
    // A payload or settings that the initialiser refuses give null.
    if (!packet->initWithPayloadData(payload, streamID, streamPid, dataAlignmentIndicator, ptsFlag, dtsFlag))
        return nullptr;
    return packet;
}

void TMBMutablePesPacket::setPts(uint64_t pts) {
    if (!ptsFlag()) TMB_FAIL(className(), "setPts:", "Cannot set PTS in PES packet not configured for PTS");
    writePts(pts);
    renewPacketDataVersion();
}

void TMBMutablePesPacket::setDts(uint64_t dts) {
    // A DTS needs both flags, since a PES header carries it only together with a PTS.
    if (!ptsFlag() || !dtsFlag())
        TMB_FAIL(className(), "setDts:", "Cannot set DTS in PES packet not configured for PTS and DTS");
    writeDts(dts);
    renewPacketDataVersion();
}

void TMBMutablePesPacket::setPayloadData(std::span<const uint8_t> payload) {
    requireComplete("setPayloadData:");
    if (payload.size() > maximumPayloadByteLength())
        TMB_FAIL(className(), "setPayloadData:", "Invalid PES packet payload length");
    std::vector<uint8_t>& bytes = mutablePacketBytes();
    uint32_t headerLength = fixedHeaderByteLength + headerDataLength();
    // Cutting back to the header drops the old payload but keeps the time stamps.
    bytes.resize(headerLength);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    // The PES length counts what follows the length field: two flag bytes, the header data length
    // byte, the header data and the payload. With 5 and 100 bytes that is 108.
    writePesPacketLength(headerDataLength() + 3 + payload.size());
    renewPacketDataVersion();
    dropPacketSourceRanges();
}
