#pragma once
// A fixture disc for the tracer tests: a disc of tests/data (or at an absolute path) opened as a job
// model with its menus read, whose movie objects a test may replace (first play then runs movie
// object 0, the top menu 1, title 1 movie object 2 when they exist), with a tracer on a virtual clock
// that records what it reports as short lines.
#include <functional>
#include <string>
#include <vector>

#include "TMDCommand.h"
#include "TMDContent.h"
#include "TMJModel.h"
#include "TMJTracer.h"
#include "TMJTracerObserver.h"
#include "TMJVirtualTracerClock.h"

class TMJTracerEventRecorder : public TMJTracerObserver {
public:
    void tracerDidStartTitle(uint32_t titleNumber) override;
    void tracerDidStartPlaylist(uint32_t playlistNumber) override;
    void tracerDidShowPlayitem(uint32_t playitemID) override;
    void tracerDidReachChapter(uint32_t chapterNumber) override;
    void tracerWillExecuteCommand(const TMJTracerExecution& execution, std::size_t index, const TMDCommand& command) override;
    void tracerDidChangeRegister(uint32_t registerIdentifier, int32_t oldValue, int32_t newValue) override;
    void tracerDidShowMenu(uint32_t clipNumber, uint32_t pageIndex, uint32_t selectedButtonID, bool isPopup) override;
    void tracerDidTurnMenuOff() override;
    void tracerDidHandleUserOperation(uint32_t userOperation, bool accepted) override;
    void tracerDidRecordError(const std::string& text) override;
    // Lines such as "title 65535", "command 2:4", "register GPR 1 0->5", "error ...".
    std::vector<std::string> events;
    // The lines that start with the prefix.
    std::vector<std::string> eventsStartingWith(const std::string& prefix) const;
};

class TMJTracerTestDisc {
public:
    using CommandList = std::vector<TMDCommandRef>;
    // `edit` runs inside the opening transaction with the content (to add titles, repeat play items, ...).
    explicit TMJTracerTestDisc(const std::string& disc, const std::vector<CommandList>& movieObjects = {},
                               const std::function<void(TMDContent&)>& edit = nullptr);
    ~TMJTracerTestDisc();
    bool isOpen() const { return tracer_ != nullptr; }
    TMJTracer& tracer() { return *tracer_; }
    TMJVirtualTracerClock& clock() { return clock_; }
    TMDContent& content() { return *content_; }
    TMJTracerEventRecorder& recorder() { return recorder_; }
    // Cycling on with First Play ready: the tests step it themselves.
    void startCycling();
    // Runs the clock until `time` seconds.
    void runUntil(double time) { clock_.runUntil(time); }
    // Steps the current execution n times directly (no pacing).
    void step(int count = 1);
    uint32_t gpr(uint32_t number) const { return static_cast<uint32_t>(tracer_->registers().valueForGprID(number)); }
    uint32_t psr(uint32_t number) const { return static_cast<uint32_t>(tracer_->registers().valueForPsrID(number)); }
    // The text of the current execution's error, or "".
    std::string errorText() const;

private:
    TMBRef<TMJModel> model_;
    TMBRef<TMDContent> content_;
    TMJVirtualTracerClock clock_;
    TMJTracerEventRecorder recorder_;
    std::unique_ptr<TMJTracer> tracer_;
};
