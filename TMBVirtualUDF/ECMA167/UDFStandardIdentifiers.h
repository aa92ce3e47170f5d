#pragma once
// Standard identifier strings of ECMA-167 and OSTA UDF, used verbatim in descriptors and entity
// identifiers, and the UDF revision numbers the writer records.
#include <cstdint>

inline constexpr const char* ISOBEA01 = "BEA01";
inline constexpr const char* ISONSR02 = "NSR02";
inline constexpr const char* ISONSR03 = "NSR03";
inline constexpr const char* ISOTEA01 = "TEA01";
inline constexpr const char* ISOCD001 = "CD001";

inline constexpr const char* UDFOSTACompressed = "OSTA Compressed Unicode";
inline constexpr const char* UDFOSTACompliant = "*OSTA UDF Compliant";
inline constexpr const char* UDFLVInfo = "*UDF LV Info";
inline constexpr const char* UDFNSR02 = "+NSR02";
inline constexpr const char* UDFNSR03 = "+NSR03";
inline constexpr const char* UDFMetadata = "*UDF Metadata Partition";
inline constexpr const char* UDFFreeEASpace = "*UDF FreeEASpace";
inline constexpr const char* UDFDVDCGMSInfo = "*UDF DVD CGMS Info";
inline constexpr const char* UDFMacVolumeInfo = "*UDF Mac VolumeInfo";
inline constexpr const char* UDFMacFinderInfo = "*UDF Mac FinderInfo";
// Implementation identifier of this writer: "*" and the developer's name, at most 23 bytes.
inline constexpr const char* UDFDeveloperID = "*tamber";

inline constexpr uint16_t UDFRevision250 = 0x0250;
inline constexpr uint16_t UDFRevision102 = 0x0102;
