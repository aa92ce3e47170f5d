/*
 * Extracts one bit field from its parent register's value and turns it into text. The field stores
 * no value of its own, only where its bits lie, how to show them, and its change mark and
 * breakpoint. The text comes from the value table first and from the field type when the table has
 * no match. The parent must outlive the field.
 */
#include "TMJTracerSubregister.h"

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMJTracerRegister.h"

namespace {
bool isPrintable(uint32_t byte) { return byte >= 0x20 && byte <= 0x7F; }

// The bytes of the low `count` bytes of the value as characters, most significant first; none when
// one is not printable.
std::string charactersOrNumber(uint32_t value, int count) {
    std::string characters;
    for (int i = count - 1; i >= 0; --i) {
        const uint32_t byte = (value >> (8 * i)) & 0xFF;
        // One unprintable byte turns the whole value into a decimal number: 0x656E67 gives "eng",
        // but 0x656E00 gives "6647296".
        if (!isPrintable(byte)) return TMBFormat("%lu", value);
        characters += static_cast<char>(byte);
    }
    return characters;
}
}  // namespace

TMJTracerSubregister::TMJTracerSubregister(std::string name, uint32_t shiftCount, uint32_t bitLength,
                                           TMJSubregisterValueType type, const Values* values,
                                           const TMJTracerRegister* parent)
    : subregisterName_(std::move(name)),
      shiftCount_(shiftCount),
      bitLength_(bitLength),
      valueType_(type),
      values_(values),
      parentRegister_(parent) {
    // Keeps the field inside the 32-bit register, which also limits the shift to 31.
    if (bitLength < 1 || bitLength > 32 || shiftCount + bitLength > 32)
        TMB_FAIL("TMJTracerSubregister", "initWithSubregisterName:shiftCount:bitLength:", "Invalid subregister field");
}

std::unique_ptr<TMJTracerSubregister> TMJTracerSubregister::subregister(TMJSubregisterValueType type, std::string name,
                                                                        uint32_t shiftCount, uint32_t bitLength,
                                                                        const Values* values, const TMJTracerRegister* parent) {
    return std::unique_ptr<TMJTracerSubregister>(new TMJTracerSubregister(std::move(name), shiftCount, bitLength, type, values, parent));
}

std::unique_ptr<TMJTracerSubregister> TMJTracerSubregister::boolSubregister(std::string name, uint32_t shiftCount,
                                                                            uint32_t bitLength, const std::string& onValue,
                                                                            const std::string& offValue,
                                                                            const TMJTracerRegister* parent) {
    auto values = std::make_unique<Values>(Values{{1, onValue}, {0, offValue}});
    std::unique_ptr<TMJTracerSubregister> subregister(new TMJTracerSubregister(
        std::move(name), shiftCount, bitLength, TMJSubregisterValueType::boolean, values.get(), parent));
    // Moving the owner does not move the table itself, so the pointer already given to the
    // constructor stays valid.
    subregister->ownValues_ = std::move(values);
    return subregister;
}

uint32_t TMJTracerSubregister::fieldValue(int32_t registerValue) const {
    // Converted to unsigned first, so that the shift brings in zeros even for a negative register
    // value.
    uint32_t field = static_cast<uint32_t>(registerValue) >> shiftCount_;
    // Shifting 1u by 32 is undefined, so a full-width field skips the mask. For 12 bits the mask
    // is 0xFFF.
    if (bitLength_ < 32) field &= (1u << bitLength_) - 1;
    // Any set bit counts as 1, so the two entries of a bool table cover every value.
    if (valueType_ == TMJSubregisterValueType::boolean) field = field != 0 ? 1 : 0;
    return field;
}

std::string TMJTracerSubregister::subregisterValue() const { return displayText(parentRegister_->registerValue()); }

std::string TMJTracerSubregister::displayText(int32_t registerValue) const {
    const uint32_t field = fieldValue(registerValue);
    if (values_) {
        // The table wins over the type, so 0xFFFFFF in a three-character field shows "None" and
        // not digits.
        auto it = values_->find(field);
        if (it != values_->end()) return it->second;
    }
    switch (valueType_) {
    case TMJSubregisterValueType::key: return "Invalid";
    case TMJSubregisterValueType::char3: return charactersOrNumber(field, 3);
    case TMJSubregisterValueType::char2: return charactersOrNumber(field, 2);
    // Only a 32-bit field can come out negative; in a narrower one the sign bit is masked off.
    default: return TMBFormat("%ld", static_cast<int32_t>(field));
    }
}

void TMJTracerSubregister::noteRegisterValue(int32_t newValue) {
    // Relies on the parent still holding the old value. The mark is only set here, never cleared,
    // so a later write that leaves the field alone keeps it.
    if (fieldValue(parentRegister_->registerValue()) != fieldValue(newValue)) isValueChanged_ = true;
}
