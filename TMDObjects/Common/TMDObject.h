#pragma once
// Base of every disc object: a transaction object with the class operations that all readers and
// writers share (MPEG-2 CRC, byte comparison for round-trip checks, display names of coded values).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TMBTransactionObject.h"

class TMDObject : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMDObject, TMBTransactionObject)
public:
    // CRC-32 with polynomial 0x04C11DB7, initial value 0xFFFFFFFF, no reflection, no final inversion.
    static uint32_t crc32FromBytes(std::span<const uint8_t> bytes);
    // Diagnostic equality of a reference buffer and a candidate; logs the first difference.
    static bool compareData(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& candidate);
    // Whether the compare diagnostics reach stderr: off unless TAMBER_DIAGNOSTICS is set, so that
    // users' output stays clean.
    static void setDiagnosticsEnabled(bool enabled);
    // Compares the bytes both buffers hold (the shorter one's length); logs the first difference.
    static bool compareBytes(std::span<const uint8_t> reference, std::span<const uint8_t> candidate);

    // Display names of coded values, or none.
    static std::optional<std::string> specApplicationTypeName(int64_t value) { return specNameForObjectKey("applicationType", value); }
    static std::optional<std::string> specSubPathTypeName(int64_t value) { return specNameForObjectKey("subPathType", value); }
    static std::optional<std::string> specPlaybackTypeName(int64_t value) { return specNameForObjectKey("playbackType", value); }
    static std::optional<std::string> specStillModeName(int64_t value) { return specNameForObjectKey("stillMode", value); }
    static std::optional<std::string> specConnectionConditionName(int64_t value) { return specNameForObjectKey("connectionCondition", value); }
    static std::optional<std::string> specSamplingFrequencyName(int64_t value) { return specNameForObjectKey("samplingFrequency", value); }
    static std::optional<std::string> specAudioPresentationTypeName(int64_t value) { return specNameForObjectKey("audioPresentationType", value); }
    static std::optional<std::string> specAspectRatioName(int64_t value) { return specNameForObjectKey("aspectRatio", value); }
    static std::optional<std::string> specFrameRateName(int64_t value) { return specNameForObjectKey("frameRate", value); }
    static std::optional<std::string> specVideoFormatName(int64_t value) { return specNameForObjectKey("videoFormat", value); }
    static std::optional<std::string> specStreamTypeName(int64_t value) { return specNameForObjectKey("streamCodingType", value); }
    static std::optional<std::string> specClipTypeName(int64_t value) { return specNameForObjectKey("applicationType", value); }
    // Looks the PID up as given, then as the first PID of its block of 32.
    static std::optional<std::string> specPidNameName(int64_t pid);
    static std::optional<std::string> specNameForObjectKey(const std::string& objectKey, int64_t nameValue);
    static std::optional<std::string> specNameForObjectKey(const std::string& objectKey, const std::string& nameKey);

protected:
    TMDObject() = default;
};
