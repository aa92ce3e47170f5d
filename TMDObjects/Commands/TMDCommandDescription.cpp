// The one-line texts of TMDCommand ("Set GPR 1 = 5") and the player status register names they use.
#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMDCommand.h"

namespace {

// Compares ranges directly, so the result doesn't depend on the locale as isalpha would. Digits,
// spaces and accented letters don't count.
bool isASCIILetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// " %lu" for an immediate, " GPR %lu" for a register.
std::string numberOrRegister(int32_t value, bool immediate) {
    // The cast makes the number unsigned, so an ID stored as -1 is written as 4294967295 rather
    // than with a minus sign.
    return TMBFormat(immediate ? " %lu" : " GPR %lu", static_cast<uint32_t>(value));
}

const char* displayState(bool isOn) { return isOn ? " (disp on)" : " (disp off)"; }

}  // namespace

// The table is built on the first call and kept in a function-local static, whose initialisation
// C++ makes thread-safe. The returned reference therefore stays valid for later calls.
const std::map<uint32_t, std::string>& TMDCommand::psrDescriptions() {
    static const std::map<uint32_t, std::string> descriptions = [] {
        std::map<uint32_t, std::string> names{
            {0, "IG Stream"},          {1, "Primary Audio"},     {2, "PG/Text+PiP"},      {3, "Angle Number"},
            {4, "Title Number"},       {5, "Chapter Number"},    {6, "Playlist ID"},      {7, "Play Item ID"},
            {8, "PTS"},                {9, "Navigation Timer"},  {10, "Selected Button"}, {11, "Page ID"},
            {12, "Text Style"},        {13, "Parental Level"},   {14, "Sec. Audio+Video"}, {15, "Audio Capability"},
            {16, "Audio Language"},    {17, "PG/Text Language"}, {18, "Menu Language"},   {19, "Country Code"},
            {20, "Region Code"},       {29, "Video Capability"}, {30, "Text Capability"}, {31, "Profile+Version"},
            {36, "Backup Title"},      {37, "Backup Chapter"},   {38, "Backup Playlist"}, {39, "Backup Play Item"},
            {40, "Backup PTS"},        {42, "Backup Button"},    {43, "Backup Page"},     {44, "Backup Style"},
        };
        // Registers 48 to 61 differ only in their number, which is part of the name: 48 gives
        // "Subtitle Char. 48". emplace would leave an existing entry alone, so a name added to the
        // list above for this range would win.
        for (uint32_t psr = 48; psr <= 61; ++psr) names.emplace(psr, TMBFormat("Subtitle Char. %lu", psr));
        return names;
    }();
    return descriptions;
}

std::optional<std::string> TMDCommand::psrDescription(uint32_t psr) {
    const auto& names = psrDescriptions();
    auto it = names.find(psr);
    // The numbering has gaps, for example 21 to 28 and 41, so a missing name is a normal result
    // and not a failure.
    if (it == names.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> TMDCommand::characterStringFor(int32_t value) {
    // Unsigned, so that a value with bit 31 set counts as a large four-byte word in the
    // comparisons below and not as a small one.
    const uint32_t word = static_cast<uint32_t>(value);
    // A single byte is left as a number; otherwise the plain value 65 would be shown as 'A'.
    if (word < 0x100) return std::nullopt;
    // Takes the fewest bytes that hold the value, so the leading byte is never zero. 0x656E needs
    // two bytes and becomes 'en'; 0x656E67 needs three and becomes 'eng'.
    const int byteCount = word < 0x10000 ? 2 : word < 0x1000000 ? 3 : 4;
    std::string characters;
    // Runs from the highest byte down, which gives the letters in reading order.
    for (int i = byteCount - 1; i >= 0; --i) {
        const auto c = static_cast<uint8_t>(word >> (8 * i));
        // One byte that isn't a letter rejects the whole word: 0x4130 has the letter A followed by
        // a digit and stays a number.
        if (!isASCIILetter(c)) return std::nullopt;
        characters += static_cast<char>(c);
    }
    return "'" + characters + "'";
}

// The wording depends on both the operand's kind and the command's form. A combination that the
// form doesn't allow is a failure, not a fallback text, so callers must pass a struct whose kind
// and form agree.
std::string TMDCommand::operandDescription(bool isOperand2, bool allowHex, const TMDCommandStruct& s) {
    static const char* const name = "operandDescription:allowHex:commandStruct:";
    const uint32_t layout = s.info.structureType;
    // Checked before any operand is read, because the packed layouts have no value and kind pair
    // to look at.
    if (layout != TMDLayoutSingle && layout != TMDLayoutDual) TMB_FAIL("TMDCommand", name, "No operand descriptions");
    if (isOperand2 && layout == TMDLayoutSingle) TMB_FAIL("TMDCommand", name, "No operand 2 description");
    // Operand 1 is read through dual for the single layout as well, so the two structs must keep
    // that value and its kind in the same place.
    const int32_t value = isOperand2 ? s.operands.dual.operand2 : s.operands.dual.operand1;
    const uint32_t type = isOperand2 ? s.operands.dual.operand2Type : s.operands.dual.operand1Type;
    const uint32_t word = static_cast<uint32_t>(value);
    const uint32_t form = s.info.operandsType;
    const bool isBranch = form == TMDFormBranch1 || form == TMDFormBranch2;
    const bool isSetOrCompare = form == TMDFormSet || form == TMDFormCompare;
    switch (type) {
    case TMDOperandImmediate:
        // Branch numbers are unsigned. With allowHex, 1023 stays decimal and 1024 becomes 0x400;
        // registerFormDescription passes false for these forms, so there they stay decimal.
        if (isBranch) return TMBFormat(allowHex && word >= 1024 ? "0x%lX" : "%lu", word);
        if (isSetOrCompare) {
            // Letters are tried before hex and whatever allowHex says, so comparing with 0x656E
            // shows 'en'.
            if (auto characters = characterStringFor(value)) return *characters;
            // Values that fit a signed byte stay decimal, so -1 is written "-1". Outside that
            // range the bit pattern is shown: 200 becomes 0xC8 and -200 becomes 0xFFFFFF38.
            if (allowHex && (value < -128 || value > 127)) return TMBFormat("0x%lX", word);
            return TMBFormat("%ld", value);
        }
        // The switch relies on TMB_FAIL not returning; otherwise control would run on into the PSR
        // case.
        TMB_FAIL("TMDCommand", name, "Command does not have an immediate operand");
    case TMDOperandPSR:
        if (!isSetOrCompare) TMB_FAIL("TMDCommand", name, "Command does not have a PSR operand");
        // The lookup needs the bare register number, so bit 31 must already be gone from the
        // decoded value.
        if (auto psrName = psrDescription(word)) return "[" + *psrName + "]";
        return TMBFormat("[PSR %lu]", word);
    case TMDOperandGPR:
        // A range test on the form constants: a new form numbered between these two would be
        // accepted here without further change.
        if (form < TMDFormBranch1 || form > TMDFormCompare) TMB_FAIL("TMDCommand", name, "Command does not have a GPR operand");
        return TMBFormat("GPR %lu", word);
    default:
        TMB_FAIL("TMDCommand", name, "No operand descriptions");
    }
}

std::string TMDCommand::commandDescription() const {
    const TMDCommandStruct s = commandStruct();
    // The packed forms leave here first, because their operands are bit fields that
    // registerFormDescription has no wording for.
    switch (s.info.operandsType) {
    case TMDFormInvalid: return "Invalid";
    case TMDFormSetStream: return setStreamDescription(s);
    case TMDFormSetButtonPage: return setButtonPageDescription(s);
    case TMDFormSetSecondaryStream: return setSecondaryStreamDescription(s);
    default: break;
    }
    if (s.operation == TMDOperationJumpTitle || s.operation == TMDOperationCallTitle) return titleFormDescription(s);
    return registerFormDescription(s);
}

std::string TMDCommand::titleFormDescription(const TMDCommandStruct& s) {
    const std::string primary = operation1Description(s.operation);
    // The special names apply to immediates only. In a register operand 0 means GPR 0, whose
    // content isn't known here.
    if (s.operands.single.operand1Type == TMDOperandImmediate) {
        const uint32_t title = static_cast<uint32_t>(s.operands.single.operand1);
        if (title >= 0xFFFF) return TMBFormat("%@ [first play]", primary);
        if (title == 0) return TMBFormat("%@ [top menu]", primary);
    }
    return TMBFormat("%@ %@", primary, operandDescription(false, false, s));
}

std::string TMDCommand::registerFormDescription(const TMDCommandStruct& s) {
    // Hex is for data values; playlist, object and similar numbers stay decimal however large they
    // are.
    const bool allowHex = s.info.operandsType == TMDFormSet || s.info.operandsType == TMDFormCompare;
    const std::string primary = operation1Description(s.operation);
    const std::optional<std::string> secondary = operation2Description(s.operation);
    // The second part of the operation's text goes between the operands, where a sign such as "="
    // belongs: "Set", "GPR 1", "=", "5" give "Set GPR 1 = 5". With one operand it follows that
    // operand.
    switch (s.info.structureType) {
    case TMDLayoutSingle: {
        const std::string operand1 = operandDescription(false, allowHex, s);
        return secondary ? TMBFormat("%@ %@ %@", primary, operand1, *secondary) : TMBFormat("%@ %@", primary, operand1);
    }
    case TMDLayoutDual: {
        const std::string operand1 = operandDescription(false, allowHex, s);
        const std::string operand2 = operandDescription(true, allowHex, s);
        return secondary ? TMBFormat("%@ %@ %@ %@", primary, operand1, *secondary, operand2)
                         : TMBFormat("%@ %@ %@", primary, operand1, operand2);
    }
    // Without operands the text is just the operation's own one or two parts.
    default:
        return secondary ? TMBFormat("%@ %@", primary, *secondary) : primary;
    }
}

std::string TMDCommand::setStreamDescription(const TMDCommandStruct& s) {
    const TMDCommandPrimaryStreamStruct& p = s.operands.primary;
    std::string text = operation1Description(s.operation);
    if (p.shouldSetAudio) text += " | audio" + numberOrRegister(p.audioStreamID, p.isImmediateAudioSubtitle);
    // Written even when no subtitle stream is set, because the display state that follows is a
    // setting of its own.
    text += " | PG/text";
    if (p.shouldSetSubtitle) text += numberOrRegister(p.subtitleStreamID, p.isImmediateAudioSubtitle);
    text += displayState(p.shouldDisplaySubtitle);
    if (p.shouldSetIG) text += " | IG" + numberOrRegister(p.igStreamID, p.isImmediateIGAngle);
    if (p.shouldSetAngle) text += " | angle" + numberOrRegister(p.angleID, p.isImmediateIGAngle);
    return text;
}

std::string TMDCommand::setButtonPageDescription(const TMDCommandStruct& s) {
    const TMDCommandButtonPageStruct& b = s.operands.button;
    std::string text = operation1Description(s.operation);
    // The change flag is tested first, since the button number means nothing without it. Only an
    // immediate 0xFFFF or more reads as "none"; the same number in a register operand would be a
    // register.
    if (!b.shouldSetButton)
        text += " (no change)";
    else if (b.isImmediateButton && static_cast<uint32_t>(b.buttonID) >= 0xFFFF)
        text += " none";
    else
        text += numberOrRegister(b.buttonID, b.isImmediateButton);
    text += " | " + operation2Description(s.operation).value_or("");
    // The effects state is shown only along with a page, matching commandSetButtonPage, which
    // stores it only then.
    if (b.shouldSetPage)
        text += numberOrRegister(b.pageID, b.isImmediatePage) + (b.areEffectsOff ? " (effects off)" : " (effects on)");
    else
        text += " (no change)";
    return text;
}

std::string TMDCommand::setSecondaryStreamDescription(const TMDCommandStruct& s) {
    const TMDCommandSecondaryStreamStruct& v = s.operands.secondary;
    std::string text = operation1Description(s.operation) + " | video";
    if (v.shouldSetVideo) text += numberOrRegister(v.videoStreamID, v.isImmediateVideo);
    // Display states don't depend on the shouldSet flags: a command may show or hide a stream
    // without choosing another one.
    text += displayState(v.shouldDisplayVideo);
    if (v.shouldSetVideoSize) text += TMBFormat(" | size %lu", static_cast<uint32_t>(v.videoSize));
    text += " | audio";
    if (v.shouldSetAudio) text += numberOrRegister(v.audioStreamID, v.isImmediateAudioSubtitle);
    text += displayState(v.shouldDisplayAudio);
    text += " | PG/text";
    if (v.shouldSetSubtitle) text += numberOrRegister(v.subtitleStreamID, v.isImmediateAudioSubtitle);
    text += displayState(v.shouldDisplaySubtitle);
    text += v.isSubtitleValid ? " (PIP valid)" : " (PIP invalid)";
    return text;
}
