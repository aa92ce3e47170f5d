/*
 * Cuts each player status register into named bit fields and picks the texts that replace special
 * values. The constructor builds the fields once: a few registers get several fields from the
 * switch, and the others get one field from bit 0 up, sized by a table or 32 bits wide without an
 * entry. The fields hold plain pointers to the value tables here and to their register, which they
 * read again whenever their text is asked for.
 */
#include "TMJTracerPsr.h"

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMDCommand.h"

namespace {
using Values = TMJTracerSubregister::Values;
using Subregister = TMJTracerSubregister;

// These tables must live as long as any register, because a field stores only a pointer to its
// table. A value missing from a table is still shown as digits or characters by most field types,
// but a key field then shows "Invalid".
const Values noneFF{{0xFF, "None"}};
const Values noneFFF{{0xFFF, "None"}};
const Values noneFFFF{{0xFFFF, "None"}};
const Values noneFFFFFF{{0xFFFFFF, "None"}};
const Values titleValues{{0, "Top Menu"}, {0xFFFF, "First Play"}};
const Values secondaryAudioValues{{254, "Unselected"}, {255, "None"}};
const Values capability0{{0, "Incapable"}, {1, "Stereo"}, {2, "Surround"}};
const Values capability1{{1, "Stereo"}, {2, "Surround"}};
const Values regionValues{{1, "A"}, {2, "B"}, {4, "C"}};
const Values profileValues{{0, "1"}, {1, "1+AnnexD"}, {3, "2"}, {8, "3"}};
const Values versionValues{{0x200, "2.0"}};
const Values pipSizeValues{{0, "Scaled"}, {15, "Full Screen"}};

// One number field at shift 0 named like the PSR.
struct SingleField {
    uint32_t bits;
    const Values* values;
    TMJSubregisterValueType type;
};

// Null means no entry, and the constructor then falls back to the whole register. PSR 2, 14, 15,
// 29 and 31 are finished in the constructor's switch before this is called, so an entry for one of
// them would have no effect.
const SingleField* singleFieldOfPsr(uint32_t psr) {
    using T = TMJSubregisterValueType;
    static const std::map<uint32_t, SingleField> fields{
        {0, {8, nullptr, T::number}},       {1, {8, &noneFF, T::number}},        {3, {8, nullptr, T::number}},
        {4, {16, &titleValues, T::number}}, {5, {16, &noneFFFF, T::number}},     {6, {16, nullptr, T::number}},
        {7, {16, nullptr, T::number}},      {8, {32, nullptr, T::number}},       {9, {16, nullptr, T::number}},
        {10, {16, &noneFFFF, T::number}},   {11, {16, nullptr, T::number}},      {12, {8, &noneFF, T::number}},
        {13, {8, nullptr, T::number}},      {16, {24, &noneFFFFFF, T::char3}},   {17, {24, &noneFFFFFF, T::char3}},
        {18, {24, &noneFFFFFF, T::char3}},  {19, {16, &noneFFFF, T::char2}},     {20, {8, &regionValues, T::key}},
        {30, {17, nullptr, T::number}},     {36, {16, &titleValues, T::number}}, {37, {16, &noneFFFF, T::number}},
        {38, {16, nullptr, T::number}},     {39, {16, nullptr, T::number}},      {40, {32, nullptr, T::number}},
        {42, {16, &noneFFFF, T::number}},   {43, {16, nullptr, T::number}},      {44, {16, &noneFF, T::number}},
    };
    auto it = fields.find(psr);
    return it == fields.end() ? nullptr : &it->second;
}

std::unique_ptr<Subregister> singleSubregister(const std::string& name, const SingleField& field,
                                               const TMJTracerRegister* parent) {
    return Subregister::subregister(field.type, name, 0, field.bits, field.values, parent);
}
}  // namespace

std::string TMJTracerPsr::psrName(uint32_t psrID) {
    return TMDCommand::psrDescription(psrID).value_or(TMBFormat("PSR %lu", psrID));
}

TMJTracerPsr::TMJTracerPsr(uint32_t psrID) : TMJTracerRegister(psrID, PsrTag{}) {
    // The tagged base constructor skips the GPR range check, so the smaller PSR range has to be
    // checked here.
    if (psrID >= psrCount) TMB_FAIL("TMJTracerPsr", "initWithRegisterID:", "Invalid PSR number");
    auto& fields = mutableSubregisters();
    const std::string yes = "Yes", no = "No";
    switch (psrID) {
    case 2:
        // The order of the push_back calls is the index by which the register store addresses a
        // field, not the bit order. With the start value 0x0FFF0FFF both 12-bit fields are 0xFFF
        // and show "None", while bits 30 and 31 are 0 and show "No".
        fields.push_back(Subregister::subregister(TMJSubregisterValueType::number, "PG/Text", 0, 12, &noneFFF, this));
        fields.push_back(Subregister::boolSubregister("PG/Text Disp", 31, 1, yes, no, this));
        fields.push_back(Subregister::subregister(TMJSubregisterValueType::number, "Pip PG/Text", 16, 12, &noneFFF, this));
        fields.push_back(Subregister::boolSubregister("Pip PG/Text Disp", 30, 1, yes, no, this));
        return;
    case 14:
        fields.push_back(Subregister::subregister(TMJSubregisterValueType::number, "Sec. Video", 8, 8, &noneFF, this));
        fields.push_back(Subregister::boolSubregister("Sec. Video Disp", 31, 1, yes, no, this));
        fields.push_back(Subregister::subregister(TMJSubregisterValueType::key, "Sec. Video Size", 24, 4, &pipSizeValues, this));
        fields.push_back(Subregister::subregister(TMJSubregisterValueType::number, "Sec. Audio", 0, 8, &secondaryAudioValues, this));
        fields.push_back(Subregister::boolSubregister("Sec. Audio Disp", 30, 1, yes, no, this));
        return;
    case 15: {
        static const std::pair<const char*, const Values*> capabilities[] = {
            {"LPCM 48/96", &capability1},  {"LPCM 192", &capability0},     {"DD+Indep.", &capability1},
            {"DD+Dep.", &capability0},     {"DTS-HD Core", &capability1},  {"DTS-HD Ext.", &capability0},
            {"Lossless Dig.", &capability1}, {"Lossless MLP", &capability0},
        };
        // Eight 2-bit fields fill bits 0 to 15 in table order, so inserting or moving an entry
        // shifts the bits of those after it. The value 0x1111 gives 1, 0, 1, 0 and so on, shown as
        // "Stereo" and "Incapable" in turn.
        uint32_t shift = 0;
        for (const auto& [name, values] : capabilities) {
            fields.push_back(Subregister::subregister(TMJSubregisterValueType::key, name, shift, 2, values, this));
            shift += 2;
        }
        return;
    }
    case 29:
        fields.push_back(Subregister::boolSubregister("Secondary", 0, 1, yes, no, this));
        fields.push_back(Subregister::boolSubregister("PAL", 1, 1, yes, no, this));
        return;
    case 31:
        // The value 0x30200 has 3 in bits 16 to 19, shown as "2", and 0x200 in the low 16 bits,
        // shown as "2.0".
        fields.push_back(Subregister::subregister(TMJSubregisterValueType::key, "Profile", 16, 4, &profileValues, this));
        fields.push_back(Subregister::subregister(TMJSubregisterValueType::key, "Version", 0, 16, &versionValues, this));
        return;
    default:
        break;
    }
    static const SingleField wholeRegister{32, nullptr, TMJSubregisterValueType::number};
    const SingleField* field = singleFieldOfPsr(psrID);
    // A PSR in neither the switch nor the table, such as PSR 21, becomes a single signed 32-bit
    // number.
    fields.push_back(singleSubregister(psrName(psrID), field ? *field : wholeRegister, this));
}
