#pragma once
// Terminating descriptor (ECMA-167 3/10.9, 4/14.2): ends a descriptor sequence; a tag and reserved bytes.
#include "UDFField.h"

struct UDFTerminatingDescriptorFields {
    static constexpr std::size_t length = 512;
};
