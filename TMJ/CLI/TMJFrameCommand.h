#pragma once
// `tamber frame SOURCE|JOB --playlist N (--time HH:MM:SS.mmm | --frame F) [--keys KEY,...] [--size WxH]
// -o FRAME.png`: runs the navigation in the tracer with the keys as `tamber trace` sends them, then
// decodes the frame of the playlist at that time or index and writes it with the menu shown there
// drawn over it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TMJCommand.h"

class TMJTracer;
class TMJTracerPlayback;

class TMJFrameCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 written, 1 the source, playlist or frame could not be read or the picture not written.
    int run() override;

    // "HH:MM:SS.mmm" (hours and milliseconds optional) in seconds; none for anything else.
    static std::optional<double> secondsOfTime(const std::string& text);
    // "WxH" with both from 1 to 7680; none for anything else.
    static std::optional<std::pair<uint32_t, uint32_t>> sizeOfText(const std::string& text);

private:
    // The playback of the playlist: the tracer's own when it plays it after the keys, else a new one.
    std::shared_ptr<TMJTracerPlayback> playbackOfPlaylist(TMJTracer& tracer) const;
    std::string describeMenu(const TMJTracerPlayback& playback) const;

    std::string sourcePath_;
    uint32_t playlist_ = 0;
    std::string time_;
    std::optional<uint32_t> frame_;
    std::vector<std::string> keys_;
    std::string size_;
    std::string outputPath_;
};
