/*
 * Interprets one command set, a command at a time. A step adjusts the index to edits of the
 * command list and then executes the current command, or terminates once the index is behind the
 * last one. Handlers return whether the index may advance; false leaves it where the handler put
 * it, as for a jump or a command that failed its checks. The registers and the movie, button and
 * suspended executions live in the tracer, and handlers switch them there. A command that starts a
 * playlist or calls an object leaves the movie execution deferred, and the step after that only
 * moves it on.
 */
#include "TMJTracerExecution.h"

#include <algorithm>
#include <cmath>

#include "TMBFailure.h"
#include "TMBShared.h"
#include "TMDIGButton.h"
#include "TMDIndexFile.h"
#include "TMDMovieObject.h"
#include "TMDPlayitem.h"
#include "TMDPlaylistFile.h"
#include "TMDPlaymark.h"
#include "TMDTitle.h"
#include "TMJMessage.h"
#include "TMJStrings.h"
#include "TMJTracer.h"
#include "TMJTracerObserver.h"
#include "TMJTracerPlayback.h"

namespace {
// Marks a play item or mark argument that was not given, a failed start time lookup, and the owner
// number of a command set without a movie object or button.
constexpr uint32_t notFound = 0x7FFFFFFF;
constexpr uint32_t lastGpr = 4095;
constexpr uint32_t psrLimit = 128;
// Written to PSR 5 when no chapter number applies.
constexpr int32_t chapterNone = 0xFFFF;

std::string text(TMJMessage::Key key) { return TMJStrings::table().text(key); }

// Operations refused with an error when a movie object runs them; executeCommand tests this before
// any handler is reached.
bool isButtonOnly(uint32_t operation) {
    switch (operation) {
    case TMDOperationLinkPlayitem:
    case TMDOperationLinkPlaymark:
    case TMDOperationTerminatePlaylist:
    case TMDOperationEnableButton:
    case TMDOperationDisableButton:
    case TMDOperationPopupMenuOff:
    case TMDOperationStillOn:
    case TMDOperationStillOff: return true;
    default: return false;
    }
}

// The counterpart for buttons: only a movie execution can start a playlist, while a button links
// within the playback that is already there.
bool isMovieObjectOnly(uint32_t operation) {
    return operation == TMDOperationPlayPlaylist || operation == TMDOperationPlayPlaylistPlayitem ||
           operation == TMDOperationPlayPlaylistPlaymark;
}

// The 32-bit result of a set operation on the unsigned words d and s; none for a division by zero.
std::optional<uint32_t> setResult(uint32_t operation, uint32_t d, uint32_t s) {
    // Unsigned arithmetic wraps where signed overflow would be undefined: 0 - 1 gives 0xFFFFFFFF,
    // stored in the register as -1. Bit numbers and shift counts are reduced modulo 32 because a
    // shift by 32 or more is undefined, so a count of 33 shifts by 1.
    switch (operation) {
    case TMDOperationMove: return s;
    case TMDOperationAdd: return d + s;
    case TMDOperationSub: return d - s;
    case TMDOperationMul: return d * s;
    case TMDOperationDiv: return s == 0 ? std::nullopt : std::optional<uint32_t>(d / s);
    case TMDOperationMod: return s == 0 ? std::nullopt : std::optional<uint32_t>(d % s);
    case TMDOperationAnd: return d & s;
    case TMDOperationOr: return d | s;
    case TMDOperationXor: return d ^ s;
    case TMDOperationBitSet: return d | (1u << (s % 32));
    case TMDOperationBitClear: return d & ~(1u << (s % 32));
    case TMDOperationShiftLeft: return d << (s % 32);
    case TMDOperationShiftRight: return d >> (s % 32);
    default: return std::nullopt;
    }
}
}  // namespace

std::shared_ptr<TMJTracerExecution> TMJTracerExecution::executionWithMovieObject(const TMBRef<TMDMovieObject>& movieObject,
                                                                                 TMJTracer& tracer) {
    return movieObject ? executionWithCommandSet(movieObject->commandSet(), tracer) : nullptr;
}

std::shared_ptr<TMJTracerExecution> TMJTracerExecution::executionWithButton(const TMBRef<TMDIGButton>& button, TMJTracer& tracer) {
    return button ? executionWithCommandSet(button->commandSet(), tracer) : nullptr;
}

std::shared_ptr<TMJTracerExecution> TMJTracerExecution::executionWithCommandSet(const TMBRef<TMDCommandSet>& commandSet,
                                                                                TMJTracer& tracer) {
    if (!commandSet) return nullptr;
    return std::shared_ptr<TMJTracerExecution>(new TMJTracerExecution(commandSet, tracer));
}

// A command set with a movie object makes a movie execution, and one without is treated as a
// button's. This flag decides which operations are allowed, whether commands that end a button
// execution advance, and what termination clears in the tracer.
TMJTracerExecution::TMJTracerExecution(const TMBRef<TMDCommandSet>& commandSet, TMJTracer& tracer)
    : tracer_(tracer), commandSet_(commandSet), isMovieExecution_(commandSet->movieObject() != nullptr), ownerNumber_(notFound) {
    if (auto movieObject = TMBCast<TMDMovieObject>(commandSet->movieObject())) ownerNumber_ = movieObject->movieObjectIndex();
    else if (auto button = TMBCast<TMDIGButton>(commandSet->button())) ownerNumber_ = button->buttonID();
    selectCommandIndex(0);
}

TMJTracerExecution::~TMJTracerExecution() = default;

std::size_t TMJTracerExecution::commandCount() const { return commandSet_->countOfCommands(); }

// Keeps index, command and command struct in step, so the index should be changed through here. An
// index behind the last command is valid and makes the next step terminate; the struct then
// carries noCommandOperation, so no earlier operation lingers in it.
void TMJTracerExecution::selectCommandIndex(std::size_t index) {
    currentCommandIndex_ = index;
    currentCommand_ = index < commandCount() ? commandSet_->objectInCommandsAtIndex(index) : nullptr;
    if (currentCommand_) {
        currentCommandStruct_ = currentCommand_->commandStruct();
    } else {
        currentCommandStruct_ = TMDCommandStruct{};
        currentCommandStruct_.operation = noCommandOperation;
    }
}

// Neither the state nor the index changes here. Whether the failed command is executed again by
// the next step depends on what its handler returns.
void TMJTracerExecution::recordError(const std::string& message) {
    error_ = TMBShared::appError(message);
    if (tracer_.observer()) tracer_.observer()->tracerDidRecordError(message);
}

bool TMJTracerExecution::isValueBreakpointReached() const { return tracer_.registers().isValueBreakpointReached(); }

void TMJTracerExecution::dropPlayback() { currentPlayback_.reset(); }

// Back to the first command and the idle state, from which the next step takes a new snapshot of
// the commands. The tracer's references to this execution are left as they are.
void TMJTracerExecution::stopExecution() {
    previousCommands_.clear();
    state_ = TMJExecutionState::idle;
    dropPlayback();
    selectCommandIndex(0);
    error_ = nullptr;
}

// Edits of the command list while it runs: the index follows the current command, or moves past the
// nearest earlier command that is still there when the current one went.
void TMJTracerExecution::followCommandEdits() {
    const std::size_t count = commandCount();
    bool unchanged = count == previousCommands_.size();
    // Commands are compared by identity with the snapshot of the last step, so an unchanged list
    // costs no copy.
    for (std::size_t i = 0; unchanged && i < count; ++i)
        unchanged = commandSet_->objectInCommandsAtIndex(i).get() == previousCommands_[i].get();
    if (unchanged) return;
    std::vector<TMDCommandRef> commands;
    for (std::size_t i = 0; i < count; ++i) commands.push_back(commandSet_->objectInCommandsAtIndex(i));
    auto indexOf = [&](const TMDCommandRef& command) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < commands.size(); ++i)
            if (commands[i].get() == command.get()) return i;
        return std::nullopt;
    };
    if (auto index = currentCommand_ ? indexOf(currentCommand_) : std::nullopt) {
        selectCommandIndex(*index);
    } else if (currentCommand_) {
        dropPlayback();
        if (state_ == TMJExecutionState::deferred) state_ = TMJExecutionState::running;
        // Searches backward from the removed command for one that survived, and continues behind
        // it. With A, B, C, D and C current at index 2, deleting C finds B at 1 and gives index 2,
        // now D. If nothing before it survived, execution continues at index 0.
        std::size_t newIndex = 0;
        for (std::size_t i = std::min(currentCommandIndex_, previousCommands_.size()); i-- > 0;) {
            if (auto found = indexOf(previousCommands_[i])) {
                newIndex = *found + 1;
                break;
            }
        }
        selectCommandIndex(newIndex);
    } else {
        // Without a current command the index stood at the end. It is clamped to a shortened list;
        // in a lengthened one it now names the first command appended.
        selectCommandIndex(std::min(currentCommandIndex_, count));
    }
    previousCommands_ = std::move(commands);
}

void TMJTracerExecution::stepExecution() {
    // Handlers can make the tracer give up its last reference to this execution. The local
    // reference keeps the object alive until the step is over.
    const std::shared_ptr<TMJTracerExecution> keepAlive = shared_from_this();
    switch (state_) {
    case TMJExecutionState::idle:
        previousCommands_.clear();
        for (std::size_t i = 0; i < commandCount(); ++i) previousCommands_.push_back(commandSet_->objectInCommandsAtIndex(i));
        // The list may have changed while idle, so the command at the index is loaded again.
        selectCommandIndex(currentCommandIndex_);
        state_ = TMJExecutionState::running;
        break;
    case TMJExecutionState::running:
        followCommandEdits();
        break;
    case TMJExecutionState::deferred:
        // This step executes nothing: it drops the playback, if there is one, and moves the index
        // on. The next step executes the command found there.
        followCommandEdits();
        state_ = TMJExecutionState::running;
        dropPlayback();
        stepExecutionNext();
        return;
    case TMJExecutionState::terminated:
        TMB_FAIL("TMJTracerExecution", "stepExecution", "Invalid execution state");
    }
    // Cleared for each command, which lets recordMissingTarget tell whether this very command has
    // already recorded an error.
    error_ = nullptr;
    if (currentCommandIndex_ < commandCount())
        stepExecutionExecute();
    else
        stepExecutionTerminate();
}

void TMJTracerExecution::stepExecutionNext() {
    // The index stops one behind the last command, the position that terminates the execution.
    if (currentCommandIndex_ < commandCount()) selectCommandIndex(currentCommandIndex_ + 1);
}

void TMJTracerExecution::stepExecutionTerminate() {
    state_ = TMJExecutionState::terminated;
    // The end of a button's commands ends only the button execution. The end of a movie object's
    // commands also clears the button and suspended executions.
    if (!isMovieExecution_) {
        endButtonExecution();
        return;
    }
    tracer_.setButtonExecution(nullptr);
    tracer_.setSuspendedExecution(nullptr);
    // The slot is emptied only if it still holds this execution, so a different one found there
    // stays in place.
    if (tracer_.movieExecution().get() == this) tracer_.setMovieExecution(nullptr);
}

void TMJTracerExecution::endButtonExecution() { tracer_.setButtonExecution(nullptr); }

void TMJTracerExecution::stepExecutionExecute() {
    tracer_.registers().clearValueChanges();
    if (tracer_.observer()) tracer_.observer()->tracerWillExecuteCommand(*this, currentCommandIndex_, *currentCommand_);
    tracer_.noteCommandExecuted();
    // A copy, because selectCommandIndex overwrites currentCommandStruct_ while the handler may
    // still be using its argument. The normalOperand methods do read the member, so handlers fetch
    // operands before they select another command.
    const TMDCommandStruct s = currentCommandStruct_;
    // A started playlist returns true but leaves the state deferred, so the index waits on its
    // command while the playback exists. If the playlist could not be started, the state is still
    // running and the command is passed over.
    if (executeCommand(s) && state_ == TMJExecutionState::running) stepExecutionNext();
}

// Tests the form of the command first, then whether its owner may use the operation, before any
// handler can touch a register. Operations with a handler of their own are matched next, and the
// remaining set and compare operations by their group.
bool TMJTracerExecution::executeCommand(const TMDCommandStruct& s) {
    if (s.info.operandsType == TMDFormInvalid) {
        executeInvalidCommand();
        return false;
    }
    if (isMovieExecution_ && isButtonOnly(s.operation)) {
        recordError(text(TMJMessage::tracerCommandNotForMovieObject));
        return false;
    }
    if (!isMovieExecution_ && isMovieObjectOnly(s.operation)) {
        recordError(text(TMJMessage::tracerCommandNotForButton));
        return false;
    }
    switch (s.operation) {
    // These operations have no effect on the registers or the playback here; the index just
    // advances.
    case TMDOperationNop:
    case TMDOperationSetNavigationTimer:
    case TMDOperationSetSecondaryStream:
    case TMDOperationEnableButton:
    case TMDOperationDisableButton:
    case TMDOperationStillOn:
    case TMDOperationStillOff: return true;
    // The index stays on the break, so another step executes it again.
    case TMDOperationBreak: recordError(text(TMJMessage::tracerBreakExecuted)); return false;
    case TMDOperationGoTo: executeGoTo(); return false;
    case TMDOperationJumpObject: executeJumpMovieObject(operandMovieObject(), nullptr); return false;
    case TMDOperationCallObject: executeCallMovieObject(operandMovieObject(), nullptr); return false;
    case TMDOperationJumpTitle: {
        // A jump to a title gives up the suspended execution, even if the title turns out to be
        // missing. A jump to a movie object leaves it in place.
        tracer_.setSuspendedExecution(nullptr);
        const TMBRef<TMDTitle> title = nonBdjOperandTitle();
        executeJumpMovieObject(tracer_.movieObjectForTitle(title), title);
        return false;
    }
    case TMDOperationCallTitle: {
        const TMBRef<TMDTitle> title = nonBdjOperandTitle();
        executeCallMovieObject(tracer_.movieObjectForTitle(title), title);
        return false;
    }
    case TMDOperationResume: executeResume(); return false;
    case TMDOperationPlayPlaylist: executePlaylist(normalOperand1(), notFound, notFound); return true;
    case TMDOperationPlayPlaylistPlayitem: {
        // Read in a statement of its own because C++ does not fix the order in which arguments are
        // evaluated; errors in operand 1 are thus recorded before those in operand 2.
        const int32_t playlist = normalOperand1();
        executePlaylist(playlist, static_cast<uint32_t>(normalOperand2()), notFound);
        return true;
    }
    case TMDOperationPlayPlaylistPlaymark: {
        const int32_t playlist = normalOperand1();
        executePlaylist(playlist, notFound, static_cast<uint32_t>(normalOperand2()));
        return true;
    }
    case TMDOperationLinkPlayitem: executeLink(static_cast<uint32_t>(normalOperand1()), notFound); return true;
    case TMDOperationLinkPlaymark: executeLink(notFound, static_cast<uint32_t>(normalOperand1())); return true;
    case TMDOperationTerminatePlaylist: executeTerminatePlaylist(); return false;
    case TMDOperationPopupMenuOff: executePopupMenuOff(); return false;
    case TMDOperationSwap: return executeSetSwap(s);
    case TMDOperationRnd: return executeSetRandom(s);
    case TMDOperationSetStream: return executeSetStream(s);
    case TMDOperationSetButtonPage: return executeSetButtonPage(s);
    default: break;
    }
    // Move and CompareEQ stand for their whole groups in primaryOperation; the handlers then look
    // at the exact operation.
    if (s.info.primaryOperation == TMDOperationMove) return executeSetGeneral(s);
    if (s.info.primaryOperation == TMDOperationCompareEQ) return executeCompare(s);
    executeInvalidCommand();
    return false;
}

bool TMJTracerExecution::failValidity(TMJMessage::Key key) {
    recordError(text(key));
    return false;
}

void TMJTracerExecution::executeInvalidCommand() { recordError(text(TMJMessage::tracerCommandInvalid)); }

// Resolves an operand to its value: the number itself, or the content of the GPR or PSR it names.
// The number is compared unsigned, so -1 becomes 4294967295 and fails the range test. A bad
// register number or type records an error for the operand concerned and reads as 0.
int32_t TMJTracerExecution::operandValue(int32_t value, uint32_t type, bool isOperand2) {
    const uint32_t number = static_cast<uint32_t>(value);
    switch (type) {
    case TMDOperandImmediate: return value;
    case TMDOperandGPR:
        if (number <= lastGpr) return tracer_.registers().valueForGprID(number);
        break;
    case TMDOperandPSR:
        if (number < psrLimit) return tracer_.registers().valueForPsrID(number);
        break;
    default: break;
    }
    recordError(text(isOperand2 ? TMJMessage::tracerOperand2Invalid : TMJMessage::tracerOperand1Invalid));
    return 0;
}

int32_t TMJTracerExecution::normalOperand1() {
    const TMDCommand2OperandStruct& dual = currentCommandStruct_.operands.dual;
    return operandValue(dual.operand1, dual.operand1Type, false);
}

int32_t TMJTracerExecution::normalOperand2() {
    const TMDCommand2OperandStruct& dual = currentCommandStruct_.operands.dual;
    // Only the dual layout has a second operand; for another layout the field is not read.
    if (currentCommandStruct_.info.structureType != TMDLayoutDual) {
        recordError(text(TMJMessage::tracerOperand2Invalid));
        return 0;
    }
    return operandValue(dual.operand2, dual.operand2Type, true);
}

// Unlike operandValue this has no error path: the register number is cut to its low 12 bits, so
// 4096 reads GPR 0.
int32_t TMJTracerExecution::registerOrImmediate(int32_t value, bool isImmediate) const {
    return isImmediate ? value : tracer_.registers().valueForGprID(static_cast<uint32_t>(value) & lastGpr);
}

bool TMJTracerExecution::executeSetGeneral(const TMDCommandStruct& s) {
    // Operand 1 is the number of the GPR to change, not a value to resolve. The register's old
    // content becomes the left operand of the operation.
    const uint32_t destination = static_cast<uint32_t>(s.operands.dual.operand1);
    if (destination > lastGpr) {
        recordError(text(TMJMessage::tracerSetOperand1Invalid));
        return false;
    }
    const uint32_t d = static_cast<uint32_t>(tracer_.registers().valueForGprID(destination));
    const uint32_t source = static_cast<uint32_t>(normalOperand2());
    const std::optional<uint32_t> result = setResult(s.operation, d, source);
    // An empty result means either a zero divisor or an operation setResult does not know; the
    // operation tells which message fits.
    if (!result) {
        const bool isDivision = s.operation == TMDOperationDiv || s.operation == TMDOperationMod;
        recordError(text(isDivision ? TMJMessage::tracerSetOperand2Zero : TMJMessage::tracerSetOperationInvalid));
        return false;
    }
    tracer_.registers().setValueForGprID(static_cast<int32_t>(*result), destination);
    return true;
}

// Both operands are GPR numbers. Both values are read before either is written, or the second
// register would get its own value back. Swapping a register with itself changes nothing.
bool TMJTracerExecution::executeSetSwap(const TMDCommandStruct& s) {
    const uint32_t first = static_cast<uint32_t>(s.operands.dual.operand1);
    const uint32_t second = static_cast<uint32_t>(s.operands.dual.operand2);
    if (first > lastGpr) return failValidity(TMJMessage::tracerSetOperand1Invalid);
    if (second > lastGpr) return failValidity(TMJMessage::tracerSetOperand2Invalid);
    TMJTracerRegisterStore& registers = tracer_.registers();
    const int32_t a = registers.valueForGprID(first), b = registers.valueForGprID(second);
    registers.setValueForGprID(b, first);
    registers.setValueForGprID(a, second);
    return true;
}

bool TMJTracerExecution::executeSetRandom(const TMDCommandStruct& s) {
    const uint32_t destination = static_cast<uint32_t>(s.operands.dual.operand1);
    if (destination > lastGpr) return failValidity(TMJMessage::tracerSetOperand1Invalid);
    // The limit is unsigned, so an operand of -1 means 4294967295.
    const uint32_t limit = static_cast<uint32_t>(normalOperand2());
    if (limit == 0) return failValidity(TMJMessage::tracerSetOperand2Zero);
    const uint64_t r = tracer_.nextRandomValue();
    // Scales r to the range 1 to limit, provided r is at most 2147483647. The product needs 64
    // bits and is formed before the division to keep its precision. With limit 10, r = 0 gives 1,
    // r = 1073741824 gives 9663676416 / 2147483647 + 1 = 5, and r = 2147483647 gives 10.
    const uint64_t value = r * (uint64_t{limit} - 1) / 2147483647u + 1;
    tracer_.registers().setValueForGprID(static_cast<int32_t>(static_cast<uint32_t>(value)), destination);
    return true;
}

bool TMJTracerExecution::executeCompare(const TMDCommandStruct& s) {
    // A compare decides whether the command behind it runs, so it is refused as the last command.
    if (currentCommandIndex_ + 1 >= commandCount()) return failValidity(TMJMessage::tracerCompareWithoutFollowingCommand);
    const int32_t a = normalOperand1(), b = normalOperand2();
    // Comparisons are signed, unlike the set operations: 0xFFFFFFFF counts as -1 and is less than
    // 0. CompareBC is true when the operands share a set bit, as 6 and 2 do but 6 and 8 do not.
    bool result;
    switch (s.operation) {
    case TMDOperationCompareBC: result = (a & b) != 0; break;
    case TMDOperationCompareEQ: result = a == b; break;
    case TMDOperationCompareNE: result = a != b; break;
    case TMDOperationCompareGE: result = a >= b; break;
    case TMDOperationCompareGT: result = a > b; break;
    case TMDOperationCompareLE: result = a <= b; break;
    case TMDOperationCompareLT: result = a < b; break;
    default: return failValidity(TMJMessage::tracerCompareOperationInvalid);
    }
    // Skipping takes two moves, one here and one in stepExecutionNext: a false compare at index 4
    // goes to 5 here and then to 6. If the skipped command was the last, the next step terminates.
    if (!result) selectCommandIndex(currentCommandIndex_ + 1);
    return true;
}

void TMJTracerExecution::executeGoTo() {
    const int32_t line = normalOperand1();
    // Lines are command indexes counted from 0. The position behind the last command is not a
    // valid target, so a jump cannot be used to terminate.
    if (line < 0 || static_cast<std::size_t>(line) >= commandCount()) {
        recordError(text(TMJMessage::tracerLineNumberInvalid));
        return;
    }
    selectCommandIndex(static_cast<std::size_t>(line));
}

// Sets the audio, subtitle, IG and angle registers, each only if its flag asks for it, except for
// the subtitle display bit, which is written every time. Numbers out of range leave their register
// unchanged and record no error.
bool TMJTracerExecution::executeSetStream(const TMDCommandStruct& s) {
    const TMDCommandPrimaryStreamStruct& p = s.operands.primary;
    TMJTracerRegisterStore& registers = tracer_.registers();
    if (p.shouldSetAudio) {
        const int32_t audio = registerOrImmediate(p.audioStreamID, p.isImmediateAudioSubtitle);
        if (audio >= 1 && audio <= 32) registers.setValueForPsrID(audio, 1);
    }
    uint32_t psr2 = static_cast<uint32_t>(registers.valueForPsrID(2));
    // Bit 31 of PSR 2 holds whether subtitles are displayed. It is stored before the stream number
    // is looked at, so it takes effect even if that number is rejected.
    psr2 = p.shouldDisplaySubtitle ? psr2 | 0x80000000u : psr2 & ~0x80000000u;
    registers.setValueForPsrID(static_cast<int32_t>(psr2), 2);
    if (p.shouldSetSubtitle) {
        const uint32_t subtitle = static_cast<uint32_t>(registerOrImmediate(p.subtitleStreamID, p.isImmediateAudioSubtitle));
        if ((subtitle >= 1 && subtitle <= 255) || subtitle == 0xFFF)
            registers.setValueForPsrID(static_cast<int32_t>((psr2 & 0xFFFF0000u) | subtitle), 2);
    }
    bool advances = true;
    if (p.shouldSetIG) {
        const int32_t ig = registerOrImmediate(p.igStreamID, p.isImmediateIGAngle);
        if (isMovieExecution_) {
            if (ig != 0) registers.setValueForPsrID(ig, 0);
        } else {
            // From a button, an IG change ends the button execution whether or not the number is
            // valid, so the index must not advance. PSR 0 changes only if the playback accepts the
            // number, and is written before the playback is told. An angle in the same command is
            // still set below.
            endButtonExecution();
            advances = false;
            const std::shared_ptr<TMJTracerPlayback> playback = tracer_.movieExecutionPlayback();
            if (playback && playback->isValidIgStreamNumber(static_cast<uint32_t>(ig))) {
                registers.setValueForPsrID(ig, 0);
                playback->changeIgPlaybackCondition();
            }
        }
    }
    if (p.shouldSetAngle) {
        const int32_t angle = registerOrImmediate(p.angleID, p.isImmediateIGAngle);
        // The unsigned comparison rejects negative numbers along with those above 9.
        if (static_cast<uint32_t>(angle) <= 9) registers.setValueForPsrID(angle, 3);
    }
    return advances;
}

bool TMJTracerExecution::executeSetButtonPage(const TMDCommandStruct& s) {
    const TMDCommandButtonPageStruct& b = s.operands.button;
    // Page and button are resolved before anything changes, so a GPR operand yields its value from
    // before this command. An empty value means that the command does not set it.
    std::optional<uint32_t> page, button;
    if (b.shouldSetPage) page = static_cast<uint32_t>(registerOrImmediate(b.pageID, b.isImmediatePage));
    if (b.shouldSetButton) button = static_cast<uint32_t>(registerOrImmediate(b.buttonID, b.isImmediateButton));
    TMJTracerRegisterStore& registers = tracer_.registers();
    const std::shared_ptr<TMJTracerPlayback> playback = tracer_.movieExecutionPlayback();
    if (!isMovieExecution_) endButtonExecution();
    // Without a menu on screen to check against, or from a movie object, the numbers go into PSR
    // 11 (page) and PSR 10 (button) unchecked. Only a movie execution advances, as a button's has
    // just ended.
    if (isMovieExecution_ || !playback || !playback->isMenuOn()) {
        if (page) registers.setValueForPsrID(static_cast<int32_t>(*page), 11);
        if (button) registers.setValueForPsrID(static_cast<int32_t>(*button), 10);
        return isMovieExecution_;
    }
    const uint32_t currentPage = static_cast<uint32_t>(registers.valueForPsrID(11));
    const uint32_t currentButton = static_cast<uint32_t>(registers.valueForPsrID(10));
    // An invalid page discards the whole command, including a button that would be valid on the
    // current page.
    if (page && !playback->isValidPageIndex(*page)) return false;
    if (page && *page != currentPage) {
        // The button must exist on the new page, not on the current one. Otherwise only the page
        // changes: going from page 2, button 5 to page 3 with a button that page lacks sets PSR 11
        // to 3, leaves PSR 10 at 5 here and notifies the playback through the other call.
        if (button && playback->isValidButtonIDForPageIndex(*button, *page)) {
            registers.setValueForPsrID(static_cast<int32_t>(*page), 11);
            registers.setValueForPsrID(static_cast<int32_t>(*button), 10);
            playback->changePageButtonCondition();
        } else {
            registers.setValueForPsrID(static_cast<int32_t>(*page), 11);
            playback->changeButtonPlaybackCondition();
        }
        return false;
    }
    // The page stays, so the button is checked against the current one. Naming the button that is
    // already current, or one the page lacks, does nothing.
    if (button && *button != currentButton && playback->isValidButtonIDForPageIndex(*button, currentPage)) {
        registers.setValueForPsrID(static_cast<int32_t>(*button), 10);
        playback->changePageButtonCondition();
    }
    return false;
}

// A number outside the list gives null, which the jump and call handlers turn into an error.
TMBRef<TMDMovieObject> TMJTracerExecution::operandMovieObject() {
    const int32_t number = normalOperand1();
    if (number < 0 || static_cast<std::size_t>(number) >= tracer_.movieObjectCount()) return nullptr;
    return tracer_.movieObjectAtIndex(static_cast<std::size_t>(number));
}

TMBRef<TMDTitle> TMJTracerExecution::nonBdjOperandTitle() {
    // As an unsigned number a negative operand becomes too large to match a title, unless it
    // equals the top menu's number. Titles count from 1 but are stored from 0, hence number - 1
    // below.
    const uint32_t number = static_cast<uint32_t>(normalOperand1());
    const TMBRef<TMDIndexFile> index = tracer_.bdmvIndex();
    if (!index) return nullptr;
    TMBRef<TMDTitle> title;
    if (number == TMDTitle::topMenuTitleNumber) title = index->topMenuTitle();
    else if (number >= 1 && number <= index->countOfTitles()) title = index->objectInTitlesAtIndex(number - 1);
    // A BD-J title has no movie object to run here. Its own error is recorded first, and
    // recordMissingTarget then keeps that one.
    if (title && title->isBdj()) {
        recordError(TMJStrings::table().format(TMJMessage::tracerTitleIsBdj, number));
        return nullptr;
    }
    return title;
}

// A jump or call without a target would stay on its command and run it again for ever (a player
// ignores it): it is an execution error, the operand naming nothing, unless one was recorded already.
void TMJTracerExecution::recordMissingTarget() {
    if (!error_) recordError(text(TMJMessage::tracerOperand1Invalid));
}

// Replaces the movie execution for good: nothing is backed up and the old one is not suspended.
// PSR 4 and the new execution are in place before the observer hears of the title. The local
// reference matters because the execution being replaced may be this one.
void TMJTracerExecution::executeJumpMovieObject(const TMBRef<TMDMovieObject>& movieObject, const TMBRef<TMDTitle>& title) {
    if (!movieObject) return recordMissingTarget();
    if (title) tracer_.registers().setValueForPsrID(static_cast<int32_t>(title->titleNumber()), 4);
    const std::shared_ptr<TMJTracerExecution> keepAlive = shared_from_this();
    tracer_.setButtonExecution(nullptr);
    tracer_.setMovieExecution(executionWithMovieObject(movieObject, tracer_));
    if (title && tracer_.observer()) tracer_.observer()->tracerDidStartTitle(title->titleNumber());
}

// Like a jump, but the movie execution is suspended so that executeResume can bring it back. When
// a button makes the call, it is the tracer's movie execution that is suspended, and the button
// execution ends.
void TMJTracerExecution::executeCallMovieObject(const TMBRef<TMDMovieObject>& movieObject, const TMBRef<TMDTitle>& title) {
    if (!movieObject) return recordMissingTarget();
    const std::shared_ptr<TMJTracerExecution> keepAlive = shared_from_this();
    if (isMovieExecution_) state_ = TMJExecutionState::deferred;
    // The backup comes before PSR 4 takes the new title number, so it holds the registers as they
    // were at the call.
    tracer_.registers().backupPlaybackPsrs();
    if (title) tracer_.registers().setValueForPsrID(static_cast<int32_t>(title->titleNumber()), 4);
    tracer_.setButtonExecution(nullptr);
    if (tracer_.movieExecution()) {
        // Deferred, so that after a resume its next step moves on from the command it stood on
        // instead of executing it again. It has to be stored as suspended before setMovieExecution
        // replaces it below.
        tracer_.movieExecution()->setCurrentExecutionState(TMJExecutionState::deferred);
        tracer_.setSuspendedExecution(tracer_.movieExecution());
    }
    tracer_.setMovieExecution(executionWithMovieObject(movieObject, tracer_));
    if (title && tracer_.observer()) tracer_.observer()->tracerDidStartTitle(title->titleNumber());
}

// Puts the suspended execution back as the movie execution, still deferred and with any playback
// it had, and then restores the registers saved by the call. The execution that resumes is not
// kept anywhere here.
void TMJTracerExecution::executeResume() {
    const std::shared_ptr<TMJTracerExecution> suspended = tracer_.suspendedExecution();
    if (!suspended) return;
    const std::shared_ptr<TMJTracerExecution> keepAlive = shared_from_this();
    tracer_.setButtonExecution(nullptr);
    tracer_.setMovieExecution(suspended);
    tracer_.registers().restorePlaybackPsrs();
}

// Marks count from 0 and chapters from 1, so mark 0 is chapter 1. There is no chapter without an
// index file, for an interactive title, or when PSR 4 does not name one of the numbered titles.
uint32_t TMJTracerExecution::chapterValueForMark(uint32_t playmarkIndex) const {
    const TMBRef<TMDIndexFile> index = tracer_.bdmvIndex();
    const uint32_t titleNumber = static_cast<uint32_t>(tracer_.registers().valueForPsrID(4));
    if (!index || titleNumber < 1 || titleNumber > index->countOfTitles()) return chapterNone;
    const TMBRef<TMDTitle> title = index->objectInTitlesAtIndex(titleNumber - 1);
    return title->isInteractive() ? chapterNone : playmarkIndex + 1;
}

// Finds where to start in the playlist named by PSR 6 and returns the offset from the play item's
// in time in 45 kHz ticks. With a mark, the ID passed in is ignored and replaced by that of the
// mark's item. Success writes PSR 7 and PSR 5; every failure returns notFound before either is
// touched.
uint32_t TMJTracerExecution::startTimeOffset(uint32_t* playitemID, uint32_t playmarkIndex) {
    const TMBRef<TMDPlaylistFile> playlist =
        tracer_.playlistForPlaylistNumber(static_cast<uint32_t>(tracer_.registers().valueForPsrID(6)));
    if (!playlist) return notFound;
    const std::size_t itemCount = playlist->countOfPlayitems();
    TMBRef<TMDPlayitem> item;
    uint32_t markTime = 0;
    uint32_t chapter = chapterNone;
    if (playmarkIndex != notFound) {
        if (playmarkIndex >= playlist->countOfPlaymarks()) return notFound;
        const TMBRef<TMDPlaymark> mark = playlist->objectInPlaymarksAtIndex(playmarkIndex);
        const uint32_t k = mark->playitemIndex();
        if (k >= itemCount) return notFound;
        uint32_t firstID = 0;
        // Each repetition of a play item has an ID of its own, so an item takes repeatCount + 1 of
        // them. With repeat counts 0, 2 and 0, a mark in the third item gives 1 + 3 = 4.
        for (uint32_t i = 0; i < k; ++i) firstID += playlist->objectInPlayitemsAtIndex(i)->repeatCount() + 1;
        item = playlist->objectInPlayitemsAtIndex(k);
        *playitemID = firstID;
        markTime = mark->playmarkTime45KHz();
        chapter = chapterValueForMark(playmarkIndex);
    } else {
        // The reverse search: the IDs of each item are subtracted until the rest falls within one.
        // With repeat counts 0, 2 and 0, ID 3 leaves 2 after the first item, which is below the
        // second item's 3 IDs.
        uint64_t remaining = *playitemID;
        for (std::size_t i = 0; i < itemCount && !item; ++i) {
            const TMBRef<TMDPlayitem> candidate = playlist->objectInPlayitemsAtIndex(i);
            const uint64_t ids = uint64_t{candidate->repeatCount()} + 1;
            if (remaining < ids) item = candidate;
            else remaining -= ids;
        }
        if (!item) return notFound;
    }
    TMJTracerRegisterStore& registers = tracer_.registers();
    registers.setValueForPsrID(static_cast<int32_t>(*playitemID), 7);
    registers.setValueForPsrID(static_cast<int32_t>(chapter), 5);
    // A mark before the in time gives 0 instead of wrapping around: with an in time of 90000, a
    // mark at 135000 gives 45000, one second, and a mark at 80000 gives 0. Without a mark,
    // markTime is 0 and so is the offset.
    return std::max(item->inTime45KHz(), markTime) - item->inTime45KHz();
}

void TMJTracerExecution::executePlaylist(int32_t playlistNumber, uint32_t playitemID, uint32_t playmarkIndex) {
    // An unknown playlist records no error and leaves the state running, so the command is passed
    // over.
    if (playlistNumber < 0 || !tracer_.playlistForPlaylistNumber(static_cast<uint32_t>(playlistNumber))) return;
    if (currentPlayback_) TMB_FAIL("TMJTracerExecution", "executePlaylistNumber:playitemID:playmarkIndex:", "Current playback cannot be replaced");
    // PSR 6 must be written first, because startTimeOffset takes the playlist from it.
    tracer_.registers().setValueForPsrID(playlistNumber, 6);
    uint32_t id = playitemID == notFound ? 0 : playitemID;
    const uint32_t offset = startTimeOffset(&id, playmarkIndex);
    if (offset == notFound) return;
    std::shared_ptr<TMJTracerPlayback> playback = TMJTracerPlayback::playbackWithTracer(tracer_);
    if (!playback) return;
    // The playback and the deferred state are set before the observer is called and the frame is
    // chosen, so both already find the execution playing.
    currentPlayback_ = playback;
    state_ = TMJExecutionState::deferred;
    if (tracer_.observer()) tracer_.observer()->tracerDidStartPlaylist(static_cast<uint32_t>(playlistNumber));
    // Ticks become whole frames at the rate of the first decoder info, of which there must be at
    // least one. At 25 frames per second an offset of 90000 gives 50, and 3000 gives 1.67, cut to
    // 1. The clamp keeps the conversion to 32 bits defined.
    const double frames = std::trunc(static_cast<double>(offset) * playback->decoderInfos().front().timing().frameRate() / 45000.0);
    playback->setCurrentFrameIndex(playback->frameIndexWithOffset(static_cast<uint32_t>(std::clamp(frames, 0.0, 4294967295.0)), id));
}

// Moves within the movie execution's existing playback instead of creating one, so the playlist in
// PSR 6 stays and the button's commands go on.
void TMJTracerExecution::executeLink(uint32_t playitemID, uint32_t playmarkIndex) {
    const std::shared_ptr<TMJTracerPlayback> playback = tracer_.movieExecutionPlayback();
    uint32_t id = playitemID;
    // This also writes PSR 7 and PSR 5, and it does so before the test for a playback, so they
    // change even when there is none to move.
    const uint32_t offset = startTimeOffset(&id, playmarkIndex);
    if (offset == notFound || !playback) return;
    const double frames = std::trunc(static_cast<double>(offset) * playback->currentFrameRate() / 45000.0);
    playback->setCurrentFrameIndex(playback->frameIndexWithOffset(static_cast<uint32_t>(std::clamp(frames, 0.0, 4294967295.0)), id));
}

// Only the playback and the button execution end. The movie execution stays in the tracer, and its
// commands continue with its next steps.
void TMJTracerExecution::executeTerminatePlaylist() {
    const std::shared_ptr<TMJTracerExecution> keepAlive = shared_from_this();
    if (tracer_.movieExecution()) tracer_.movieExecution()->dropPlayback();
    endButtonExecution();
}

void TMJTracerExecution::executePopupMenuOff() {
    const std::shared_ptr<TMJTracerExecution> keepAlive = shared_from_this();
    endButtonExecution();
    const std::shared_ptr<TMJTracerPlayback> playback = tracer_.movieExecutionPlayback();
    // Only a pop-up menu that is showing is switched off; a menu of another kind stays on, though
    // the button execution has ended either way.
    if (playback && playback->isMenuPopup() && playback->isMenuOn()) playback->setIsMenuOn(false);
}
