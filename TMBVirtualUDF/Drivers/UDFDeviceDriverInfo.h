#pragma once
// What a device driver keeps about the disc in its drive: the DVD structures (physical format,
// copyright, disc information) and the two BD disc information units, as returned by the drive.
#include <array>
#include <cstdint>
#include <span>

#include "TMBByteReader.h"

// One 64-byte BD disc information unit with its fields at their positions.
struct UDFBDDiscInformationUnit {
    std::array<uint8_t, 64> bytes{};

    uint16_t disc_info_id() const { return static_cast<uint16_t>(bigEndianAt(0, 2)); }
    uint8_t di_format_number() const { return bytes[2]; }
    uint8_t di_units_per_block() const { return bytes[3] >> 3; }
    uint8_t di_layer_number() const { return bytes[3] & 0x07; }
    uint8_t di_unit_sequence_number() const { return bytes[5]; }
    uint8_t number_di_bytes() const { return bytes[6]; }
    // Three letters ("BDO" for a read-only disc).
    std::span<const uint8_t, 3> disc_type_id() const { return std::span(bytes).subspan<8, 3>(); }
    uint8_t version_number() const { return bytes[11] >> 4; }
    uint8_t class_number() const { return (bytes[11] >> 2) & 0x03; }
    uint8_t disc_size() const { return bytes[11] & 0x03; }
    uint8_t recorded_layer_type() const { return bytes[12] >> 4; }
    uint8_t recorded_layers() const { return bytes[12] & 0x0F; }
    uint8_t channel_bit_length() const { return bytes[13] >> 4; }
    uint8_t hybrid_cd() const { return (bytes[13] >> 2) & 0x03; }
    uint8_t hybrid_dvd() const { return bytes[13] & 0x03; }
    uint8_t push_pull_polarity() const { return bytes[14]; }
    uint8_t bca_code() const { return bytes[16]; }
    uint8_t max_transfer_rate() const { return bytes[17]; }
    uint32_t last_user_data_address() const { return bigEndianAt(20, 4); }
    uint32_t data_zone_allocation_FAU() const { return bigEndianAt(24, 4); }
    uint32_t data_zone_allocation_LAU() const { return bigEndianAt(28, 4); }
    uint16_t production_time_stamp() const { return static_cast<uint16_t>(bigEndianAt(61, 2)); }

private:
    // A 16- or 32-bit big-endian field of the unit.
    uint32_t bigEndianAt(std::size_t offset, unsigned width) const {
        TMBByteReader reader(bytes);
        reader.seek(offset);
        return width == 2 ? reader.u16() : reader.u32();
    }
};

struct UDFDeviceDriverInfo {
    static constexpr std::size_t physicalFormatLength = 2052;
    static constexpr std::size_t copyrightLength = 8;
    static constexpr std::size_t discInformationLength = 34;
    static constexpr std::size_t bdDiscStructureLength = 4098;

    std::array<uint8_t, physicalFormatLength> dvdPhysicalFormat{};  // 4-byte header included
    std::array<uint8_t, copyrightLength> dvdCopyright{};
    std::array<uint8_t, discInformationLength> dvdDiscInformation{};
    UDFBDDiscInformationUnit layer_0;
    UDFBDDiscInformationUnit layer_1;
};
