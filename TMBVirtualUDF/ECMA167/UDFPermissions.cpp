/*
 * Derives a POSIX mode from recorded UDF permission bits, and in the other direction picks one of
 * two fixed masks by entry type alone.
 */
#include "UDFPermissions.h"

namespace {
constexpr uint32_t otherExecute = 1u << 0, otherWrite = 1u << 1, groupExecute = 1u << 5, groupWrite = 1u << 6,
                   ownerExecute = 1u << 10, ownerWrite = 1u << 11;
}

uint32_t UDFPermissionsFromPosix(uint32_t, bool isDirectory) {
    return isDirectory ? UDFDirectoryPermissions : UDFFilePermissions;
}

uint32_t PosixPermissionsFromUDF(uint32_t udfPermissions, bool isDirectory) {
    uint32_t mode;
    // Read bits are not consulted, as each base mode already grants reading to all.
    // UDFDirectoryPermissions thus gives 0555 for a directory.
    if (udfPermissions & ownerWrite) mode = isDirectory ? 0755 : 0644;
    else mode = isDirectory ? 0555 : 0444;
    if (udfPermissions & groupWrite) mode |= 0020;
    if (udfPermissions & otherWrite) mode |= 0002;
    if (udfPermissions & ownerExecute) mode |= 0100;
    if (udfPermissions & groupExecute) mode |= 0010;
    if (udfPermissions & otherExecute) mode |= 0001;
    return mode;
}
