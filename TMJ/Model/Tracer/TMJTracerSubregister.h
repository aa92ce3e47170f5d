#pragma once
// One bit field of a tracer register: where it lies in the register's value, how its value is shown
// (number, yes/no, three or two characters, a named key) and its change mark and breakpoint.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TMJTracerRegister;

enum class TMJSubregisterValueType : uint32_t { number = 0, boolean = 1, char3 = 2, char2 = 3, key = 4 };

class TMJTracerSubregister {
public:
    using Values = std::map<uint32_t, std::string>;

    // A field shown as a number, three or two characters or a named key (`values` names some values).
    static std::unique_ptr<TMJTracerSubregister> subregister(TMJSubregisterValueType type, std::string name, uint32_t shiftCount,
                                                             uint32_t bitLength, const Values* values,
                                                             const TMJTracerRegister* parent);
    // Values {1: on text, 0: off text}.
    static std::unique_ptr<TMJTracerSubregister> boolSubregister(std::string name, uint32_t shiftCount, uint32_t bitLength,
                                                                 const std::string& onValue, const std::string& offValue,
                                                                 const TMJTracerRegister* parent);

    const std::string& subregisterName() const { return subregisterName_; }
    uint32_t shiftCount() const { return shiftCount_; }
    uint32_t bitLength() const { return bitLength_; }
    TMJSubregisterValueType valueType() const { return valueType_; }
    const Values* values() const { return values_; }
    const TMJTracerRegister* parentRegister() const { return parentRegister_; }
    bool hasBreakpoint() const { return hasBreakpoint_; }
    void setHasBreakpoint(bool state) { hasBreakpoint_ = state; }
    bool isValueChanged() const { return isValueChanged_; }
    void setIsValueChanged(bool state) { isValueChanged_ = state; }

    // The field's value within a register value.
    uint32_t fieldValue(int32_t registerValue) const;
    // The display text of the field within the parent's current value.
    std::string subregisterValue() const;
    std::string displayText(int32_t registerValue) const;
    // Called by the parent before its value changes: marks the field when its value changes.
    void noteRegisterValue(int32_t newValue);

private:
    TMJTracerSubregister(std::string name, uint32_t shiftCount, uint32_t bitLength, TMJSubregisterValueType type,
                         const Values* values, const TMJTracerRegister* parent);

    std::string subregisterName_;
    uint32_t shiftCount_;
    uint32_t bitLength_;
    TMJSubregisterValueType valueType_;
    const Values* values_;
    std::unique_ptr<Values> ownValues_;
    const TMJTracerRegister* parentRegister_;
    bool hasBreakpoint_ = false;
    bool isValueChanged_ = false;
};
