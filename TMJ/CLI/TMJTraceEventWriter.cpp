/*
 * Turns the tracer's callbacks into output lines, written straight to the stream in the order the
 * calls arrive. Each event is either a JSON object built field by field or a formatted text line,
 * chosen by one flag set at construction. Two values carry over between calls: the movie object
 * that last ran a command, which JSON lines of button commands repeat, and the name of the key
 * being sent, which the tracer does not report back.
 */
#include "TMJTraceEventWriter.h"

#include <nlohmann/json.hpp>

#include "TMBFormat.h"
#include "TMJCommandText.h"
#include "TMJTracerExecution.h"
#include "TMJTracerRegisterStore.h"

namespace {
using Json = nlohmann::ordered_json;

// {"event": name, then the fields in order}.
Json event(const char* name, std::initializer_list<std::pair<const char*, Json>> fields = {}) {
    // The ordered JSON type keeps insertion order, so "event" comes first on the line.
    Json line;
    line["event"] = name;
    for (const auto& [key, value] : fields) line[key] = value;
    return line;
}
}  // namespace

void TMJTraceEventWriter::tracerDidStartTitle(uint32_t titleNumber) {
    if (json_) out_ << event("title", {{"title", titleNumber}}).dump() << "\n";
    else out_ << TMBFormat("title %lu\n", titleNumber);
}

void TMJTraceEventWriter::tracerDidStartPlaylist(uint32_t playlistNumber) {
    if (json_) out_ << event("playlist", {{"playlist", playlistNumber}}).dump() << "\n";
    else out_ << TMBFormat("playlist %lu\n", playlistNumber);
}

void TMJTraceEventWriter::tracerDidShowPlayitem(uint32_t playitemID) {
    if (json_) out_ << event("playItem", {{"playItem", playitemID}}).dump() << "\n";
    else out_ << TMBFormat("play item %lu\n", playitemID);
}

void TMJTraceEventWriter::tracerDidReachChapter(uint32_t chapterNumber) {
    if (json_) out_ << event("chapter", {{"chapter", chapterNumber}}).dump() << "\n";
    else out_ << TMBFormat("chapter %lu\n", chapterNumber);
}

void TMJTraceEventWriter::tracerWillExecuteCommand(const TMJTracerExecution& execution, std::size_t index, const TMDCommand& command) {
    const TMJCommandText text = TMJCommandText::ofCommand(command);
    const bool isMovie = execution.isMovieExecution();
    // Remembered for the button commands that follow. If movie object 3 runs a command and then
    // button 5 does, the button's JSON line has "movieObject" 3 and "button" 5. Until a movie
    // command runs or the setter is called, the field's initial value is printed.
    if (isMovie) movieObjectOfButtons_ = execution.ownerNumber();
    if (json_) {
        Json line = event("command");
        line["execution"] = isMovie ? "movie" : "button";
        line["movieObject"] = movieObjectOfButtons_;
        // Present for button commands alone, so a reader can't take the field for granted.
        if (!isMovie) line["button"] = execution.ownerNumber();
        line["index"] = index;
        line["bytes"] = text.bytes;
        line["text"] = text.text;
        out_ << line.dump() << "\n";
        return;
    }
    const std::string where = isMovie ? TMBFormat("movie object %lu", execution.ownerNumber())
                                      : TMBFormat("button %lu", execution.ownerNumber());
    // Text lines name just the direct owner, so a button command does not show its movie object
    // here.
    out_ << TMBFormat("command %@ line %lu: %@  %@\n", where, index, text.bytes, text.text);
}

void TMJTraceEventWriter::tracerDidChangeRegister(uint32_t registerIdentifier, int32_t oldValue, int32_t newValue) {
    const std::string name = TMJTracerRegisterStore::registerName(registerIdentifier);
    // Registers are shown as unsigned words: a value of -1 is printed as 4294967295.
    const uint32_t oldWord = static_cast<uint32_t>(oldValue), newWord = static_cast<uint32_t>(newValue);
    if (json_) out_ << event("register", {{"register", name}, {"old", oldWord}, {"new", newWord}}).dump() << "\n";
    else out_ << TMBFormat("register %@: %lu -> %lu\n", name, oldWord, newWord);
}

void TMJTraceEventWriter::tracerDidShowMenu(uint32_t clipNumber, uint32_t pageIndex, uint32_t selectedButtonID, bool isPopup) {
    if (json_) {
        out_ << event("menu", {{"clip", clipNumber}, {"page", pageIndex}, {"selectedButton", selectedButtonID}, {"popup", isPopup}}).dump()
             << "\n";
        return;
    }
    // Text marks a pop-up menu and says nothing otherwise, while the JSON line carries "popup" as
    // true or false each time.
    out_ << TMBFormat("menu clip %lu page %lu button %lu%@\n", clipNumber, pageIndex, selectedButtonID, isPopup ? " (pop-up)" : "");
}

void TMJTraceEventWriter::tracerDidTurnMenuOff() {
    if (json_) out_ << event("menuOff").dump() << "\n";
    else out_ << "menu off\n";
}

// The operation number is ignored in favour of the stored name, so setSentKey has to be called
// before each operation is sent.
void TMJTraceEventWriter::tracerDidHandleUserOperation(uint32_t, bool accepted) { writeKey(sentKey_, accepted); }

// Reached in two ways: from the tracer's report on a sent key, and directly from the trace loop
// for a key that was never sent.
void TMJTraceEventWriter::writeKey(const std::string& key, bool accepted) {
    if (json_) out_ << event("key", {{"key", key}, {"accepted", accepted}}).dump() << "\n";
    else out_ << TMBFormat("key %@ %@\n", key, accepted ? "accepted" : "refused");
}

void TMJTraceEventWriter::tracerDidRecordError(const std::string& text) {
    // Dumping escapes quotes and line breaks in the message, which keeps the event on one line.
    if (json_) out_ << event("error", {{"text", text}}).dump() << "\n";
    else out_ << TMBFormat("error %@\n", text);
}

void TMJTraceEventWriter::writeEnd(const std::string& reason) {
    if (json_) out_ << event("end", {{"reason", reason}}).dump() << "\n";
    else out_ << TMBFormat("end %@\n", reason);
}
