#pragma once
// The virtual machine of the tracer: runs the command list of one movie object or one menu button,
// one command per step, against the tracer's registers; branches, calls, starts playlists and
// changes streams and menu state, and records faults of the traced program as execution errors.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMDCommand.h"
#include "TMDCommandSet.h"
#include "TMJMessage.h"

class TMDIGButton;
class TMDMovieObject;
class TMDTitle;
class TMJTracer;
class TMJTracerPlayback;

enum class TMJExecutionState : uint32_t { idle = 0, running = 1, deferred = 2, terminated = 3 };

class TMJTracerExecution : public std::enable_shared_from_this<TMJTracerExecution> {
public:
    static constexpr uint32_t noCommandOperation = 0x80000000;

    static std::shared_ptr<TMJTracerExecution> executionWithMovieObject(const TMBRef<TMDMovieObject>& movieObject, TMJTracer& tracer);
    static std::shared_ptr<TMJTracerExecution> executionWithButton(const TMBRef<TMDIGButton>& button, TMJTracer& tracer);
    // Nothing without a command set.
    static std::shared_ptr<TMJTracerExecution> executionWithCommandSet(const TMBRef<TMDCommandSet>& commandSet, TMJTracer& tracer);
    ~TMJTracerExecution();

    const TMBRef<TMDCommandSet>& commandSet() const { return commandSet_; }
    bool isMovieExecution() const { return isMovieExecution_; }
    // The movie object index of a movie execution, the button ID of a button execution.
    uint32_t ownerNumber() const { return ownerNumber_; }
    TMJExecutionState currentExecutionState() const { return state_; }
    const TMBErrorRef& currentExecutionError() const { return error_; }
    const TMDCommandRef& currentCommand() const { return currentCommand_; }
    const TMDCommandStruct& currentCommandStruct() const { return currentCommandStruct_; }
    std::size_t currentCommandIndex() const { return currentCommandIndex_; }
    const std::shared_ptr<TMJTracerPlayback>& currentPlayback() const { return currentPlayback_; }

    // One step (called by the controller only).
    void stepExecution();
    // Stop: no playback, index 0, no error, state idle.
    void stopExecution();
    void dropPlayback();
    // Stepping started after a call returned (Resume).
    void setCurrentExecutionState(TMJExecutionState state) { state_ = state; }
    bool isValueBreakpointReached() const;
    // The start offset in 45 kHz units for a play item ID (with repetitions) or a mark index of the
    // playlist of PSR 6 (either 0x7FFFFFFF); sets PSR 7 and PSR 5. 0x7FFFFFFF when it fails; the
    // play item ID used comes back through `playitemID`.
    uint32_t startTimeOffset(uint32_t* playitemID, uint32_t playmarkIndex);

private:
    TMJTracerExecution(const TMBRef<TMDCommandSet>& commandSet, TMJTracer& tracer);

    std::size_t commandCount() const;
    void selectCommandIndex(std::size_t index);
    void followCommandEdits();
    void recordError(const std::string& text);
    void stepExecutionNext();
    void stepExecutionTerminate();
    void stepExecutionExecute();
    // Each answers whether the normal advance follows. Operand errors let a command complete with
    // the value 0; a failed check of the command itself leaves it current.
    bool executeCommand(const TMDCommandStruct& s);
    // A failed check of a command records its error and leaves the index where it is.
    bool failValidity(TMJMessage::Key key);
    bool executeSetGeneral(const TMDCommandStruct& s);
    bool executeSetSwap(const TMDCommandStruct& s);
    bool executeSetRandom(const TMDCommandStruct& s);
    bool executeCompare(const TMDCommandStruct& s);
    bool executeSetStream(const TMDCommandStruct& s);
    bool executeSetButtonPage(const TMDCommandStruct& s);
    void executeGoTo();
    void executeResume();
    void recordMissingTarget();
    void executeCallMovieObject(const TMBRef<TMDMovieObject>& movieObject, const TMBRef<TMDTitle>& title);
    void executeJumpMovieObject(const TMBRef<TMDMovieObject>& movieObject, const TMBRef<TMDTitle>& title);
    void executePlaylist(int32_t playlistNumber, uint32_t playitemID, uint32_t playmarkIndex);
    void executeLink(uint32_t playitemID, uint32_t playmarkIndex);
    void executeTerminatePlaylist();
    void executePopupMenuOff();
    void executeInvalidCommand();
    int32_t normalOperand1();
    int32_t normalOperand2();
    int32_t operandValue(int32_t value, uint32_t type, bool isOperand2);
    int32_t registerOrImmediate(int32_t value, bool isImmediate) const;
    TMBRef<TMDMovieObject> operandMovieObject();
    TMBRef<TMDTitle> nonBdjOperandTitle();
    uint32_t chapterValueForMark(uint32_t playmarkIndex) const;
    void endButtonExecution();

    TMJTracer& tracer_;
    TMBRef<TMDCommandSet> commandSet_;
    bool isMovieExecution_;
    uint32_t ownerNumber_;
    TMJExecutionState state_ = TMJExecutionState::idle;
    TMBErrorRef error_;
    TMDCommandRef currentCommand_;
    TMDCommandStruct currentCommandStruct_{};
    std::size_t currentCommandIndex_ = 0;
    std::vector<TMDCommandRef> previousCommands_;
    std::shared_ptr<TMJTracerPlayback> currentPlayback_;
};
