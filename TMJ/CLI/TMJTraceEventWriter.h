#pragma once
// The lines `tamber trace` prints: one event per line, as text or as one JSON object, for what the
// tracer reports and for the keys sent and the end of the trace.
#include <cstdint>
#include <ostream>
#include <string>

#include "TMJTracerObserver.h"

class TMJTraceEventWriter : public TMJTracerObserver {
public:
    TMJTraceEventWriter(std::ostream& out, bool json) : out_(out), json_(json) {}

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

    // The key the user named for the operation being sent (its handling prints the key event).
    void setSentKey(const std::string& key) { sentKey_ = key; }
    void writeKey(const std::string& key, bool accepted);
    void writeEnd(const std::string& reason);
    // The movie object whose menu a button execution runs from (shown with button commands).
    void setMovieObjectOfButtons(uint32_t movieObject) { movieObjectOfButtons_ = movieObject; }

private:
    std::ostream& out_;
    bool json_;
    std::string sentKey_;
    uint32_t movieObjectOfButtons_ = 0x7FFFFFFF;
};
