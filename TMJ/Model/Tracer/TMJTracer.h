#pragma once
// The HDMV emulator of a job: its registers, the movie, button and suspended executions, and the
// execution cycle that runs one command, shows the next frame of a playing playlist or idles, paced
// on an injected clock; with the run modes (step, stride, continuous, frames), breakpoints and the
// First Play start. It reads the content it is given (the job's committed content).
#include <cstdint>
#include <memory>
#include <random>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMDContent.h"
#include "TMJTracerExecution.h"
#include "TMJTracerRegisterStore.h"

class TMBSourceFile;
class TMJTracerAudioSink;
class TMBSourceVolume;
class TMDClipInfoFile;
class TMDIndexFile;
class TMDPlaylistFile;
class TMDTitle;
class TMJTracerClock;
class TMJTracerObserver;
class TMJTracerPlayback;

enum class TMJCycleSchedule : uint32_t {
    idle = 0,
    commands = 1,
    frames = 2,
    commandsUnlessCommands = 3,
    framesUnlessFrames = 4,
    oneMoreCycle = 5,
};

class TMJTracer : public TMBObject {
public:
    static constexpr double defaultCommandExecutionRate = 2.0;
    static constexpr double minimumCommandExecutionRate = -3.0;
    static constexpr double maximumCommandExecutionRate = 9.0;
    static constexpr double disabledTracingRate = 10.0;
    static constexpr double idlePeriod = 0.1;
    static constexpr uint32_t notFound = 0x7FFFFFFF;

    // The source volume (may be null) is where clip stream files must exist to be played.
    TMJTracer(TMBRef<TMDContent> content, TMBSourceVolume* sourceVolume, TMJTracerClock& clock);
    // The same on a clock the tracer owns (a job's tracer on the main thread's timer).
    TMJTracer(TMBRef<TMDContent> content, TMBSourceVolume* sourceVolume, std::unique_ptr<TMJTracerClock> clock);
    ~TMJTracer() override;
    std::string className() const override { return "TMJTracer"; }

    // Content.
    const TMBRef<TMDContent>& content() const { return content_; }
    TMBSourceVolume* sourceVolume() const { return sourceVolume_; }
    TMBRef<TMDIndexFile> bdmvIndex() const;
    std::size_t movieObjectCount() const;
    TMBRef<TMDMovieObject> movieObjectAtIndex(std::size_t index) const;
    // The movie object an HDMV title starts; null for a BD-J title or one without movie object.
    TMBRef<TMDMovieObject> movieObjectForTitle(const TMBRef<TMDTitle>& title) const;
    // Null without such a playlist / clip information.
    TMBRef<TMDPlaylistFile> playlistForPlaylistNumber(uint32_t playlistNumber) const;
    TMBRef<TMDClipInfoFile> clipInfoForClipNumber(uint32_t clipNumber) const;
    // The clip's stream file in the source volume (under its BDMV or its short name); null without
    // one or without a source volume.
    TMBRef<TMBSourceFile> streamFileForClipNumber(uint32_t clipNumber) const;

    // The time of the tracer's clock, in seconds.
    double now() const;

    // Registers.
    TMJTracerRegisterStore& registers() { return registers_; }
    const TMJTracerRegisterStore& registers() const { return registers_; }

    // Executions.
    const std::shared_ptr<TMJTracerExecution>& movieExecution() const { return movieExecution_; }
    const std::shared_ptr<TMJTracerExecution>& buttonExecution() const { return buttonExecution_; }
    const std::shared_ptr<TMJTracerExecution>& suspendedExecution() const { return suspendedExecution_; }
    std::shared_ptr<TMJTracerExecution> currentExecution() const { return buttonExecution_ ? buttonExecution_ : movieExecution_; }
    void setMovieExecution(const std::shared_ptr<TMJTracerExecution>& execution);
    void setButtonExecution(const std::shared_ptr<TMJTracerExecution>& execution);
    void setSuspendedExecution(const std::shared_ptr<TMJTracerExecution>& execution);
    std::shared_ptr<TMJTracerPlayback> movieExecutionPlayback() const;
    std::shared_ptr<TMJTracerPlayback> suspendedExecutionPlayback() const;

    // Run modes.
    bool isTracingEnabled() const { return isTracingEnabled_; }
    bool isExecutionCycling() const { return isExecutionCycling_; }
    bool isRunningFrames() const { return isRunningFrames_; }
    bool isRunningStill() const { return isRunningStill_; }
    bool isRunningCommands() const { return isRunningCommands_; }
    bool isRunningStride() const { return isRunningStride_; }
    bool isRunningOneStep() const { return isRunningOneStep_; }
    double commandExecutionRate() const { return commandExecutionRate_; }
    void setCommandExecutionRate(double rate);
    void executeCycling(bool state);
    void enableTracing(bool state);
    void executeCommandStep();
    void executeCommandStride();
    void executeCommands(bool state);
    void executeFrames(bool state);
    TMJCycleSchedule schedule() const { return schedule_; }
    uint32_t droppedFrames() const { return droppedFrames_; }
    const std::string& executionErrorDescription() const { return executionErrorDescription_; }
    // Commands executed since the tracer was made.
    uint64_t executedCommandCount() const { return executedCommandCount_; }

    // The cycle: timer target, scheduling, one cycle.
    void executeOneCycle();
    void scheduleExecutionCycle(TMJCycleSchedule schedule);
    TMJCycleSchedule scheduleForNextExecutionCycle();

    // A remote-control user operation (1 left, 2 right, 3 up, 4 down, 5 enter, 6 popup, 7 top menu):
    // pending on the movie's playback, or, with no playback, the top menu at once.
    void sendUserOperation(uint32_t userOperation);
    // The top menu call of the user (also without playback); false when it is not allowed.
    bool executePendingTopMenu();

    // Playing a play item jumps to its last frame at once (no chapters reported), unless it offers a
    // menu: then it plays on, waiting for the user.
    bool isFastPlayback() const { return isFastPlayback_; }
    void setFastPlayback(bool state) { isFastPlayback_ = state; }
    // The next value of the random generator (0 … 2^31 − 1) and its seed.
    uint32_t nextRandomValue();
    void setRandomSeed(uint64_t seed) { random_.seed(seed); }

    // Pictures: whether playbacks decode the picture of each frame they show, the size the player
    // shows them at (0 × 0: the clip's own), and where the sound goes (null: nowhere).
    bool showsPictures() const { return showsPictures_; }
    void setShowsPictures(bool state) { showsPictures_ = state; }
    uint32_t frameWidth() const { return frameWidth_; }
    uint32_t frameHeight() const { return frameHeight_; }
    void setFrameSize(uint32_t width, uint32_t height) { frameWidth_ = width, frameHeight_ = height; }
    const std::shared_ptr<TMJTracerAudioSink>& audioSink() const { return audioSink_; }
    void setAudioSink(std::shared_ptr<TMJTracerAudioSink> sink) { audioSink_ = std::move(sink); }

    void setObserver(TMJTracerObserver* observer);
    TMJTracerObserver* observer() const { return observer_; }
    // Called by executions after each command step.
    void noteCommandExecuted() { ++executedCommandCount_; }

private:
    void startFirstPlayExecution();
    void retimeCommands();
    double commandPeriod() const;
    TMJCycleSchedule playbackCycle(const std::shared_ptr<TMJTracerExecution>& execution);
    TMJCycleSchedule commandCycle(const std::shared_ptr<TMJTracerExecution>& execution);
    void changeStride(bool state);

    TMBRef<TMDContent> content_;
    TMBSourceVolume* sourceVolume_;
    std::unique_ptr<TMJTracerClock> ownedClock_;
    TMJTracerClock& clock_;
    TMJTracerRegisterStore registers_;
    TMJTracerObserver* observer_ = nullptr;
    std::shared_ptr<TMJTracerExecution> movieExecution_, buttonExecution_, suspendedExecution_, stridingExecution_;
    bool isTracingEnabled_ = false;
    bool isExecutionCycling_ = false;
    bool isRunningFrames_ = false, isRunningStill_ = false, isRunningCommands_ = false, isRunningStride_ = false,
         isRunningOneStep_ = false;
    bool isFastPlayback_ = false;
    bool showsPictures_ = false;
    uint32_t frameWidth_ = 0, frameHeight_ = 0;
    std::shared_ptr<TMJTracerAudioSink> audioSink_;
    double commandExecutionRate_ = defaultCommandExecutionRate;
    TMJCycleSchedule schedule_ = TMJCycleSchedule::idle;
    bool hasTimer_ = false;
    double startTime_ = 0;
    uint32_t startIndex_ = notFound;
    uint32_t droppedFrames_ = 0;
    std::string executionErrorDescription_;
    uint64_t executedCommandCount_ = 0;
    std::mt19937 random_;
    std::shared_ptr<bool> alive_;
};
