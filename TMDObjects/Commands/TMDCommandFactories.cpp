// The factories of TMDCommand: each builds a normalised command, replacing operands outside the
// range of their kind and reporting a warning.
#include "TMBFailure.h"
#include "TMDCommand.h"
#include "TMDObjectsStrings.h"

namespace {

// Used in two ways: it marks a PSR in a set or compare operand, and in the packed operands it says
// that the field it belongs to is to be changed.
constexpr uint32_t bit31 = 0x80000000;
// Effects off in a page operand; display on for secondary video or secondary audio in the stream
// operands.
constexpr uint32_t bit30 = 0x40000000;
// Says that the secondary video size in bits 16 to 19 is to be changed.
constexpr uint32_t bit23 = 0x00800000;
// The change flag of the number in the low half of a stream operand, as bit 31 is for the high
// half.
constexpr uint32_t bit15 = 0x00008000;
// Subtitle display on.
constexpr uint32_t bit14 = 0x00004000;
constexpr uint32_t bit13 = 0x00002000;

// Largest allowed value of an operand kind, the value that replaces a larger one, and the warning.
struct Limit {
    // Inclusive, and compared with the operand as an unsigned word.
    uint32_t maximum;
    // Used without a further check, so it must itself lie within the maximum and fit the field it
    // is packed into.
    uint32_t replacement;
    TMDObjectsMessage::Key warning;
};

// An operand limited differently as an immediate and as a register.
struct OperandLimits {
    // The source and first compare limits put their PSR limit in this slot, because their
    // immediates have no limit.
    Limit immediate;
    Limit reg;
};

// 4095 is 0xFFF, so a GPR number takes twelve bits and fits either half of a packed operand
// without touching the flags above it.
constexpr uint32_t maxGPR = 4095;
constexpr uint32_t maxPSR = 127;

// In the operand tables the first entry applies to an immediate and the second to a register. A
// maximum of 0x7FFFFFFF means that just the values with bit 31 set, which are negative as int32_t,
// are refused.
constexpr OperandLimits lineLimits{{0x7FFFFFFF, 0, TMDObjectsMessage::lineOutOfRange}, {maxGPR, 0, TMDObjectsMessage::lineGprOutOfRange}};
constexpr OperandLimits objectLimits{{0xFFFF, 0, TMDObjectsMessage::movieObjectOutOfRange}, {maxGPR, 0, TMDObjectsMessage::movieObjectGprOutOfRange}};
// The replacement is 1 because 0 would turn a bad title into what the description calls the top
// menu.
constexpr OperandLimits titleLimits{{0xFFFF, 1, TMDObjectsMessage::titleOutOfRange}, {maxGPR, 0, TMDObjectsMessage::titleGprOutOfRange}};
constexpr OperandLimits playlistLimits{{0x7FFFFFFF, 0, TMDObjectsMessage::playlistOutOfRange}, {maxGPR, 0, TMDObjectsMessage::playlistGprOutOfRange}};
constexpr OperandLimits playitemLimits{{0x7FFFFFFF, 0, TMDObjectsMessage::playItemOutOfRange}, {maxGPR, 0, TMDObjectsMessage::playItemGprOutOfRange}};
constexpr OperandLimits playmarkLimits{{0x7FFFFFFF, 0, TMDObjectsMessage::markOutOfRange}, {maxGPR, 0, TMDObjectsMessage::markGprOutOfRange}};
// The immediate replacement 0xFFFF is the value that setButtonPageDescription writes as "none".
// Enabling, disabling and selecting a button share this table.
constexpr OperandLimits buttonLimits{{0xFFFF, 0xFFFF, TMDObjectsMessage::buttonOutOfRange}, {maxGPR, 0, TMDObjectsMessage::buttonGprOutOfRange}};
// Same immediate range as objectLimits, but a bad object becomes 0xFFFF here and 0 there, so the
// two tables can't be merged.
constexpr OperandLimits timerObjectLimits{{0xFFFF, 0xFFFF, TMDObjectsMessage::movieObjectOutOfRange}, {maxGPR, 0, TMDObjectsMessage::timeoutMovieObjectGprOutOfRange}};
constexpr OperandLimits durationLimits{{0xFFFF, 0xFFFF, TMDObjectsMessage::timeoutDurationOutOfRange}, {maxGPR, 0, TMDObjectsMessage::timeoutDurationGprOutOfRange}};
// Eight bits. A larger page becomes 255, not the low byte of the number given.
constexpr OperandLimits pageLimits{{255, 255, TMDObjectsMessage::pageOutOfRange}, {maxGPR, 0, TMDObjectsMessage::pageGprOutOfRange}};
constexpr OperandLimits audioLimits{{255, 255, TMDObjectsMessage::audioStreamOutOfRange}, {maxGPR, 0, TMDObjectsMessage::audioStreamGprOutOfRange}};
// Twelve bits, which leaves bits 13 to 15 of the low half free for the subtitle flags.
constexpr OperandLimits subtitleLimits{{4095, 4095, TMDObjectsMessage::subtitleStreamOutOfRange}, {maxGPR, 0, TMDObjectsMessage::subtitleStreamGprOutOfRange}};
constexpr OperandLimits igLimits{{255, 255, TMDObjectsMessage::igStreamOutOfRange}, {maxGPR, 0, TMDObjectsMessage::igStreamGprOutOfRange}};
constexpr OperandLimits angleLimits{{255, 255, TMDObjectsMessage::angleOutOfRange}, {maxGPR, 0, TMDObjectsMessage::angleGprOutOfRange}};
constexpr OperandLimits videoLimits{{255, 255, TMDObjectsMessage::secondaryVideoStreamOutOfRange}, {maxGPR, 0, TMDObjectsMessage::secondaryVideoStreamGprOutOfRange}};
// The size field holds four bits, so a size register is one of GPR 0 to 15.
constexpr OperandLimits videoSizeLimits{{15, 15, TMDObjectsMessage::pipSizeOutOfRange}, {15, 0, TMDObjectsMessage::pipSizeGprOutOfRange}};
// Decoding reads eight bits of an immediate secondary subtitle stream.
constexpr OperandLimits secondarySubtitleLimits{{255, 255, TMDObjectsMessage::subtitleStreamOutOfRange}, {maxGPR, 0, TMDObjectsMessage::subtitleStreamGprOutOfRange}};
// A plain Limit, because the destination of a set or swap is a GPR and has no immediate case.
constexpr Limit destinationLimit{maxGPR, 0, TMDObjectsMessage::firstOperandGprOutOfRange};
// The entries are positional: PSR first, then GPR. limitedRegister relies on that order.
constexpr OperandLimits firstCompareLimits{{maxPSR, 0, TMDObjectsMessage::firstOperandPsrOutOfRange}, {maxGPR, 0, TMDObjectsMessage::firstOperandGprOutOfRange}};  // PSR, GPR
constexpr OperandLimits sourceLimits{{maxPSR, 0, TMDObjectsMessage::secondOperandPsrOutOfRange}, {maxGPR, 0, TMDObjectsMessage::secondOperandGprOutOfRange}};        // PSR, GPR

// Collects the warning of the last replaced operand into the caller's out-parameter.
class WarningSink {
public:
    // Clearing at once means that an empty text after the call says no operand was replaced, even
    // if the caller reuses the string. A null pointer is accepted, and the warnings are then
    // dropped. Create one sink per command, since a second one would erase the first one's
    // warning.
    explicit WarningSink(std::string* warning) : warning_(warning) {
        if (warning_) warning_->clear();
    }
    uint32_t limited(int32_t value, const Limit& limit) {
        // Negative input becomes a large unsigned word: -1 is 0xFFFFFFFF, above each maximum in
        // this file, so no separate test for negatives is needed.
        const uint32_t word = static_cast<uint32_t>(value);
        if (word <= limit.maximum) return word;
        warn(limit.warning);
        return limit.replacement;
    }
    uint32_t limited(int32_t value, bool immediate, const OperandLimits& limits) {
        return limited(value, immediate ? limits.immediate : limits.reg);
    }
    void warn(TMDObjectsMessage::Key message) {
        // Assigns instead of appending, so the order in which a factory checks its operands
        // decides which warning the caller sees.
        if (warning_) *warning_ = TMDObjectsStrings::text(message);
    }

private:
    std::string* warning_;
};

// Shared path of the commands with one operand. A go-to with register 5000 exceeds 4095, so it
// becomes GPR 0 with the lineGprOutOfRange warning, and the command is still built.
TMDCommandRef singleOperandCommand(uint32_t operation, int32_t operand, bool immediate, const OperandLimits& limits,
                                   std::string* warning) {
    WarningSink sink(warning);
    const uint32_t word = sink.limited(operand, immediate, limits);
    // The limits passed here stay at or below 0x7FFFFFFF, so the word isn't negative and a
    // register operand reads back as a GPR, not as a PSR.
    return TMBMake<TMDCommand>(operation, static_cast<int32_t>(word), immediate);
}

// Shared by the play item and play mark variants, which differ in opcode and in the limits for the
// position.
TMDCommandRef playlistAtCommand(uint32_t operation, int32_t playlist, bool immediate1, int32_t position,
                                bool immediate2, const OperandLimits& positionLimits, std::string* warning) {
    WarningSink sink(warning);
    // The position is checked before the playlist although it is operand 2, so the playlist's
    // warning wins when both are out of range. Swapping the two lines would change the reported
    // text.
    const uint32_t positionWord = sink.limited(position, immediate2, positionLimits);
    const uint32_t playlistWord = sink.limited(playlist, immediate1, playlistLimits);
    return TMBMake<TMDCommand>(operation, static_cast<int32_t>(playlistWord), immediate1,
                               static_cast<int32_t>(positionWord), immediate2);
}

void checkOperandType(uint32_t type, const char* operation) {
    // Compares numerically, so TMDOperandPSR has to stay the highest of the valid kinds. A wrong
    // kind is a caller's error and fails, unlike a wrong number, which is replaced with a warning.
    if (type > TMDOperandPSR) TMB_FAIL("TMDCommand", operation, "Invalid operand type");
}

// A register or immediate operand word of a set or compare command: PSRs carry bit 31.
uint32_t registerWord(uint32_t value, uint32_t type) { return type == TMDOperandPSR ? (value | bit31) : value; }

// Limits register numbers and leaves immediates alone. The result has no PSR mark yet; callers add
// it with registerWord afterwards.
uint32_t limitedRegister(WarningSink& sink, int32_t value, uint32_t type, const OperandLimits& psrAndGprLimits) {
    // An immediate may be any 32-bit pattern, negative values included, so there is nothing to
    // check or replace.
    if (type == TMDOperandImmediate) return static_cast<uint32_t>(value);
    // The member named immediate holds the PSR limit in the tables meant for this function.
    // Passing a table such as lineLimits would apply the wrong maximum to a PSR.
    return sink.limited(value, type == TMDOperandPSR ? psrAndGprLimits.immediate : psrAndGprLimits.reg);
}

}  // namespace

// Commands without operands take no warning argument, since nothing in them can be out of range.
TMDCommandRef TMDCommand::commandNop() { return TMBMake<TMDCommand>(TMDOperationNop); }
TMDCommandRef TMDCommand::commandBreak() { return TMBMake<TMDCommand>(TMDOperationBreak); }
TMDCommandRef TMDCommand::commandResume() { return TMBMake<TMDCommand>(TMDOperationResume); }
TMDCommandRef TMDCommand::commandTerminatePlaylist() { return TMBMake<TMDCommand>(TMDOperationTerminatePlaylist); }
TMDCommandRef TMDCommand::commandPopupMenuOff() { return TMBMake<TMDCommand>(TMDOperationPopupMenuOff); }
TMDCommandRef TMDCommand::commandStillOn() { return TMBMake<TMDCommand>(TMDOperationStillOn); }
TMDCommandRef TMDCommand::commandStillOff() { return TMBMake<TMDCommand>(TMDOperationStillOff); }

TMDCommandRef TMDCommand::commandGoTo(int32_t line, bool immediate, std::string* warning) {
    // An immediate line may use 31 bits, but it isn't compared with the length of the program it
    // will stand in.
    return singleOperandCommand(TMDOperationGoTo, line, immediate, lineLimits, warning);
}

TMDCommandRef TMDCommand::commandJumpToObject(int32_t object, bool immediate, std::string* warning) {
    return singleOperandCommand(TMDOperationJumpObject, object, immediate, objectLimits, warning);
}

TMDCommandRef TMDCommand::commandCallObject(int32_t object, bool immediate, std::string* warning) {
    // Shares objectLimits with the jump, so an object number accepted by one is accepted by the
    // other.
    return singleOperandCommand(TMDOperationCallObject, object, immediate, objectLimits, warning);
}

TMDCommandRef TMDCommand::commandJumpToTitle(int32_t title, bool immediate, std::string* warning) {
    // Title 70000 as an immediate exceeds 0xFFFF and becomes 1; as a register it exceeds 4095 and
    // becomes GPR 0.
    return singleOperandCommand(TMDOperationJumpTitle, title, immediate, titleLimits, warning);
}

TMDCommandRef TMDCommand::commandCallTitle(int32_t title, bool immediate, std::string* warning) {
    return singleOperandCommand(TMDOperationCallTitle, title, immediate, titleLimits, warning);
}

TMDCommandRef TMDCommand::commandPlayPlaylist(int32_t playlist, bool immediate, std::string* warning) {
    return singleOperandCommand(TMDOperationPlayPlaylist, playlist, immediate, playlistLimits, warning);
}

TMDCommandRef TMDCommand::commandPlayPlaylistPlayitem(int32_t playlist, bool immediate1, int32_t playitem,
                                                      bool immediate2, std::string* warning) {
    // The playlist is operand 1 and the play item operand 2, each with its own immediate flag.
    return playlistAtCommand(TMDOperationPlayPlaylistPlayitem, playlist, immediate1, playitem, immediate2,
                             playitemLimits, warning);
}

TMDCommandRef TMDCommand::commandPlayPlaylistPlaymark(int32_t playlist, bool immediate1, int32_t playmark,
                                                      bool immediate2, std::string* warning) {
    return playlistAtCommand(TMDOperationPlayPlaylistPlaymark, playlist, immediate1, playmark, immediate2,
                             playmarkLimits, warning);
}

TMDCommandRef TMDCommand::commandLinkPlayitem(int32_t playitem, bool immediate, std::string* warning) {
    // Uses the same table as the playlist variant, so a play item number is treated alike in both
    // commands.
    return singleOperandCommand(TMDOperationLinkPlayitem, playitem, immediate, playitemLimits, warning);
}

TMDCommandRef TMDCommand::commandLinkPlaymark(int32_t playmark, bool immediate, std::string* warning) {
    return singleOperandCommand(TMDOperationLinkPlaymark, playmark, immediate, playmarkLimits, warning);
}

TMDCommandRef TMDCommand::commandEnableButton(int32_t button, bool immediate, std::string* warning) {
    // An immediate button above 0xFFFF becomes 0xFFFF, whereas a register above 4095 becomes GPR
    // 0.
    return singleOperandCommand(TMDOperationEnableButton, button, immediate, buttonLimits, warning);
}

TMDCommandRef TMDCommand::commandDisableButton(int32_t button, bool immediate, std::string* warning) {
    return singleOperandCommand(TMDOperationDisableButton, button, immediate, buttonLimits, warning);
}

TMDCommandRef TMDCommand::commandSetNavigationTimerObject(int32_t object, bool immediate1, int32_t duration,
                                                          bool immediate2, std::string* warning) {
    WarningSink sink(warning);
    // Duration first, so the object's warning wins. With both immediates at 70000, both become
    // 0xFFFF and the caller reads movieObjectOutOfRange.
    const uint32_t durationWord = sink.limited(duration, immediate2, durationLimits);
    const uint32_t objectWord = sink.limited(object, immediate1, timerObjectLimits);
    return TMBMake<TMDCommand>(TMDOperationSetNavigationTimer, static_cast<int32_t>(objectWord), immediate1,
                               static_cast<int32_t>(durationWord), immediate2);
}

TMDCommandRef TMDCommand::commandSetButtonPage(int32_t page, bool shouldSetPage, bool areEffectsOff,
                                               bool pageImmediate, int32_t button, bool shouldSetButton,
                                               bool buttonImmediate, std::string* warning) {
    WarningSink sink(warning);
    uint32_t r2 = 0;
    // Without a page the whole word stays 0, and areEffectsOff is dropped with it. Page 2 with
    // effects off gives 0x80000000 + 0x40000000 + 2 = 0xC0000002.
    if (shouldSetPage)
        r2 = bit31 | (areEffectsOff ? bit30 : 0) | sink.limited(page, pageImmediate, pageLimits);
    uint32_t r1 = 0;
    // Button 5 gives 0x80000005. Bit 31 is the change flag here, so this word must not be read as
    // PSR 5. The button is checked after the page, and its warning wins.
    if (shouldSetButton) r1 = bit31 | sink.limited(button, buttonImmediate, buttonLimits);
    // The immediate flags follow the caller's bools even when a number isn't set; the missing
    // change flag in the operand is what marks it as unused.
    return TMBMake<TMDCommand>(TMDOperationSetButtonPage, static_cast<int32_t>(r1), buttonImmediate,
                               static_cast<int32_t>(r2), pageImmediate);
}

TMDCommandRef TMDCommand::commandSetStreamAudio(int32_t audio, bool shouldSetAudio, int32_t subtitle,
                                                bool shouldSetSubtitle, bool shouldDisplaySubtitle,
                                                bool audioSubtitleImmediate, int32_t ig, bool shouldSetIG,
                                                int32_t angle, bool shouldSetAngle, bool igAngleImmediate,
                                                std::string* warning) {
    WarningSink sink(warning);
    uint32_t r2 = 0;
    // The angle takes the low half and IG the high half of operand 2. Immediate angle 1 gives
    // 0x8001 and IG 2 adds 0x80020000, so r2 is 0x80028001.
    if (shouldSetAngle) r2 |= bit15 | sink.limited(angle, igAngleImmediate, angleLimits);
    // Limiting before the shift matters: the largest result is GPR 4095, or 0x0FFF0000, which
    // stays below the flags in bits 30 and 31.
    if (shouldSetIG) r2 |= bit31 | (sink.limited(ig, igAngleImmediate, igLimits) << 16);
    // The display flag is stored whether or not a subtitle stream is chosen, so a command can just
    // switch subtitles on or off.
    uint32_t r1 = shouldDisplaySubtitle ? bit14 : 0;
    // Subtitle 3 with display on gives 0x8000 + 0x4000 + 3 = 0xC003.
    if (shouldSetSubtitle) r1 |= bit15 | sink.limited(subtitle, audioSubtitleImmediate, subtitleLimits);
    // Audio 1 adds 0x80010000, so with the subtitle above r1 is 0x8001C003. Audio is checked last,
    // and its warning replaces those for angle, IG and subtitle.
    if (shouldSetAudio) r1 |= bit31 | (sink.limited(audio, audioSubtitleImmediate, audioLimits) << 16);
    return TMBMake<TMDCommand>(TMDOperationSetStream, static_cast<int32_t>(r1), audioSubtitleImmediate,
                               static_cast<int32_t>(r2), igAngleImmediate);
}

TMDCommandRef TMDCommand::commandSetSecondaryStreamVideo(int32_t video, bool shouldSetVideo, int32_t videoSize,
                                                         bool shouldSetVideoSize, bool shouldDisplayVideo,
                                                         bool videoImmediate, int32_t audio, bool shouldSetAudio,
                                                         bool shouldDisplayAudio, int32_t subtitle,
                                                         bool shouldSetSubtitle, bool shouldDisplaySubtitle,
                                                         bool isSubtitleValid, bool audioSubtitleImmediate,
                                                         std::string* warning) {
    // The checks run in the order size, subtitle, video, audio, which isn't the order of the
    // parameters. If several numbers are replaced, the latest of these gives the warning.
    WarningSink sink(warning);
    uint32_t r1 = shouldDisplayVideo ? bit30 : 0;
    // The size uses bits 16 to 19 with its own change flag in bit 23, because bit 31 belongs to
    // the video stream in the low half.
    if (shouldSetVideoSize) r1 |= bit23 | (sink.limited(videoSize, videoImmediate, videoSizeLimits) << 16);
    // These three flags go in first and without conditions, so display and validity can change
    // while both streams stay as they are.
    uint32_t r2 = (shouldDisplayAudio ? bit30 : 0) | (shouldDisplaySubtitle ? bit14 : 0) | (isSubtitleValid ? bit13 : 0);
    if (shouldSetSubtitle) r2 |= bit15 | sink.limited(subtitle, audioSubtitleImmediate, secondarySubtitleLimits);
    // With display on, size 2 and video 1, r1 is 0x40000000 + 0x00820000 + 0x80000001 =
    // 0xC0820001.
    if (shouldSetVideo) r1 |= bit31 | sink.limited(video, videoImmediate, videoLimits);
    // Audio 1 with display on, and subtitle 3 marked valid but not displayed, give r2 =
    // 0xC001A003.
    if (shouldSetAudio) r2 |= bit31 | (sink.limited(audio, audioSubtitleImmediate, audioLimits) << 16);
    return TMBMake<TMDCommand>(TMDOperationSetSecondaryStream, static_cast<int32_t>(r1), videoImmediate,
                               static_cast<int32_t>(r2), audioSubtitleImmediate);
}

// Builds all set operations and the swap. An opcode or kind that doesn't belong here fails; an
// operand number out of range is replaced with a warning.
TMDCommandRef TMDCommand::commandSetWithOperation(uint32_t operation, int32_t operand1, int32_t operand2,
                                                  uint32_t type2, std::string* warning) {
    static const char* const name = "commandSetWithOperation:operand1:operand2:type:warning:";
    TMDCommandInfoStruct info;
    // The opcode comparison must stand first: the call in it fills info, which the form test on
    // its right then reads. An opcode that comes back changed is refused.
    if (operationFromRawOperation(operation, &info) != operation ||
        (info.operandsType != TMDFormSet && info.operandsType != TMDFormSwap))
        TMB_FAIL("TMDCommand", name, "Not a set operation");
    checkOperandType(type2, name);
    WarningSink sink(warning);
    uint32_t source;
    // Two cases need more than a range check, and they are handled before limitedRegister because
    // it would let them through.
    if (operation == TMDOperationSwap && type2 != TMDOperandGPR) {
        sink.warn(TMDObjectsMessage::swapNeedsTwoGprs);
        // Both value and kind are replaced, giving GPR 0. The kind matters below: left as it was,
        // it would still add a PSR mark or an immediate flag.
        source = 0;
        type2 = TMDOperandGPR;
    } else if (operation == TMDOperationRnd && type2 == TMDOperandImmediate && operand2 == 0) {
        // Only an immediate limit can be tested here; the content of a register isn't known when
        // the command is built.
        sink.warn(TMDObjectsMessage::randomLimitZero);
        source = 1;
    } else {
        source = limitedRegister(sink, operand2, type2, sourceLimits);
    }
    // Checked after the source, so a bad destination hides the warning for a bad source.
    const uint32_t destination = sink.limited(operand1, destinationLimit);
    // Moving PSR 4 to GPR 1 gives operand 1 = 1 and operand 2 = 0x80000004 with both immediate
    // flags clear. The false is fixed because the destination is a register.
    return TMBMake<TMDCommand>(operation, static_cast<int32_t>(destination), false,
                               static_cast<int32_t>(registerWord(source, type2)), type2 == TMDOperandImmediate);
}

TMDCommandRef TMDCommand::commandCompareWithOperation(uint32_t operation, int32_t operand1, uint32_t type1,
                                                      int32_t operand2, uint32_t type2, std::string* warning) {
    static const char* const name = "commandCompareWithOperation:operand1:type:operand2:type:warning:";
    TMDCommandInfoStruct info;
    // As in the set factory, the call on the left fills the info tested on the right. Set and swap
    // opcodes fail here.
    if (operationFromRawOperation(operation, &info) != operation || info.operandsType != TMDFormCompare)
        TMB_FAIL("TMDCommand", name, "Not a compare operation");
    checkOperandType(type1, name);
    checkOperandType(type2, name);
    WarningSink sink(warning);
    // Operand 1 is limited before operand 2, so the warning for operand 2 wins, the reverse of the
    // set factory.
    const uint32_t first = limitedRegister(sink, operand1, type1, firstCompareLimits);
    const uint32_t second = limitedRegister(sink, operand2, type2, sourceLimits);
    // The PSR mark goes on after limiting; added earlier, bit 31 would push every PSR over the
    // maximum. Comparing PSR 200 with the value 5 replaces 200 by 0, giving 0x80000000 and 5, with
    // the immediate flag for operand 2 alone.
    return TMBMake<TMDCommand>(operation, static_cast<int32_t>(registerWord(first, type1)), type1 == TMDOperandImmediate,
                               static_cast<int32_t>(registerWord(second, type2)), type2 == TMDOperandImmediate);
}

// Expands to a complete member definition, so the uses below take no semicolon. Each name must
// match a declaration in the class with exactly these parameters.
#define TMD_SET_SHORTHAND(name, operation)                                                                   \
    TMDCommandRef TMDCommand::name(int32_t operand1, int32_t operand2, uint32_t type2, std::string* warning) { \
        return commandSetWithOperation(operation, operand1, operand2, type2, warning);                        \
    }
// A new set operation needs a line here, its declaration, and an opcode that
// operationFromRawOperation classifies as a set.
TMD_SET_SHORTHAND(commandMoveWithOperand1, TMDOperationMove)
TMD_SET_SHORTHAND(commandAddWithOperand1, TMDOperationAdd)
TMD_SET_SHORTHAND(commandSubWithOperand1, TMDOperationSub)
TMD_SET_SHORTHAND(commandMulWithOperand1, TMDOperationMul)
TMD_SET_SHORTHAND(commandDivWithOperand1, TMDOperationDiv)
TMD_SET_SHORTHAND(commandModWithOperand1, TMDOperationMod)
TMD_SET_SHORTHAND(commandRndWithOperand1, TMDOperationRnd)
TMD_SET_SHORTHAND(commandAndWithOperand1, TMDOperationAnd)
TMD_SET_SHORTHAND(commandOrWithOperand1, TMDOperationOr)
TMD_SET_SHORTHAND(commandXorWithOperand1, TMDOperationXor)
TMD_SET_SHORTHAND(commandBitSetWithOperand1, TMDOperationBitSet)
TMD_SET_SHORTHAND(commandBitClearWithOperand1, TMDOperationBitClear)
TMD_SET_SHORTHAND(commandShiftLeftWithOperand1, TMDOperationShiftLeft)
TMD_SET_SHORTHAND(commandShiftRightWithOperand1, TMDOperationShiftRight)
#undef TMD_SET_SHORTHAND

TMDCommandRef TMDCommand::commandSwapWithOperand1(int32_t operand1, int32_t operand2, std::string* warning) {
    // Written by hand because it has no kind parameter. Passing TMDOperandGPR means the
    // swapNeedsTwoGprs replacement can't occur on this path, though either number may still be out
    // of range.
    return commandSetWithOperation(TMDOperationSwap, operand1, operand2, TMDOperandGPR, warning);
}

// Differs from the set macro in taking a kind for operand 1 too.
#define TMD_COMPARE_SHORTHAND(name, operation)                                                            \
    TMDCommandRef TMDCommand::name(int32_t operand1, uint32_t type1, int32_t operand2, uint32_t type2,    \
                                   std::string* warning) {                                               \
        return commandCompareWithOperation(operation, operand1, type1, operand2, type2, warning);         \
    }
// Each line fixes just the opcode, so range checks and warnings are the same for all seven
// comparisons.
TMD_COMPARE_SHORTHAND(commandCompareBCWithOperand1, TMDOperationCompareBC)
TMD_COMPARE_SHORTHAND(commandCompareEQWithOperand1, TMDOperationCompareEQ)
TMD_COMPARE_SHORTHAND(commandCompareNEWithOperand1, TMDOperationCompareNE)
TMD_COMPARE_SHORTHAND(commandCompareGEWithOperand1, TMDOperationCompareGE)
TMD_COMPARE_SHORTHAND(commandCompareGTWithOperand1, TMDOperationCompareGT)
TMD_COMPARE_SHORTHAND(commandCompareLEWithOperand1, TMDOperationCompareLE)
TMD_COMPARE_SHORTHAND(commandCompareLTWithOperand1, TMDOperationCompareLT)
#undef TMD_COMPARE_SHORTHAND
