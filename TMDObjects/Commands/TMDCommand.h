/*
 * Carries a player command between three raw words, a decoded TMDCommandStruct and readable text.
 * Callers build commands through the static factories, which hold operands to the limits of their
 * kind, pack numbers and flags into the words, and return a TMDCommandRef together with an
 * optional warning. In the other direction the words are decoded into a TMDCommandStruct whose
 * info part names the operand form, and the description methods choose their wording by that form.
 * Two flag bits in the opcode say whether each operand is a value or a register number, so an
 * operand word can't be interpreted without its opcode.
 */
#pragma once
// One HDMV navigation command: an immutable value of three 32-bit words (opcode, operand 1, operand 2)
// as they stand in movie objects and button programs, with its classification, decoding, factories
// that build normalised commands, and its one-line text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMDCommandStruct.h"

// Declared ahead of the class because the factories inside it return TMDCommandRef, which needs
// the name before the definition is complete.
class TMDCommand;
using TMDCommandRef = TMBRef<TMDCommand>;

// No method changes the words after construction, so one object can be held by several references
// without a copy. A different command means a new object.
class TMDCommand : public TMBObject {
public:
    // Three words of four bytes each.
    static constexpr std::size_t byteLength = 12;
    // Bit 23 of the opcode word. When set, operand 1 is a plain value; when clear, it names a
    // register. In the packed stream commands this one flag covers both numbers held in operand 1.
    static constexpr uint32_t operand1ImmediateBit = 0x00800000;
    // Bit 22, the same flag for operand 2, so the two operands can differ in kind: comparing GPR 3
    // with the value 7 has this bit set and bit 23 clear.
    static constexpr uint32_t operand2ImmediateBit = 0x00400000;

    // Store the words as given, adding the immediate flags on request; no checking (use the factories).
    explicit TMDCommand(uint32_t operation);
    // The factories pass the bare opcode and let the bool put in the flag bit, so they don't merge
    // the immediate bits themselves.
    TMDCommand(uint32_t operation, int32_t operand1, bool isImmediate1);
    TMDCommand(uint32_t operation, int32_t operand1, bool isImmediate1, int32_t operand2, bool isImmediate2);

    // Includes the immediate flags, so it can differ from the TMDOperation constant the command
    // was built with.
    uint32_t rawOperation() const { return rawOperation_; }
    // Bit 31 makes this word negative, and its meaning depends on the form: in a set or compare
    // register operand it marks a PSR, while in the packed stream and button page operands it says
    // that a field is to be changed.
    int32_t rawOperand1() const { return rawOperand1_; }
    int32_t rawOperand2() const { return rawOperand2_; }

    // The 12 file bytes (big-endian words) at the start of the buffer, which must hold at least 12 bytes.
    void getCommandBytes(std::span<uint8_t> buffer) const;
    // Returns its own array, so there is no buffer length for the caller to get right.
    std::array<uint8_t, byteLength> commandBytes() const;
    // The decoded command; the buffer must hold a whole TMDCommandStruct.
    void getCommandStruct(TMDCommandStruct* commandStruct, std::size_t length) const;
    // commandDescription works from this decoded copy and doesn't read the raw words itself.
    TMDCommandStruct commandStruct() const;
    std::string commandDescription() const;

    bool isEqualToCommand(const TMDCommand& other) const;
    std::string className() const override { return "TMDCommand"; }
    bool isEqual(const TMBObject& other) const override;
    // Commands that isEqual treats as equal must give the same hash, or hashed collections lose
    // them; change the two together.
    std::size_t hash() const override;

    // Reading: decode 12 file bytes and rebuild them through the factories (bytes must be 12 long).
    static TMDCommandRef commandWithBytes(std::span<const uint8_t> bytes, std::string* warning);
    static TMDCommandRef commandWithStruct(const TMDCommandStruct& commandStruct, std::string* warning);

    // Classification and decoding.
    static void getCommandStruct(TMDCommandStruct* commandStruct, uint32_t rawOperation, int32_t rawOperand1,
                                 int32_t rawOperand2);
    static void getCommandInfo(TMDCommandInfoStruct* info, std::size_t length, uint32_t rawOperation);
    // The set and compare factories also use this as a check: an opcode is accepted only if it
    // comes back unchanged, and its form is then read from the filled info.
    static uint32_t operationFromRawOperation(uint32_t rawOperation, TMDCommandInfoStruct* info);
    static bool operand1ImmediateFor(uint32_t rawOperation) { return (rawOperation & operand1ImmediateBit) != 0; }
    static bool operand2ImmediateFor(uint32_t rawOperation) { return (rawOperation & operand2ImmediateBit) != 0; }
    // A register word keeps its kind in bit 31: 5 is GPR 5, while 0x80000005 is PSR 5 and reads as
    // negative. Look at the immediate flag first, because an immediate such as -1 is negative too
    // and would be taken for a PSR.
    static uint32_t registerOperandTypeFor(int32_t rawOperand) { return rawOperand < 0 ? TMDOperandPSR : TMDOperandGPR; }

    // Vocabulary.
    static std::string operation1Description(uint32_t operation);
    // None stands for an operation without a second part in its text; registerFormDescription then
    // leaves it out.
    static std::optional<std::string> operation2Description(uint32_t operation);
    // None for a number without a name; operandDescription then falls back to the number, as in
    // "[PSR 21]".
    static std::optional<std::string> psrDescription(uint32_t psr);
    static const std::map<uint32_t, std::string>& primaryOperationDescriptions();
    static const std::map<uint32_t, std::string>& secondaryOperationDescriptions();
    static const std::map<uint32_t, std::string>& psrDescriptions();
    // Text of operand 1 (isOperand2 false) or operand 2 of a command with layout 1 or 2.
    static std::string operandDescription(bool isOperand2, bool allowHex, const TMDCommandStruct& commandStruct);
    // An immediate read as 2 to 4 ASCII letters ("'ABCD'"), or none.
    static std::optional<std::string> characterStringFor(int32_t value);

    // Factories. Each sets *warning to empty first and to a warning text when an operand had to be
    // replaced (the last replaced operand's warning wins). Immediate values are unsigned words.
    static TMDCommandRef commandNop();
    static TMDCommandRef commandBreak();
    static TMDCommandRef commandResume();
    static TMDCommandRef commandTerminatePlaylist();
    static TMDCommandRef commandPopupMenuOff();
    static TMDCommandRef commandStillOn();
    static TMDCommandRef commandStillOff();
    static TMDCommandRef commandGoTo(int32_t line, bool immediate, std::string* warning);
    // An immediate object may go up to 0xFFFF and a register up to GPR 4095; beyond that the
    // operand becomes 0.
    static TMDCommandRef commandJumpToObject(int32_t object, bool immediate, std::string* warning);
    static TMDCommandRef commandCallObject(int32_t object, bool immediate, std::string* warning);
    // An immediate title above 0xFFFF becomes 1. The values 0 and 0xFFFF pass unchanged and are
    // described as top menu and first play.
    static TMDCommandRef commandJumpToTitle(int32_t title, bool immediate, std::string* warning);
    static TMDCommandRef commandCallTitle(int32_t title, bool immediate, std::string* warning);
    static TMDCommandRef commandPlayPlaylist(int32_t playlist, bool immediate, std::string* warning);
    // The two flags are independent, so a fixed playlist can be combined with a play item taken
    // from a register.
    static TMDCommandRef commandPlayPlaylistPlayitem(int32_t playlist, bool immediate1, int32_t playitem,
                                                     bool immediate2, std::string* warning);
    static TMDCommandRef commandPlayPlaylistPlaymark(int32_t playlist, bool immediate1, int32_t playmark,
                                                     bool immediate2, std::string* warning);
    static TMDCommandRef commandLinkPlayitem(int32_t playitem, bool immediate, std::string* warning);
    static TMDCommandRef commandLinkPlaymark(int32_t playmark, bool immediate, std::string* warning);
    static TMDCommandRef commandEnableButton(int32_t button, bool immediate, std::string* warning);
    static TMDCommandRef commandDisableButton(int32_t button, bool immediate, std::string* warning);
    static TMDCommandRef commandSetNavigationTimerObject(int32_t object, bool immediate1, int32_t duration,
                                                         bool immediate2, std::string* warning);
    // The parameters run page first, but the button goes into operand 1 and the page into operand
    // 2. A number whose shouldSet flag is false is ignored: it is neither range checked nor
    // stored.
    static TMDCommandRef commandSetButtonPage(int32_t page, bool shouldSetPage, bool areEffectsOff, bool pageImmediate,
                                              int32_t button, bool shouldSetButton, bool buttonImmediate,
                                              std::string* warning);
    // Audio and subtitle share one immediate flag, as do IG and angle, because each pair is packed
    // into one operand word and the opcode has one flag per operand.
    static TMDCommandRef commandSetStreamAudio(int32_t audio, bool shouldSetAudio, int32_t subtitle,
                                               bool shouldSetSubtitle, bool shouldDisplaySubtitle,
                                               bool audioSubtitleImmediate, int32_t ig, bool shouldSetIG,
                                               int32_t angle, bool shouldSetAngle, bool igAngleImmediate,
                                               std::string* warning);
    // Video and size sit in operand 1 under videoImmediate, audio and subtitle in operand 2 under
    // audioSubtitleImmediate. The display flags and isSubtitleValid are stored even when the
    // matching stream number is not set.
    static TMDCommandRef commandSetSecondaryStreamVideo(int32_t video, bool shouldSetVideo, int32_t videoSize,
                                                        bool shouldSetVideoSize, bool shouldDisplayVideo,
                                                        bool videoImmediate, int32_t audio, bool shouldSetAudio,
                                                        bool shouldDisplayAudio, int32_t subtitle,
                                                        bool shouldSetSubtitle, bool shouldDisplaySubtitle,
                                                        bool isSubtitleValid, bool audioSubtitleImmediate,
                                                        std::string* warning);
    // Set and swap: operand 1 is the destination GPR, operand 2 the source of kind type2.
    static TMDCommandRef commandSetWithOperation(uint32_t operation, int32_t operand1, int32_t operand2,
                                                 uint32_t type2, std::string* warning);
    // Either operand may be an immediate, a GPR or a PSR, whereas a set operation needs a GPR as
    // operand 1.
    static TMDCommandRef commandCompareWithOperation(uint32_t operation, int32_t operand1, uint32_t type1,
                                                     int32_t operand2, uint32_t type2, std::string* warning);
    // The named forms fix the operation and pass the rest to commandSetWithOperation, so they
    // share its checks and warnings.
    static TMDCommandRef commandMoveWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandAddWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandSubWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandMulWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandDivWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandModWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    // An immediate limit of 0 is replaced by 1 with a warning.
    static TMDCommandRef commandRndWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandAndWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandOrWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandXorWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandBitSetWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandBitClearWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandShiftLeftWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandShiftRightWithOperand1(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning);
    // Takes no kind for operand 2, since both sides of a swap are GPRs.
    static TMDCommandRef commandSwapWithOperand1(int32_t operand1, int32_t operand2, std::string* warning);
    static TMDCommandRef commandCompareBCWithOperand1(int32_t operand1, uint32_t type1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandCompareEQWithOperand1(int32_t operand1, uint32_t type1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandCompareNEWithOperand1(int32_t operand1, uint32_t type1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandCompareGEWithOperand1(int32_t operand1, uint32_t type1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandCompareGTWithOperand1(int32_t operand1, uint32_t type1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandCompareLEWithOperand1(int32_t operand1, uint32_t type1, int32_t operand2, uint32_t type2, std::string* warning);
    static TMDCommandRef commandCompareLTWithOperand1(int32_t operand1, uint32_t type1, int32_t operand2, uint32_t type2, std::string* warning);

private:
    static void decodeOperands(TMDCommandStruct* commandStruct, uint32_t rawOperation, uint32_t r1, uint32_t r2);
    static TMDCommandRef commandWithForm1Operand(const TMDCommandStruct& commandStruct, std::string* warning);
    static TMDCommandRef commandWithForm2Operands(const TMDCommandStruct& commandStruct, std::string* warning);
    // Fallback of commandDescription for commands that have neither a packed form nor a title
    // operand.
    static std::string registerFormDescription(const TMDCommandStruct& commandStruct);
    // Separate from the register form because the immediate titles 0 and 0xFFFF are written as
    // names, not numbers.
    static std::string titleFormDescription(const TMDCommandStruct& commandStruct);
    static std::string setStreamDescription(const TMDCommandStruct& commandStruct);
    static std::string setButtonPageDescription(const TMDCommandStruct& commandStruct);
    static std::string setSecondaryStreamDescription(const TMDCommandStruct& commandStruct);

    // Held as an integer with the immediate flags already in place; big-endian order matters only
    // where bytes are read or written.
    uint32_t rawOperation_;
    int32_t rawOperand1_;
    int32_t rawOperand2_;
};
