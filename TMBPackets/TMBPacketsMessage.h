/*
 * Gives the packet descriptions and the reports on reading PES packets from source packets keys of
 * their own type, which ties them to this library's table.
 */
#pragma once
// The packets library's messages, named after what they report; each holds the key
// of its text in TMBPacketsStrings.
#include "TMBMessageKey.h"

struct TMBPacketsMessage {
    using Key = TMBMessageKey<TMBPacketsMessage>;

    // The text takes the packet number, then the PID.
    static constexpr Key numberedSourcePacket{"s.00000"};
    static constexpr Key unnumberedSourcePacket{"s.00001"};
    static constexpr Key noPayloadUnitStart{"s.00002"};
    static constexpr Key noPesHeader{"s.00003"};
    static constexpr Key pesLengthDoesNotFit{"s.00004"};
    static constexpr Key pesHeaderDoesNotFit{"s.00005"};
    static constexpr Key pesHeaderTooShortForTimeStamps{"s.00006"};
    static constexpr Key outOfSync{"s.00007"};
    static constexpr Key otherPid{"s.00008"};
    static constexpr Key continuationStartsPacket{"s.00009"};
    static constexpr Key continuationWithoutPayload{"s.00010"};
    static constexpr Key packetAlreadyComplete{"s.00011"};
    // For a packet with a stated length; unboundedPacketTooLong covers one without.
    static constexpr Key packetLengthOverflow{"s.00012"};
    static constexpr Key unboundedPacketTooLong{"s.00013"};
    // The text takes the PID, the bytes received and the bytes expected, in that order.
    static constexpr Key packetEndedEarly{"s.00014"};
};
