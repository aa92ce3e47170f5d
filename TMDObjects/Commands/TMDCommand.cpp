/*
 * Translates navigation commands between three raw 32-bit words and a decoded structure, driven by
 * one table of operations. Decoding strips the immediate flags from the opcode, finds its table
 * entry and lets the entry's form choose how the operand words are split. Encoding looks up the
 * form again and hands the decoded fields to the factory for that operation. An opcode that is not
 * in the table passes through both directions with its words unchanged. The archiving coder and
 * the description texts rest on the same table.
 */
#include "TMDCommand.h"

#include <algorithm>
#include <cstring>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMBFailure.h"
#include "TMBTransactionValueCoding.h"
#include "TMDObjectsStrings.h"

namespace {

// One row drives decoding, rebuilding and description of an operation. The form selects the
// operand split in decodeOperands and the factory in commandWithStruct, so a new row needs a form
// that both of them handle. The family groups variants under one representative operation: add,
// subtract and the other arithmetic rows all report TMDOperationMove.
struct TableEntry {
    uint32_t operation;
    const char* primaryText;
    const char* secondaryText;  // null when the command has none
    TMDCommandForm form;
    uint32_t family;
};

constexpr uint32_t sameFamily = 0xFFFFFFFF;  // the entry's own operation is its family

// Every valid operation, with its texts, form and family.
const TableEntry commandTable[] = {
    {TMDOperationNop, "Nop", nullptr, TMDFormNoOperands, sameFamily},
    {TMDOperationBreak, "Break", nullptr, TMDFormNoOperands, sameFamily},
    {TMDOperationResume, "Resume", nullptr, TMDFormNoOperands, sameFamily},
    {TMDOperationTerminatePlaylist, "Terminate playlist", nullptr, TMDFormNoOperands, sameFamily},
    {TMDOperationPopupMenuOff, "Popup menu off", nullptr, TMDFormNoOperands, sameFamily},
    {TMDOperationStillOn, "Still on", nullptr, TMDFormNoOperands, sameFamily},
    {TMDOperationStillOff, "Still off", nullptr, TMDFormNoOperands, sameFamily},
    {TMDOperationGoTo, "Go to line", nullptr, TMDFormBranch1, sameFamily},
    {TMDOperationJumpObject, "Jump to object", nullptr, TMDFormBranch1, sameFamily},
    {TMDOperationJumpTitle, "Jump to title", nullptr, TMDFormBranch1, sameFamily},
    {TMDOperationCallObject, "Call object", nullptr, TMDFormBranch1, sameFamily},
    {TMDOperationCallTitle, "Call title", nullptr, TMDFormBranch1, sameFamily},
    {TMDOperationPlayPlaylist, "Play playlist", "from start", TMDFormBranch1, sameFamily},
    {TMDOperationEnableButton, "Enable button", nullptr, TMDFormBranch1, sameFamily},
    {TMDOperationDisableButton, "Disable button", nullptr, TMDFormBranch1, sameFamily},
    {TMDOperationPlayPlaylistPlayitem, "Play playlist", "from item", TMDFormBranch2, TMDOperationPlayPlaylist},
    {TMDOperationPlayPlaylistPlaymark, "Play playlist", "from mark", TMDFormBranch2, TMDOperationPlayPlaylist},
    {TMDOperationLinkPlayitem, "Branch playlist", "to item", TMDFormBranch2, sameFamily},
    {TMDOperationLinkPlaymark, "Branch playlist", "to mark", TMDFormBranch2, TMDOperationLinkPlayitem},
    {TMDOperationSetNavigationTimer, "Timeout to object", "after", TMDFormBranch2, sameFamily},
    {TMDOperationSwap, "Swap", "with", TMDFormSwap, sameFamily},
    {TMDOperationMove, "Set", "=", TMDFormSet, TMDOperationMove},
    {TMDOperationAdd, "Set", "+", TMDFormSet, TMDOperationMove},
    {TMDOperationSub, "Set", "-", TMDFormSet, TMDOperationMove},
    {TMDOperationMul, "Set", "*", TMDFormSet, TMDOperationMove},
    {TMDOperationDiv, "Set", "/", TMDFormSet, TMDOperationMove},
    {TMDOperationMod, "Set", "MOD", TMDFormSet, TMDOperationMove},
    {TMDOperationRnd, "Set", "random", TMDFormSet, TMDOperationMove},
    {TMDOperationAnd, "Set", "AND", TMDFormSet, TMDOperationMove},
    {TMDOperationOr, "Set", "OR", TMDFormSet, TMDOperationMove},
    {TMDOperationXor, "Set", "XOR", TMDFormSet, TMDOperationMove},
    {TMDOperationBitSet, "Set", "to 1 in bit", TMDFormSet, TMDOperationMove},
    {TMDOperationBitClear, "Set", "to 0 in bit", TMDFormSet, TMDOperationMove},
    {TMDOperationShiftLeft, "Set", "left shift", TMDFormSet, TMDOperationMove},
    {TMDOperationShiftRight, "Set", "right shift", TMDFormSet, TMDOperationMove},
    {TMDOperationCompareBC, "If", "AND", TMDFormCompare, TMDOperationCompareEQ},
    {TMDOperationCompareEQ, "If", "EQ", TMDFormCompare, TMDOperationCompareEQ},
    {TMDOperationCompareNE, "If", "NE", TMDFormCompare, TMDOperationCompareEQ},
    {TMDOperationCompareGE, "If", "GE", TMDFormCompare, TMDOperationCompareEQ},
    {TMDOperationCompareGT, "If", "GT", TMDFormCompare, TMDOperationCompareEQ},
    {TMDOperationCompareLE, "If", "LE", TMDFormCompare, TMDOperationCompareEQ},
    {TMDOperationCompareLT, "If", "LT", TMDFormCompare, TMDOperationCompareEQ},
    {TMDOperationSetButtonPage, "Set button", "page", TMDFormSetButtonPage, sameFamily},
    {TMDOperationSetStream, "Set stream", nullptr, TMDFormSetStream, sameFamily},
    {TMDOperationSetSecondaryStream, "Set secondary", nullptr, TMDFormSetSecondaryStream, sameFamily},
};

// Matches the whole word, so immediate flags must be cleared first or a valid operation is not
// found. Returns null for an unknown operation.
const TableEntry* tableEntryForOperation(uint32_t operation) {
    for (const TableEntry& entry : commandTable)
        if (entry.operation == operation) return &entry;
    return nullptr;
}

uint32_t layoutForForm(uint32_t form) {
    switch (form) {
    case TMDFormNoOperands: return TMDLayoutNone;
    case TMDFormBranch1: return TMDLayoutSingle;
    case TMDFormSetButtonPage: return TMDLayoutButtonPage;
    case TMDFormSetStream: return TMDLayoutPrimaryStream;
    case TMDFormSetSecondaryStream: return TMDLayoutSecondaryStream;
    // Covers the two-operand branch, swap, set and compare forms, which share one operand
    // structure.
    default: return TMDLayoutDual;
    }
}

// The opcode word without the immediate flags that its operand count field says it may carry.
uint32_t clearImmediateFlags(uint32_t rawOperation) {
    // Bits 30-29 hold the operand count. With a count of 1 only the first operand's flag is
    // removed; a second-operand flag then stays in the word and takes part in the table lookup.
    // Counts 0 and 3 clear nothing.
    switch ((rawOperation >> 29) & 0x3) {
    case 1: return rawOperation & ~TMDCommand::operand1ImmediateBit;
    case 2: return rawOperation & ~(TMDCommand::operand1ImmediateBit | TMDCommand::operand2ImmediateBit);
    default: return rawOperation;
    }
}

// Extracts bits high down to low, both included: bitField(0x80050000, 23, 16) is 5. The field must
// be narrower than 32 bits, because a shift by the full width is undefined.
uint32_t bitField(uint32_t word, unsigned high, unsigned low) {
    return (word >> low) & ((1u << (high - low + 1)) - 1);
}

uint8_t bitFlag(uint32_t word, unsigned bit) { return static_cast<uint8_t>((word >> bit) & 1); }

// Archived as its 12 file bytes. Reading rebuilds the command through the factories and refuses bytes
// that they would change: every command a tree holds was built by them, so other bytes were not
// written by an archiver.
[[maybe_unused]] const bool registeredForArchiving = [] {
    TMBTransactionValueCoding::registerObjectCoder(
        "TMDCommand",
        [](const TMBObject& object) {
            const auto bytes = static_cast<const TMDCommand&>(object).commandBytes();
            return TMBValue(TMBValue::Bytes(bytes.begin(), bytes.end()));
        },
        [](const TMBValue& archived) -> TMBRef<TMBObject> {
            // The length has to be tested here, since commandWithBytes treats any other size as a
            // programming error while bad archive data should only give null.
            if (archived.type() != TMBValue::Type::Data || archived.dataValue().size() != TMDCommand::byteLength) return nullptr;
            const TMBValue::Bytes& bytes = archived.dataValue();
            TMDCommandRef command = TMDCommand::commandWithBytes(bytes, nullptr);
            // Decoding drops bits that the form does not use, so comparing the re-encoded bytes
            // with the input reveals them.
            const auto rebuilt = command->commandBytes();
            if (!std::equal(rebuilt.begin(), rebuilt.end(), bytes.begin())) return nullptr;
            return command;
        });
    return true;
}();

}  // namespace

// The shorter constructors leave the unused operands zero and their flags clear, so commands built
// through them have a single representation for equality and hashing.
TMDCommand::TMDCommand(uint32_t operation) : TMDCommand(operation, 0, false, 0, false) {}

TMDCommand::TMDCommand(uint32_t operation, int32_t operand1, bool isImmediate1)
    : TMDCommand(operation, operand1, isImmediate1, 0, false) {}

// Adds the immediate flags to the opcode and stores the operands as given, without masking or
// range checks. A false argument does not clear a flag already present in the operation, which is
// what lets an unrecognised opcode be kept whole.
TMDCommand::TMDCommand(uint32_t operation, int32_t operand1, bool isImmediate1, int32_t operand2, bool isImmediate2)
    : rawOperation_(operation | (isImmediate1 ? operand1ImmediateBit : 0) | (isImmediate2 ? operand2ImmediateBit : 0)),
      rawOperand1_(operand1),
      rawOperand2_(operand2) {}

// A longer buffer is accepted, and the bytes after the first twelve are left as they were.
void TMDCommand::getCommandBytes(std::span<uint8_t> buffer) const {
    if (buffer.size() < byteLength) TMB_FAIL("TMDCommand", "getCommandBytes:length:", "Invalid buffer length for getCommandBytes");
    const std::array<uint8_t, byteLength> bytes = commandBytes();
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
}

std::array<uint8_t, TMDCommand::byteLength> TMDCommand::commandBytes() const {
    // The order is fixed to big-endian whatever the host uses. Three 32-bit words fill the
    // twelve-byte array exactly, so no element stays uninitialized.
    TMBByteWriter writer(TMBByteOrder::BigEndian);
    writer.u32(rawOperation_);
    writer.u32(static_cast<uint32_t>(rawOperand1_));
    writer.u32(static_cast<uint32_t>(rawOperand2_));
    std::array<uint8_t, byteLength> bytes;
    std::copy(writer.bytes().begin(), writer.bytes().end(), bytes.begin());
    return bytes;
}

void TMDCommand::getCommandStruct(TMDCommandStruct* commandStruct, std::size_t length) const {
    // The caller passes the size of its structure, and a smaller one is refused before anything is
    // written to it.
    if (length < sizeof(TMDCommandStruct))
        TMB_FAIL("TMDCommand", "getCommandStruct:length:", "Invalid buffer length for getCommandBytes");
    getCommandStruct(commandStruct, rawOperation_, rawOperand1_, rawOperand2_);
}

TMDCommandStruct TMDCommand::commandStruct() const {
    TMDCommandStruct commandStruct;
    getCommandStruct(&commandStruct, sizeof commandStruct);
    return commandStruct;
}

// Compares the raw words and not the decoded fields, so two commands that differ only in bits the
// decoder ignores are unequal.
bool TMDCommand::isEqualToCommand(const TMDCommand& other) const {
    return rawOperation_ == other.rawOperation_ && rawOperand1_ == other.rawOperand1_ &&
           rawOperand2_ == other.rawOperand2_;
}

bool TMDCommand::isEqual(const TMBObject& other) const {
    // The cast gives null for an object of another class, which makes the result false.
    const auto* command = dynamic_cast<const TMDCommand*>(&other);
    return command && isEqualToCommand(*command);
}

// Uses the same three words as isEqualToCommand, so equal commands have equal hashes. Different
// commands may collide, for example when their two operands are exchanged.
std::size_t TMDCommand::hash() const {
    return rawOperation_ ^ static_cast<uint32_t>(rawOperand1_) ^ static_cast<uint32_t>(rawOperand2_);
}

// Returns the operation without its immediate flags when the table knows it, and otherwise the raw
// word with all its bits. For an add with an immediate second operand the result is
// TMDOperationAdd and info receives family TMDOperationMove, form TMDFormSet and the dual layout.
// Info may be null when only the operation is wanted.
uint32_t TMDCommand::operationFromRawOperation(uint32_t rawOperation, TMDCommandInfoStruct* info) {
    const TableEntry* entry = tableEntryForOperation(clearImmediateFlags(rawOperation));
    if (!entry) {
        if (info) *info = {TMDOperationInvalid, TMDFormInvalid, TMDLayoutDual};
        return rawOperation;
    }
    if (info)
        *info = {entry->family == sameFamily ? entry->operation : entry->family, entry->form, layoutForForm(entry->form)};
    return entry->operation;
}

void TMDCommand::getCommandInfo(TMDCommandInfoStruct* info, std::size_t length, uint32_t rawOperation) {
    if (length < sizeof(TMDCommandInfoStruct))
        TMB_FAIL("TMDCommand", "getCommandInfo:length:forOperation:", "Invalid buffer length for getCommandBytes");
    operationFromRawOperation(rawOperation, info);
}

void TMDCommand::getCommandStruct(TMDCommandStruct* commandStruct, uint32_t rawOperation, int32_t rawOperand1,
                                  int32_t rawOperand2) {
    // Clearing the whole structure gives a defined value to operand fields that the chosen form
    // never sets, including all of them for a command without operands.
    std::memset(commandStruct, 0, sizeof *commandStruct);
    // Must come before decodeOperands, which reads the form and the operation stored here.
    commandStruct->operation = operationFromRawOperation(rawOperation, &commandStruct->info);
    decodeOperands(commandStruct, rawOperation, static_cast<uint32_t>(rawOperand1), static_cast<uint32_t>(rawOperand2));
}

// Splits the two operand words by form and fills the one operand structure that belongs to it. An
// immediate flag in the opcode decides whether a field is a literal or a register number, and
// often how wide the field is.
void TMDCommand::decodeOperands(TMDCommandStruct* s, uint32_t rawOperation, uint32_t r1, uint32_t r2) {
    const bool i1 = operand1ImmediateFor(rawOperation);
    const bool i2 = operand2ImmediateFor(rawOperation);
    // A register number takes the low 12 bits and a literal the whole word: 0x80000005 is register
    // 5, but as an immediate all 32 bits are kept.
    auto value = [](uint32_t word, bool immediate) { return static_cast<int32_t>(immediate ? word : word & 0xFFF); };
    auto low16 = [](uint32_t word) { return static_cast<int32_t>(word & 0xFFFF); };
    // Needs the unmasked word, because the register kind is worked out from it while value() keeps
    // only the low 12 bits.
    auto compareKind = [](uint32_t word, bool immediate) -> uint32_t {
        return immediate ? TMDOperandImmediate : registerOperandTypeFor(static_cast<int32_t>(word));
    };
    TMDCommand2OperandStruct& dual = s->operands.dual;
    switch (s->info.operandsType) {
    case TMDFormBranch1: {
        // Immediate button numbers are 16 bits wide, so 0x00050007 gives button 7; the other
        // single-operand commands keep the full immediate.
        const bool isButton = s->operation == TMDOperationEnableButton || s->operation == TMDOperationDisableButton;
        s->operands.single = {isButton && i1 ? low16(r1) : value(r1, i1), i1 ? TMDOperandImmediate : TMDOperandGPR};
        break;
    }
    case TMDFormBranch2:
        // Both timer operands are cut to 16 bits when immediate, unlike those of the playlist
        // commands. The flag itself is stored as the operand type and later compared with
        // TMDOperandImmediate in commandWithForm2Operands, so that constant has to equal 1.
        if (s->operation == TMDOperationSetNavigationTimer)
            dual = {i1 ? low16(r1) : value(r1, i1), i1, i2 ? low16(r2) : value(r2, i2), i2};
        else
            dual = {value(r1, i1), i1, value(r2, i2), i2};
        break;
    case TMDFormSwap:
        // Both types are fixed to general registers here, whatever the flags say; the flags affect
        // only the masking.
        dual = {value(r1, i1), TMDOperandGPR, value(r2, i2), TMDOperandGPR};
        break;
    case TMDFormSet:
        // The destination is reported as a general register, while the source may be an immediate
        // or either kind of register.
        dual = {value(r1, i1), TMDOperandGPR, value(r2, i2), compareKind(r2, i2)};
        break;
    case TMDFormCompare:
        // Both sides can be an immediate or a register, so each gets its own kind.
        dual = {value(r1, i1), compareKind(r1, i1), value(r2, i2), compareKind(r2, i2)};
        break;
    // The top bit of each word says whether that half applies, and the flags choose the ID width.
    // With an immediate first operand, 0x80000005 means set button 5. An immediate page has 8
    // bits, a page register 12.
    case TMDFormSetButtonPage: {
        TMDCommandButtonPageStruct& b = s->operands.button;
        b.buttonID = static_cast<int32_t>(i1 ? bitField(r1, 15, 0) : bitField(r1, 11, 0));
        b.isImmediateButton = i1;
        b.shouldSetButton = bitFlag(r1, 31);
        b.pageID = static_cast<int32_t>(i2 ? bitField(r2, 7, 0) : bitField(r2, 11, 0));
        b.isImmediatePage = i2;
        b.shouldSetPage = bitFlag(r2, 31);
        b.areEffectsOff = bitFlag(r2, 30);
        break;
    }
    // Each word carries two independent settings, one in each 16-bit half, and one immediate flag
    // covers both. With an immediate first operand, 0x8002C003 means set audio stream 2, set
    // subtitle stream 3 and display it.
    case TMDFormSetStream: {
        TMDCommandPrimaryStreamStruct& p = s->operands.primary;
        p.shouldSetAudio = bitFlag(r1, 31);
        p.audioStreamID = static_cast<int32_t>(i1 ? bitField(r1, 23, 16) : bitField(r1, 27, 16));
        p.shouldSetSubtitle = bitFlag(r1, 15);
        p.shouldDisplaySubtitle = bitFlag(r1, 14);
        // This field is 12 bits wide for both immediate and register operands, unlike the audio
        // field beside it.
        p.subtitleStreamID = static_cast<int32_t>(bitField(r1, 11, 0));
        p.isImmediateAudioSubtitle = i1;
        p.shouldSetIG = bitFlag(r2, 31);
        p.igStreamID = static_cast<int32_t>(i2 ? bitField(r2, 23, 16) : bitField(r2, 27, 16));
        p.shouldSetAngle = bitFlag(r2, 15);
        p.angleID = static_cast<int32_t>(i2 ? bitField(r2, 7, 0) : bitField(r2, 11, 0));
        p.isImmediateIGAngle = i2;
        break;
    }
    // The first word holds the video settings, the second audio and subtitle. With an immediate
    // second operand, 0x8001E002 means set audio 1 without the display bit, and set subtitle 2
    // with its display and valid bits on.
    case TMDFormSetSecondaryStream: {
        TMDCommandSecondaryStreamStruct& v = s->operands.secondary;
        v.shouldSetVideo = bitFlag(r1, 31);
        v.shouldDisplayVideo = bitFlag(r1, 30);
        v.videoStreamID = static_cast<int32_t>(i1 ? bitField(r1, 7, 0) : bitField(r1, 11, 0));
        v.shouldSetVideoSize = bitFlag(r1, 23);
        // The size is a 4-bit literal even when the stream number comes from a register.
        v.videoSize = static_cast<int32_t>(bitField(r1, 19, 16));
        v.isImmediateVideo = i1;
        v.shouldSetAudio = bitFlag(r2, 31);
        v.shouldDisplayAudio = bitFlag(r2, 30);
        v.audioStreamID = static_cast<int32_t>(i2 ? bitField(r2, 23, 16) : bitField(r2, 27, 16));
        v.shouldSetSubtitle = bitFlag(r2, 15);
        v.shouldDisplaySubtitle = bitFlag(r2, 14);
        v.isSubtitleValid = bitFlag(r2, 13);
        v.subtitleStreamID = static_cast<int32_t>(i2 ? bitField(r2, 7, 0) : bitField(r2, 11, 0));
        v.isImmediateAudioSubtitle = i2;
        break;
    }
    // Keeps both words whole and marks them raw, so that commandWithStruct can rebuild an unknown
    // command bit for bit.
    case TMDFormInvalid:
        dual = {static_cast<int32_t>(r1), TMDOperandRaw, static_cast<int32_t>(r2), TMDOperandRaw};
        break;
    // Reached by the form without operands; its fields stay at the zeros written by
    // getCommandStruct.
    default:
        break;
    }
}

// Decodes and then rebuilds through the factories, so the result may differ from the input where a
// known form ignores some bits. The warning pointer may be null.
TMDCommandRef TMDCommand::commandWithBytes(std::span<const uint8_t> bytes, std::string* warning) {
    if (bytes.size() != byteLength) TMB_FAIL("TMDCommand", "commandWithBytes:warning:", "Invalid byte count for commandWithBytes");
    TMBByteReader reader(bytes, TMBByteOrder::BigEndian);
    const uint32_t operation = reader.u32();
    const auto operand1 = static_cast<int32_t>(reader.u32());
    const auto operand2 = static_cast<int32_t>(reader.u32());
    TMDCommandStruct commandStruct;
    getCommandStruct(&commandStruct, operation, operand1, operand2);
    return commandWithStruct(commandStruct, warning);
}

TMDCommandRef TMDCommand::commandWithStruct(const TMDCommandStruct& s, std::string* warning) {
    // Cleared first so that text from an earlier call cannot be taken for a warning about this
    // one.
    if (warning) warning->clear();
    // The form is looked up again from the operation and s.info is not consulted. The operation
    // must come without immediate flags; with them the lookup fails and the command is handled as
    // invalid.
    const TableEntry* entry = tableEntryForOperation(s.operation);
    const TMDCommand2OperandStruct& dual = s.operands.dual;
    if (!entry) {
        if (warning) *warning = TMDObjectsStrings::text(TMDObjectsMessage::invalidCommand);
        // The flags are passed as false because an unknown operation still contains its original
        // bits. The operands come from the dual structure, where the decoder stored the raw words.
        return TMBMake<TMDCommand>(s.operation, dual.operand1, false, dual.operand2, false);
    }
    switch (entry->form) {
    case TMDFormNoOperands:
        return TMBMake<TMDCommand>(s.operation);
    case TMDFormBranch1:
        return commandWithForm1Operand(s, warning);
    case TMDFormBranch2:
        return commandWithForm2Operands(s, warning);
    // Swap shares the set factory. The first operand's type is not passed on, since for both forms
    // it is a register.
    case TMDFormSwap:
    case TMDFormSet:
        return commandSetWithOperation(s.operation, dual.operand1, dual.operand2, dual.operand2Type, warning);
    case TMDFormCompare:
        return commandCompareWithOperation(s.operation, dual.operand1, dual.operand1Type, dual.operand2,
                                           dual.operand2Type, warning);
    case TMDFormSetButtonPage: {
        const TMDCommandButtonPageStruct& b = s.operands.button;
        return commandSetButtonPage(b.pageID, b.shouldSetPage, b.areEffectsOff, b.isImmediatePage, b.buttonID,
                                    b.shouldSetButton, b.isImmediateButton, warning);
    }
    case TMDFormSetStream: {
        const TMDCommandPrimaryStreamStruct& p = s.operands.primary;
        return commandSetStreamAudio(p.audioStreamID, p.shouldSetAudio, p.subtitleStreamID, p.shouldSetSubtitle,
                                     p.shouldDisplaySubtitle, p.isImmediateAudioSubtitle, p.igStreamID, p.shouldSetIG,
                                     p.angleID, p.shouldSetAngle, p.isImmediateIGAngle, warning);
    }
    case TMDFormSetSecondaryStream: {
        const TMDCommandSecondaryStreamStruct& v = s.operands.secondary;
        return commandSetSecondaryStreamVideo(v.videoStreamID, v.shouldSetVideo, v.videoSize, v.shouldSetVideoSize,
                                              v.shouldDisplayVideo, v.isImmediateVideo, v.audioStreamID,
                                              v.shouldSetAudio, v.shouldDisplayAudio, v.subtitleStreamID,
                                              v.shouldSetSubtitle, v.shouldDisplaySubtitle, v.isSubtitleValid,
                                              v.isImmediateAudioSubtitle, warning);
    }
    default:
        // Each form used in commandTable has a case above, so this is reached only when a row with
        // a new form is added without one.
        TMB_FAIL("TMDCommand", "commandWithStruct:warning:", "Unknown command form");
    }
}

TMDCommandRef TMDCommand::commandWithForm1Operand(const TMDCommandStruct& s, std::string* warning) {
    const int32_t operand = s.operands.single.operand1;
    // Anything other than TMDOperandImmediate is treated as a register.
    const bool immediate = s.operands.single.operand1Type == TMDOperandImmediate;
    switch (s.operation) {
    case TMDOperationGoTo: return commandGoTo(operand, immediate, warning);
    case TMDOperationJumpObject: return commandJumpToObject(operand, immediate, warning);
    case TMDOperationCallObject: return commandCallObject(operand, immediate, warning);
    case TMDOperationJumpTitle: return commandJumpToTitle(operand, immediate, warning);
    case TMDOperationCallTitle: return commandCallTitle(operand, immediate, warning);
    case TMDOperationPlayPlaylist: return commandPlayPlaylist(operand, immediate, warning);
    case TMDOperationEnableButton: return commandEnableButton(operand, immediate, warning);
    // Stands for disable button, the one single-operand operation not listed above. A new
    // operation of this form needs its own case, or it would be built as a disable command.
    default: return commandDisableButton(operand, immediate, warning);
    }
}

// Expects an operation of the two-operand branch form, which commandWithStruct has already
// established.
TMDCommandRef TMDCommand::commandWithForm2Operands(const TMDCommandStruct& s, std::string* warning) {
    const TMDCommand2OperandStruct& d = s.operands.dual;
    const bool immediate1 = d.operand1Type == TMDOperandImmediate;
    const bool immediate2 = d.operand2Type == TMDOperandImmediate;
    switch (s.operation) {
    case TMDOperationPlayPlaylistPlayitem:
        return commandPlayPlaylistPlayitem(d.operand1, immediate1, d.operand2, immediate2, warning);
    case TMDOperationPlayPlaylistPlaymark:
        return commandPlayPlaylistPlaymark(d.operand1, immediate1, d.operand2, immediate2, warning);
    // The link factories take one operand, so a second operand in the structure has no influence
    // on the command. An archive holding a stray value there is refused by the byte comparison in
    // the coder.
    case TMDOperationLinkPlayitem: return commandLinkPlayitem(d.operand1, immediate1, warning);
    case TMDOperationLinkPlaymark: return commandLinkPlaymark(d.operand1, immediate1, warning);
    // Handles the navigation timer, the remaining operation of this form; any operation added to
    // the form without a case would end here too.
    default: return commandSetNavigationTimerObject(d.operand1, immediate1, d.operand2, immediate2, warning);
    }
}

const std::map<uint32_t, std::string>& TMDCommand::primaryOperationDescriptions() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Initialization of a local static is thread-safe in C++.
    static const std::map<uint32_t, std::string> descriptions = [] {
        std::map<uint32_t, std::string> texts;
        for (const TableEntry& entry : commandTable) texts.emplace(entry.operation, entry.primaryText);
        // The reserved operations have no table row, so they get a readable name here although
        // commandWithStruct still treats them as invalid.
        texts.emplace(TMDOperationReserved1, "Reserved1");
        texts.emplace(TMDOperationReserved2, "Reserved2");
        return texts;
    }();
    return descriptions;
}

const std::map<uint32_t, std::string>& TMDCommand::secondaryOperationDescriptions() {
    static const std::map<uint32_t, std::string> descriptions = [] {
        std::map<uint32_t, std::string> texts;
        // Rows without a second text are skipped rather than stored empty, which lets
        // operation2Description tell them apart by absence.
        for (const TableEntry& entry : commandTable)
            if (entry.secondaryText) texts.emplace(entry.operation, entry.secondaryText);
        return texts;
    }();
    return descriptions;
}

// Expects an operation without immediate flags, as returned by operationFromRawOperation. An
// unknown one gives "Invalid" instead of a failure.
std::string TMDCommand::operation1Description(uint32_t operation) {
    const auto& texts = primaryOperationDescriptions();
    auto it = texts.find(operation);
    return it == texts.end() ? "Invalid" : it->second;
}

// Gives the second half of a command's wording: add has "Set" as its first text and "+" as its
// second. Commands without a second text and unknown operations both give nullopt.
std::optional<std::string> TMDCommand::operation2Description(uint32_t operation) {
    const auto& texts = secondaryOperationDescriptions();
    auto it = texts.find(operation);
    if (it == texts.end()) return std::nullopt;
    return it->second;
}
