/*
 * Holds the English wording for the packet messages in one shared table. The first two texts
 * describe a source packet and are worded to stand as the subject where later texts have %@; the
 * rest report why a PES packet could not be started, continued or completed.
 */
#include "TMBPacketsStrings.h"

const TMBStringTable<TMBPacketsMessage>& TMBPacketsStrings::table() {
    // Arguments must match the placeholders in order and type: %ld and %lx take long values. PIDs
    // are padded to four hexadecimal digits, so 256 reads 0x0100, and the sync byte to two, so 7
    // reads 0x07.
    static const TMBStringTable<TMBPacketsMessage> table("TMBPackets", {
        {TMBPacketsMessage::numberedSourcePacket, "Source packet %ld of PID 0x%.4lx"},
        {TMBPacketsMessage::unnumberedSourcePacket, "A source packet of PID 0x%.4lx"},
        {TMBPacketsMessage::noPayloadUnitStart, "%@ does not start a PES packet: its payload unit start indicator is not set."},
        {TMBPacketsMessage::noPesHeader, "%@ does not begin with a PES packet header."},
        {TMBPacketsMessage::pesLengthDoesNotFit, "%@ starts a PES packet whose length (%ld bytes) does not fit its header or first payload."},
        {TMBPacketsMessage::pesHeaderDoesNotFit, "%@ starts a PES packet whose header (%ld bytes of header data) does not fit the first payload."},
        {TMBPacketsMessage::pesHeaderTooShortForTimeStamps, "%@ starts a PES packet whose header data (%ld bytes) is too short for its time stamps."},
        {TMBPacketsMessage::outOfSync, "%@ is out of sync: its transport packet starts with 0x%.2lx instead of 0x47."},
        {TMBPacketsMessage::otherPid, "%@ cannot continue the PES packet of PID 0x%.4lx."},
        {TMBPacketsMessage::continuationStartsPacket, "%@ cannot continue a PES packet: its payload unit start indicator is set."},
        {TMBPacketsMessage::continuationWithoutPayload, "%@ continues a PES packet but carries no payload."},
        {TMBPacketsMessage::packetAlreadyComplete, "%@ continues a PES packet that is already complete."},
        {TMBPacketsMessage::packetLengthOverflow, "%@ overflows the PES packet length of %ld bytes."},
        {TMBPacketsMessage::unboundedPacketTooLong, "%@ makes the unbounded PES packet longer than %ld bytes."},
        {TMBPacketsMessage::packetEndedEarly, "The PES packet of PID 0x%.4lx ended after %ld of its %ld bytes."},
    });
    // The table is a function static, so the reference stays valid after the call.
    return table;
}
