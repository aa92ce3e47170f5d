/*
 * Runs movie object and button commands and the playbacks they start, one cycle at a time, on
 * callbacks of a clock. A cycle steps a command or moves a playback to the frame that is due, then
 * returns the schedule that scheduleExecutionCycle() turns into a timer or a single queued cycle.
 * The run mode methods mostly set flags and ask for one more cycle, so their effect shows in that
 * later cycle. startTime_ and startIndex_ are shared: they pace commands in commandCycle() and
 * frames in playbackCycle(), and each new timer resets them.
 */
#include "TMJTracer.h"

#include <algorithm>
#include <cmath>

#include "TMBFailure.h"
#include "TMBSourceFile.h"
#include "TMBSourceVolume.h"
#include "TMDClipInfoFile.h"
#include "TMDContentReader.h"
#include "TMDIndexFile.h"
#include "TMDMovieObject.h"
#include "TMDMovieObjectFile.h"
#include "TMDPlaylistFile.h"
#include "TMDTitle.h"
#include "TMJTracerClock.h"
#include "TMJTracerObserver.h"
#include "TMJTracerPlayback.h"

TMJTracer::TMJTracer(TMBRef<TMDContent> content, TMBSourceVolume* sourceVolume, TMJTracerClock& clock)
    : content_(std::move(content)), sourceVolume_(sourceVolume), clock_(clock), random_(std::random_device{}()),
      alive_(std::make_shared<bool>(true)) {
    if (!content_) TMB_FAIL("TMJTracer", "initWithModel:", "Initializer failed");
}

TMJTracer::TMJTracer(TMBRef<TMDContent> content, TMBSourceVolume* sourceVolume, std::unique_ptr<TMJTracerClock> clock)
    : TMJTracer(std::move(content), sourceVolume, *clock) {
    // clock_ already refers to the object behind the pointer; moving the pointer does not move
    // that object, so the reference stays valid.
    ownedClock_ = std::move(clock);
}

TMJTracer::~TMJTracer() {
    *alive_ = false;
    // The clock may belong to the caller, so its timer is cancelled only if this tracer started
    // one. Cycles still queued see the cleared flag and do nothing.
    if (hasTimer_) clock_.invalidate();
}

double TMJTracer::now() const { return clock_.now(); }

// Content.

TMBRef<TMDIndexFile> TMJTracer::bdmvIndex() const { return content_->indexFile(); }

std::size_t TMJTracer::movieObjectCount() const {
    const TMBRef<TMDMovieObjectFile> file = content_->movieObjectFile();
    return file ? file->countOfMovieObjects() : 0;
}

TMBRef<TMDMovieObject> TMJTracer::movieObjectAtIndex(std::size_t index) const {
    return index < movieObjectCount() ? content_->movieObjectFile()->objectInMovieObjectsAtIndex(index) : nullptr;
}

TMBRef<TMDMovieObject> TMJTracer::movieObjectForTitle(const TMBRef<TMDTitle>& title) const {
    if (!title || title->isBdj()) return nullptr;
    // An index set on the title goes before its linked object; notFound means that there is none.
    // An index past the last movie object gives null, not the linked object.
    const uint32_t unlinkedIndex = title->movieObjectIndex();
    return unlinkedIndex != notFound ? movieObjectAtIndex(unlinkedIndex) : title->movieObject();
}

TMBRef<TMDPlaylistFile> TMJTracer::playlistForPlaylistNumber(uint32_t playlistNumber) const {
    return content_->objectInPlaylistsForKey(TMBValue(playlistNumber));
}

TMBRef<TMDClipInfoFile> TMJTracer::clipInfoForClipNumber(uint32_t clipNumber) const {
    return content_->objectInClipInfosForKey(TMBValue(clipNumber));
}

TMBRef<TMBSourceFile> TMJTracer::streamFileForClipNumber(uint32_t clipNumber) const {
    if (!sourceVolume_) return nullptr;
    for (const char* extension : {"m2ts", "MTS"}) {
        const TMBRef<TMBSourceNode> node =
            sourceVolume_->nodeForPath(TMDContentReader::streamPath, TMDContent::fileNameWithFileNumber(clipNumber, extension));
        if (node && node->asFile()) return TMBRef<TMBSourceFile>(node->asFile());
    }
    return nullptr;
}

void TMJTracer::setObserver(TMJTracerObserver* observer) {
    // The observer is not owned, and the register listener captures the same pointer: call this
    // with null before the observer is destroyed, which removes both.
    observer_ = observer;
    registers_.setChangeListener(observer ? TMJTracerRegisterStore::ChangeListener(
                                                [observer](uint32_t id, int32_t oldValue, int32_t newValue) {
                                                    observer->tracerDidChangeRegister(id, oldValue, newValue);
                                                })
                                          : nullptr);
}

uint32_t TMJTracer::nextRandomValue() { return static_cast<uint32_t>(random_() >> 1); }

// Executions.

std::shared_ptr<TMJTracerPlayback> TMJTracer::movieExecutionPlayback() const {
    return movieExecution_ ? movieExecution_->currentPlayback() : nullptr;
}

std::shared_ptr<TMJTracerPlayback> TMJTracer::suspendedExecutionPlayback() const {
    return suspendedExecution_ ? suspendedExecution_->currentPlayback() : nullptr;
}

void TMJTracer::setMovieExecution(const std::shared_ptr<TMJTracerExecution>& execution) {
    if (execution == movieExecution_) return;
    if (execution && !execution->isMovieExecution())
        TMB_FAIL("TMJTracer", "setMovieExecution:", "Cannot set button commands for movie execution");
    const std::shared_ptr<TMJTracerExecution> old = movieExecution_;
    // Resuming the suspended execution only empties its slot. Going through
    // setSuspendedExecution(nullptr) would stop the very execution that is about to run.
    if (execution && execution == suspendedExecution_) {
        suspendedExecution_.reset();
    }
    movieExecution_ = execution;
    // The old execution is stopped only after the new one is in place, so code reached from
    // stopExecution() already sees the new state.
    if (old) old->stopExecution();
}

void TMJTracer::setButtonExecution(const std::shared_ptr<TMJTracerExecution>& execution) {
    if (execution == buttonExecution_) return;
    if (execution && execution->isMovieExecution())
        TMB_FAIL("TMJTracer", "setButtonExecution:", "Cannot set movie object commands for button execution");
    if (execution && execution->currentPlayback())
        TMB_FAIL("TMJTracer", "setButtonExecution:", "Button execution cannot have playback");
    const std::shared_ptr<TMJTracerExecution> old = buttonExecution_;
    buttonExecution_ = execution;
    if (old) old->stopExecution();
}

void TMJTracer::setSuspendedExecution(const std::shared_ptr<TMJTracerExecution>& execution) {
    if (execution) {
        if (execution != movieExecution_) TMB_FAIL("TMJTracer", "setSuspendedExecution:", "Cannot suspend nil movie execution");
        if (execution == suspendedExecution_)
            TMB_FAIL("TMJTracer", "setSuspendedExecution:", "Cannot suspend tracer execution more than once");
    }
    const std::shared_ptr<TMJTracerExecution> old = suspendedExecution_;
    suspendedExecution_ = execution;
    if (old) old->stopExecution();
    // The slot is emptied directly because setMovieExecution(nullptr) would stop the execution
    // just suspended.
    if (execution) movieExecution_.reset();
}

// Run modes.

double TMJTracer::commandPeriod() const {
    // The rate is a power of two: rate 3 gives 2^-3 = 0.125 seconds between commands, rate 0 one
    // second and rate -1 two seconds. Without tracing a fixed rate applies.
    return std::exp2(-(isTracingEnabled_ ? commandExecutionRate_ : disabledTracingRate));
}

void TMJTracer::retimeCommands() {
    // Only the command timer depends on the rate. Restarting it also resets the start time, so
    // periods of the old length are not counted at the new one.
    if (schedule_ == TMJCycleSchedule::commands) {
        schedule_ = TMJCycleSchedule::idle;
        scheduleExecutionCycle(TMJCycleSchedule::commands);
    }
}

void TMJTracer::setCommandExecutionRate(double rate) {
    rate = std::clamp(rate, minimumCommandExecutionRate, maximumCommandExecutionRate);
    if (rate == commandExecutionRate_) return;
    commandExecutionRate_ = rate;
    retimeCommands();
}

void TMJTracer::startFirstPlayExecution() {
    const TMBRef<TMDIndexFile> index = bdmvIndex();
    const TMBRef<TMDTitle> firstPlay = index ? index->firstPlayTitle() : nullptr;
    const TMBRef<TMDMovieObject> movieObject = movieObjectForTitle(firstPlay);
    if (!movieObject || movieExecution_) return;
    setMovieExecution(TMJTracerExecution::executionWithMovieObject(movieObject, *this));
}

void TMJTracer::executeCycling(bool state) {
    isExecutionCycling_ = state;
    if (state) {
        scheduleExecutionCycle(TMJCycleSchedule::commands);
    } else {
        if (hasTimer_) clock_.invalidate();
        hasTimer_ = false;
        schedule_ = TMJCycleSchedule::idle;
        setButtonExecution(nullptr);
        setMovieExecution(nullptr);
        setSuspendedExecution(nullptr);
        registers_.resetGprsAndPsrs();
        isRunningFrames_ = isRunningStill_ = isRunningCommands_ = isRunningOneStep_ = false;
        changeStride(false);
    }
    // Both directions end by preparing the first play title if nothing is running, so after a stop
    // the tracer stands at the beginning again, without a timer. The observer hears of it only
    // when an execution was really created here.
    const bool starts = !movieExecution_;
    startFirstPlayExecution();
    if (starts && movieExecution_ && observer_) observer_->tracerDidStartTitle(TMDTitle::firstPlayTitleNumber);
}

void TMJTracer::enableTracing(bool state) {
    if (state == isTracingEnabled_) return;
    isTracingEnabled_ = state;
    retimeCommands();
    // With tracing off, nothing is left to wait for a step, so the commands are set running.
    if (isExecutionCycling_ && !state) executeCommands(true);
}

void TMJTracer::changeStride(bool state) {
    if (state) {
        const std::shared_ptr<TMJTracerExecution> current = currentExecution();
        // A stride belongs to the execution that was current when it began; commandCycle() ends it
        // when another one has taken over.
        if (isRunningStride_ && stridingExecution_ == current) return;
        stridingExecution_ = current;
    } else {
        stridingExecution_.reset();
    }
    isRunningStride_ = state;
}

void TMJTracer::executeCommandStep() {
    isRunningOneStep_ = true;
    isRunningCommands_ = false;
    changeStride(false);
    scheduleExecutionCycle(TMJCycleSchedule::oneMoreCycle);
}

void TMJTracer::executeCommandStride() {
    isRunningOneStep_ = !isRunningCommands_ && !isRunningStride_ && !isRunningOneStep_;
    isRunningCommands_ = false;
    changeStride(true);
    scheduleExecutionCycle(TMJCycleSchedule::oneMoreCycle);
}

void TMJTracer::executeCommands(bool state) {
    if (state) {
        // Set only when starting from a standstill, so that the command under a breakpoint can
        // run. Paused at command 5, the flag skips the check for 5 and is cleared after it; the
        // check applies again from the next command on.
        isRunningOneStep_ = !isRunningCommands_ && !isRunningStride_ && !isRunningOneStep_;
        isRunningCommands_ = true;
    } else {
        const std::shared_ptr<TMJTracerExecution> current = currentExecution();
        // A deferred execution is in the middle of a command. Keeping the step flag lets it finish
        // before commandCycle() goes idle.
        isRunningOneStep_ = current && current->currentExecutionState() == TMJExecutionState::deferred;
        isRunningCommands_ = false;
    }
    changeStride(false);
    scheduleExecutionCycle(TMJCycleSchedule::oneMoreCycle);
}

void TMJTracer::executeFrames(bool state) {
    if (state) {
        isRunningFrames_ = true;
        // A command schedule is left alone, since it changes to frames by itself when a command
        // starts a playback.
        if (schedule_ == TMJCycleSchedule::idle || schedule_ == TMJCycleSchedule::frames)
            scheduleExecutionCycle(TMJCycleSchedule::frames);
        return;
    }
    isRunningFrames_ = false;
    if (const std::shared_ptr<TMJTracerPlayback> playback = movieExecutionPlayback()) playback->setIsPlayingAudio(false);
    scheduleExecutionCycle(TMJCycleSchedule::oneMoreCycle);
}

// The cycle.

void TMJTracer::executeOneCycle() { scheduleExecutionCycle(scheduleForNextExecutionCycle()); }

void TMJTracer::scheduleExecutionCycle(TMJCycleSchedule schedule) {
    double period = 0;
    switch (schedule) {
    case TMJCycleSchedule::idle: period = idlePeriod; break;
    case TMJCycleSchedule::commandsUnlessCommands:
        // The "unless" schedules keep a running timer of the same kind with its start time and
        // count. Restarting it in every cycle would lose the pace.
        if (schedule_ == TMJCycleSchedule::commands) return;
        schedule = TMJCycleSchedule::commands;
        [[fallthrough]];
    case TMJCycleSchedule::commands: period = commandPeriod(); break;
    case TMJCycleSchedule::framesUnlessFrames:
        if (schedule_ == TMJCycleSchedule::frames) return;
        schedule = TMJCycleSchedule::frames;
        [[fallthrough]];
    case TMJCycleSchedule::frames: {
        const std::shared_ptr<TMJTracerExecution> current = currentExecution();
        const std::shared_ptr<TMJTracerPlayback> playback = current ? current->currentPlayback() : nullptr;
        period = playback ? playback->currentFrameInterval() : 1.0 / 24;
        break;
    }
    case TMJCycleSchedule::oneMoreCycle: {
        // Queues a single cycle and leaves the timer, schedule_ and the start values as they are;
        // that cycle then chooses the real schedule.
        std::weak_ptr<bool> alive = alive_;
        clock_.performSoon([this, alive] {
            if (auto flag = alive.lock(); flag && *flag) executeOneCycle();
        });
        return;
    }
    default: TMB_FAIL("TMJTracer", "scheduleExecutionCycle:", "Invalid execution cycle schedule");
    }
    schedule_ = schedule;
    startIndex_ = notFound;
    startTime_ = clock_.now();
    std::weak_ptr<bool> alive = alive_;
    auto cycle = [this, alive] {
        if (auto flag = alive.lock(); flag && *flag) executeOneCycle();
    };
    clock_.scheduleRepeating(period, cycle);
    hasTimer_ = true;
    // The first cycle comes at once and not a whole period later; an idle schedule waits for its
    // timer.
    if (schedule != TMJCycleSchedule::idle) clock_.performSoon(cycle);
}

TMJCycleSchedule TMJTracer::scheduleForNextExecutionCycle() {
    const std::shared_ptr<TMJTracerExecution> execution = currentExecution();
    if (!isExecutionCycling_ || !execution) return TMJCycleSchedule::idle;
    if (execution->currentPlayback()) return playbackCycle(execution);
    return commandCycle(execution);
}

TMJCycleSchedule TMJTracer::playbackCycle(const std::shared_ptr<TMJTracerExecution>& execution) {
    const std::shared_ptr<TMJTracerPlayback> playback = execution->currentPlayback();
    playback->changeUOCondition();
    // Handling the user operation can end the playback or change the execution, so both are
    // fetched again before use.
    const std::shared_ptr<TMJTracerExecution> current = currentExecution();
    if (!current || !current->currentPlayback()) {
        if (!current || current->currentExecutionState() != TMJExecutionState::deferred) isRunningOneStep_ = false;
        return TMJCycleSchedule::commands;
    }
    const std::shared_ptr<TMJTracerPlayback> shown = current->currentPlayback();
    shown->changeTimeoutCondition();
    if (isRunningStill_) return TMJCycleSchedule::idle;
    if (!isRunningFrames_) {
        shown->setCurrentFrameIndex(shown->currentFrameIndex());
        return TMJCycleSchedule::idle;
    }
    const double now = clock_.now();
    // Starting the audio ties the current frame to the current time. If only the timer was
    // restarted, the start time is already set and just the frame is missing.
    if (!shown->isPlayingAudio()) {
        shown->setIsPlayingAudio(true);
        startTime_ = now;
        startIndex_ = shown->currentFrameIndex();
        droppedFrames_ = 0;
    } else if (startIndex_ == notFound) {
        startIndex_ = shown->currentFrameIndex();
        droppedFrames_ = 0;
    }
    const uint32_t currentFrame = shown->currentFrameIndex();
    // The frame follows from the time since the start, so late timer calls do not add up. From
    // frame 100 at 1/24 second per frame, 0.5 seconds give 100 + 12 = 112.
    double target = static_cast<double>(startIndex_) + std::round(std::max(0.0, now - startTime_) / shown->currentFrameInterval());
    const bool jumps = isFastPlayback_ && !shown->isMenuAvailable();
    if (jumps) {
        const uint32_t itemEnd = shown->frameIndexAfterCurrentPlayitem();
        // Fast playback goes to the last frame of the play item and then one frame on. With the
        // item ending before frame 500, frame 10 leads to 499 and 499 leads to 500.
        target = currentFrame + 1 < itemEnd ? itemEnd - 1 : static_cast<double>(currentFrame) + 1;
    }
    // Limited before the cast, because converting a double outside the range of uint32_t is
    // undefined.
    const uint32_t e = static_cast<uint32_t>(std::clamp(target, 0.0, 4294967295.0));
    if (e < shown->endingFrameIndex()) {
        // Counts the frames passed over: going from 112 to 115 drops 113 and 114, so 2. Jumps of
        // fast playback are intended and do not count.
        if (!jumps && e > currentFrame + 1) droppedFrames_ += e - currentFrame - 1;
        if (e != currentFrame) {
            shown->setCurrentFrameIndex(e);
            // Positions count from here: a jump (fast playback) must not be caught up with.
            if (jumps) {
                startTime_ = now;
                startIndex_ = e;
            }
        }
        return TMJCycleSchedule::framesUnlessFrames;
    }
    isRunningFrames_ = false;
    if (!shown->isStillAtEnd()) {
        current->dropPlayback();
        return TMJCycleSchedule::commands;
    }
    // Later cycles still handle user operations and timeouts, then stop at this flag and stay idle
    // on the last frame.
    isRunningStill_ = true;
    shown->setCurrentFrameIndex(shown->lastFrameIndex());
    return TMJCycleSchedule::idle;
}

TMJCycleSchedule TMJTracer::commandCycle(const std::shared_ptr<TMJTracerExecution>& execution) {
    const bool isDeferred = execution->currentExecutionState() == TMJExecutionState::deferred;
    // A first step from a standstill and a deferred command skip this check; otherwise the tracer
    // would stop again at the breakpoint it is leaving.
    if (isTracingEnabled_ && !isRunningOneStep_ && !isDeferred) {
        if (isRunningStride_ && stridingExecution_ != execution) changeStride(false);
        if (execution->isValueBreakpointReached() ||
            execution->commandSet()->hasBreakpointAtCommandIndex(execution->currentCommandIndex())) {
            isRunningCommands_ = false;
            changeStride(false);
        }
    }
    if (!isRunningCommands_ && !isRunningStride_ && !isRunningOneStep_) {
        enableTracing(true);
        return TMJCycleSchedule::idle;
    }
    if (!isDeferred) {
        // A continuous run waits until one period after the start time, a single step is due at
        // once.
        if (startIndex_ == notFound) startIndex_ = (isRunningCommands_ || isRunningStride_) ? 1 : 0;
        const double n = std::trunc(std::max(0.0, clock_.now() - startTime_) / commandPeriod());
        if (n < startIndex_) return TMJCycleSchedule::commandsUnlessCommands;
        // Periods that were missed are skipped, not caught up. With a period of 0.125 seconds and
        // 0.3 seconds gone, n is 2; one command runs and the next is due at 3 periods, 0.375
        // seconds.
        startIndex_ = static_cast<uint32_t>(std::min(n + 1, 4294967295.0));
    }
    execution->stepExecution();
    // The step may have switched to another execution. The error is read from the one that was
    // stepped, the playback from the one that is current now.
    const std::shared_ptr<TMJTracerExecution> current = currentExecution();
    const TMBErrorRef error = execution->currentExecutionError();
    executionErrorDescription_ = error ? error->localizedDescription() : std::string();
    if (error) {
        isRunningCommands_ = false;
        changeStride(false);
        isRunningOneStep_ = false;
        // With the run flags cleared, the next command cycle ends in idle and turns tracing on.
        return TMJCycleSchedule::oneMoreCycle;
    }
    if (current && current->currentPlayback()) {
        isRunningFrames_ = true;
        isRunningStill_ = false;
        return TMJCycleSchedule::frames;
    }
    // A deferred command keeps the step flag, so that one step covers the whole command. Otherwise
    // the extra cycle either pauses or, in a continuous run, goes on with breakpoints checked
    // again.
    if (!isTracingEnabled_ || !isRunningOneStep_ || (current && current->currentExecutionState() == TMJExecutionState::deferred))
        return TMJCycleSchedule::commandsUnlessCommands;
    isRunningOneStep_ = false;
    return TMJCycleSchedule::oneMoreCycle;
}

// User operations.

void TMJTracer::sendUserOperation(uint32_t userOperation) {
    if (const std::shared_ptr<TMJTracerPlayback> playback = movieExecutionPlayback()) {
        // A playback takes the operation as pending, for a later cycle. Without one, only the top
        // menu call can be accepted, and the observer is told right away.
        playback->setPendingUO(userOperation);
        return;
    }
    const bool accepted = userOperation == TMJTracerPlayback::topMenu && executePendingTopMenu();
    if (observer_) observer_->tracerDidHandleUserOperation(userOperation, accepted);
}

bool TMJTracer::executePendingTopMenu() {
    const std::shared_ptr<TMJTracerExecution> running = movieExecution_;
    const TMBRef<TMDMovieObject> runningObject = running ? TMBCast<TMDMovieObject>(running->commandSet()->movieObject()) : nullptr;
    // The refusals come before any change, so a rejected call leaves registers and executions
    // untouched.
    if (runningObject && runningObject->cannotCallMenu()) return false;
    const TMBRef<TMDIndexFile> index = bdmvIndex();
    const TMBRef<TMDTitle> topMenu = index ? index->topMenuTitle() : nullptr;
    const TMBRef<TMDMovieObject> target = movieObjectForTitle(topMenu);
    if (!target) return false;
    if (const std::shared_ptr<TMJTracerPlayback> playback = movieExecutionPlayback(); playback && playback->isMenuPopup())
        playback->setIsMenuOn(false);
    // Suspending empties the movie slot, so starting the menu below does not stop the title. If
    // the title will not resume, or is the menu object itself, it stays in the slot and is stopped
    // when replaced.
    if (runningObject && runningObject->willResume() && runningObject.get() != target.get()) {
        registers_.backupPlaybackPsrs();
        setSuspendedExecution(running);
    }
    registers_.setValueForPsrID(0, 4);
    setButtonExecution(nullptr);
    setMovieExecution(TMJTracerExecution::executionWithMovieObject(target, *this));
    if (observer_) observer_->tracerDidStartTitle(TMDTitle::topMenuTitleNumber);
    return true;
}
