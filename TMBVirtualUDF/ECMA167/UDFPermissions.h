#pragma once
// Mapping between POSIX modes and UDF permission bits (ECMA-167 4/14.9.5). Written volumes are
// read-only: directories get read and execute, files read, for owner, group and others.
#include <cstdint>

inline constexpr uint32_t UDFDirectoryPermissions = 5285;
inline constexpr uint32_t UDFFilePermissions = 4228;

uint32_t UDFPermissionsFromPosix(uint32_t posixMode, bool isDirectory);
uint32_t PosixPermissionsFromUDF(uint32_t udfPermissions, bool isDirectory);
