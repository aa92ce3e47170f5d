#pragma once
// A player status register (PSR 0 to 127) with the bit fields, value names and name that the
// register list shows for it.
#include <string>

#include "TMJTracerRegister.h"

class TMJTracerPsr : public TMJTracerRegister {
public:
    static constexpr uint32_t psrCount = 128;

    explicit TMJTracerPsr(uint32_t psrID);
    // The PSR's name: its navigation-command description, or "PSR n".
    static std::string psrName(uint32_t psrID);
};
