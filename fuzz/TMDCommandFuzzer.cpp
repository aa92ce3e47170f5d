// Fuzzes the navigation command reader: every 12-byte record is read, described and rebuilt; a
// command read from any bytes must be normalised (reading its own bytes gives it back unchanged)
// and no outside byte may reach a programming-error failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TMDCommand.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void describeOperands(const TMDCommandStruct& s) {
    if (s.info.structureType != TMDLayoutSingle && s.info.structureType != TMDLayoutDual) return;
    if (s.info.operandsType == TMDFormInvalid) return;
    for (bool allowHex : {false, true}) {
        check(!TMDCommand::operandDescription(false, allowHex, s).empty());
        if (s.info.structureType == TMDLayoutDual) check(!TMDCommand::operandDescription(true, allowHex, s).empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t offset = 0; offset + TMDCommand::byteLength <= size; offset += TMDCommand::byteLength) {
        std::string warning;
        TMDCommandRef command = TMDCommand::commandWithBytes(std::span<const uint8_t>(data + offset, TMDCommand::byteLength), &warning);
        check(!command->commandDescription().empty());
        const TMDCommandStruct s = command->commandStruct();
        describeOperands(s);
        const auto bytes = command->commandBytes();
        std::string again;
        TMDCommandRef reread = TMDCommand::commandWithBytes(bytes, &again);
        check(reread->isEqual(*command));
        check(again.empty() == (s.info.operandsType != TMDFormInvalid));
    }
    return 0;
}
