#include "TMBPacketsStrings.h"

const TMBStringTable& TMBPacketsStrings::table() {
    static const TMBStringTable table("TMBPackets", {
        {"s.00000", "Source packet %ld of PID 0x%.4lx"},
        {"s.00001", "A source packet of PID 0x%.4lx"},
        {"s.00002", "%@ does not start a PES packet: its payload unit start indicator is not set."},
        {"s.00003", "%@ does not begin with a PES packet header."},
        {"s.00004", "%@ starts a PES packet whose length (%ld bytes) does not fit its header or first payload."},
        {"s.00005", "%@ starts a PES packet whose header (%ld bytes of header data) does not fit the first payload."},
        {"s.00006", "%@ starts a PES packet whose header data (%ld bytes) is too short for its time stamps."},
        {"s.00007", "%@ is out of sync: its transport packet starts with 0x%.2lx instead of 0x47."},
        {"s.00008", "%@ cannot continue the PES packet of PID 0x%.4lx."},
        {"s.00009", "%@ cannot continue a PES packet: its payload unit start indicator is set."},
        {"s.00010", "%@ continues a PES packet but carries no payload."},
        {"s.00011", "%@ continues a PES packet that is already complete."},
        {"s.00012", "%@ overflows the PES packet length of %ld bytes."},
        {"s.00013", "%@ makes the unbounded PES packet longer than %ld bytes."},
        {"s.00014", "The PES packet of PID 0x%.4lx ended after %ld of its %ld bytes."},
    });
    return table;
}
