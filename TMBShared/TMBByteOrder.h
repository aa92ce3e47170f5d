#pragma once
// The byte order of multi-byte fields in outside data, a parameter of the byte reader and writer.
enum class TMBByteOrder { BigEndian, LittleEndian };
