#pragma once
// What a trace shows as it runs: titles, playlists, play items and chapters reached, each command
// before it executes, register changes, the menu state, remote keys and execution errors. The
// tracer tells one observer; every operation does nothing by default.
#include <cstdint>
#include <string>

class TMJTracerExecution;
class TMDCommand;

class TMJTracerObserver {
public:
    virtual ~TMJTracerObserver() = default;
    virtual void tracerDidStartTitle(uint32_t /*titleNumber*/) {}
    virtual void tracerDidStartPlaylist(uint32_t /*playlistNumber*/) {}
    virtual void tracerDidShowPlayitem(uint32_t /*playitemID*/) {}
    virtual void tracerDidReachChapter(uint32_t /*chapterNumber*/) {}
    virtual void tracerWillExecuteCommand(const TMJTracerExecution& /*execution*/, std::size_t /*index*/,
                                          const TMDCommand& /*command*/) {}
    virtual void tracerDidChangeRegister(uint32_t /*registerIdentifier*/, int32_t /*oldValue*/, int32_t /*newValue*/) {}
    virtual void tracerDidShowMenu(uint32_t /*clipNumber*/, uint32_t /*pageIndex*/, uint32_t /*selectedButtonID*/,
                                   bool /*isPopup*/) {}
    virtual void tracerDidTurnMenuOff() {}
    virtual void tracerDidHandleUserOperation(uint32_t /*userOperation*/, bool /*accepted*/) {}
    virtual void tracerDidRecordError(const std::string& /*text*/) {}
};
