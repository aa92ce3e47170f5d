/*
 * Decodes one frame of a playlist into a PNG, with the menu that the navigation left on screen.
 * The run first plays the keys through a tracer on a virtual clock, with no event output, so that
 * registers and menus reach the state a viewer would have. It then takes or makes a playback of
 * the wanted playlist, turns the time or frame option into a frame index, and waits for that frame
 * to be decoded. The picture is composed with the menu and written, and a summary line gives its
 * time, size and menu.
 */
#include "TMJFrameCommand.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <regex>

#include "TMBFormat.h"
#include "TMDIGButton.h"
#include "TMDPlaylistFile.h"
#include "TMJPngWriter.h"
#include "TMJSourceContent.h"
#include "TMJTraceCommand.h"
#include "TMJTraceEventWriter.h"
#include "TMJTracer.h"
#include "TMJTracerPlayback.h"
#include "TMJVirtualTracerClock.h"

namespace {
constexpr uint32_t largestSide = 7680;

// CLI11 takes an empty string from a validator as success and anything else as the error message.
// The lambda keeps its own copy of what, since it runs long after this function has returned.
CLI::Validator textCheck(const std::string& what, bool (*isValid)(const std::string&)) {
    return CLI::Validator([what, isValid](std::string& value) { return isValid(value) ? std::string() : "takes " + what + ", not \"" + value + "\""; },
                          "");
}

// Rounds to whole milliseconds before splitting into fields, so a carry reaches the higher ones:
// 59.9996 seconds become 60000 ms and print as 00:01:00.000, not as 60 seconds.
std::string timeText(double seconds) {
    const auto milliseconds = static_cast<uint64_t>(std::llround(seconds * 1000));
    return TMBFormat("%.2u:%.2u:%.2u.%.3u", uint32_t(milliseconds / 3600000), uint32_t(milliseconds / 60000 % 60),
                     uint32_t(milliseconds / 1000 % 60), uint32_t(milliseconds % 1000));
}
}  // namespace

std::optional<double> TMJFrameCommand::secondsOfTime(const std::string& text) {
    static const std::regex pattern(R"(^(?:(\d{1,2}):)?(\d{1,2}):(\d{1,2})(?:\.(\d{1,3}))?$)");
    std::smatch parts;
    if (!std::regex_match(text, parts, pattern)) return std::nullopt;
    const double hours = parts[1].matched ? std::stod(parts[1].str()) : 0;
    const double minutes = std::stod(parts[2].str()), seconds = std::stod(parts[3].str());
    // The pattern admits two digits up to 99, so the range is tested here. Hours have no such
    // limit.
    if (minutes >= 60 || seconds >= 60) return std::nullopt;
    double fraction = 0;
    // Dividing by ten to the number of digits keeps leading zeros meaningful: ".5" gives 5 / 10 =
    // 0.5 and ".05" gives 5 / 100 = 0.05. With it, "1:02:03.5" comes to 3600 + 120 + 3.5 = 3723.5
    // seconds.
    if (parts[4].matched) fraction = std::stod(parts[4].str()) / std::pow(10.0, double(parts[4].length()));
    return hours * 3600 + minutes * 60 + seconds + fraction;
}

std::optional<std::pair<uint32_t, uint32_t>> TMJFrameCommand::sizeOfText(const std::string& text) {
    static const std::regex pattern(R"(^(\d{1,4})x(\d{1,4})$)");
    std::smatch parts;
    if (!std::regex_match(text, parts, pattern)) return std::nullopt;
    const uint32_t width = uint32_t(std::stoul(parts[1].str())), height = uint32_t(std::stoul(parts[2].str()));
    // Four digits reach 9999, so the upper limit needs its own test; "0x100" matches the pattern
    // too and is turned away here.
    if (width == 0 || height == 0 || width > largestSide || height > largestSide) return std::nullopt;
    return std::pair{width, height};
}

CLI::App& TMJFrameCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("frame", "decode a frame of a playlist with the menu shown there drawn over it");
    command.add_option("SOURCE", sourcePath_, "the folder that holds BDMV, the BDMV folder itself, a disc image or a job file (.tamber)")
        ->required();
    command.add_option("--playlist", playlist_, "the playlist whose frame is decoded")
        ->type_name("N")
        ->required()
        ->check(numberUpTo(1999, "a playlist number 0 to 1999"));
    CLI::Option* time = command.add_option("--time", time_, "the time from the start of the playlist")
                            ->type_name("HH:MM:SS.mmm")
                            ->check(textCheck("a time HH:MM:SS.mmm", [](const std::string& text) { return secondsOfTime(text).has_value(); }));
    CLI::Option* frame = command.add_option("--frame", frame_, "the frame counted from the start of the playlist")
                             ->type_name("F")
                             ->check(numberUpTo(UINT32_MAX, "a frame number"));
    // This rules out giving both options; the callback below rules out giving neither. Together
    // they leave exactly one, which run relies on.
    time->excludes(frame);
    command.add_option("--keys", keys_, "remote keys sent whenever the tracer waits, as `tamber trace` sends them")
        ->delimiter(',')
        ->check(oneOf(TMJTraceCommand::keyNames()))
        ->type_name("KEY,KEY,...");
    command.add_option("--size", size_, "the largest picture wanted: the frame is scaled down to fit, keeping its aspect")
        ->type_name("WxH")
        ->check(textCheck("a size WxH from 1x1 to 7680x7680", [](const std::string& text) { return sizeOfText(text).has_value(); }));
    command.add_option("-o,--output", outputPath_, "the PNG file to write")->type_name("FRAME.png")->required();
    command.callback([time, frame] {
        if (time->count() == 0 && frame->count() == 0) throw CLI::ValidationError("--time or --frame is required");
    });
    return command;
}

std::shared_ptr<TMJTracerPlayback> TMJFrameCommand::playbackOfPlaylist(TMJTracer& tracer) const {
    const TMBRef<TMDPlaylistFile> playlist = tracer.playlistForPlaylistNumber(playlist_);
    if (!playlist) return nullptr;
    std::shared_ptr<TMJTracerPlayback> playing = tracer.movieExecutionPlayback();
    if (playing && playing->playlist() == playlist) return playing;
    // Register 6 holds the playlist number. The new playback is made from the tracer alone, so the
    // number has to be in the register before the call.
    tracer.registers().setValueForPsrID(int32_t(playlist_), 6);
    return TMJTracerPlayback::playbackWithTracer(tracer);
}

// Gives the menu part of the summary line, such as "menu of clip 00012 page 0, button 3 selected".
// The button is left out when there is no button state or nothing is selected.
std::string TMJFrameCommand::describeMenu(const TMJTracerPlayback& playback) const {
    if (!playback.isMenuOn()) return "no menu";
    std::string text = TMBFormat("menu of clip %.5u page %u", playback.currentClipNumber(), playback.currentPageIndex());
    const std::optional<TMJTracerButtonState> state = playback.currentButtonState();
    if (state && state->isSelected())
        text += TMBFormat(", button %u %@", state->button()->buttonID(), state->isActivated() ? std::string("activated") : std::string("selected"));
    return text;
}

int TMJFrameCommand::run() {
    TMJSourceContent source;
    TMBErrorRef error;
    if (!source.openSourceOrJob(sourcePath_, &error)) {
        err_ << "tamber: " << error->localizedDescription() << "\n";
        return 1;
    }
    TMJTraceCommand::loadMenus(source);
    TMJVirtualTracerClock clock;
    TMJTracer tracer(TMBRef<TMDContent>(&source.content()), &source.sourceVolume(), clock);
    // A set SOURCE_DATE_EPOCH asks for reproducible output, so the random numbers that navigation
    // commands draw start from a fixed seed.
    if (std::getenv("SOURCE_DATE_EPOCH")) tracer.setRandomSeed(0);
    // A stream without a buffer discards what is written to it. runKeys needs a writer, but the
    // trace is not wanted here.
    std::ostream silent(nullptr);
    TMJTraceEventWriter writer(silent, false);
    tracer.setObserver(&writer);
    TMJTraceCommand::runKeys(tracer, clock, writer, keys_, TMJTraceCommand::defaultMaximumCommands);
    // The key run is over, so the writer is detached before the tracer is used to prepare and show
    // the frame.
    tracer.setObserver(nullptr);
    if (!tracer.playlistForPlaylistNumber(playlist_)) {
        err_ << TMBFormat("tamber: %@ has no playlist %.5u\n", source.basePath(), playlist_);
        return 1;
    }
    const std::shared_ptr<TMJTracerPlayback> playback = playbackOfPlaylist(tracer);
    if (!playback) {
        err_ << TMBFormat("tamber: playlist %.5u cannot be played: a clip, its information or its streams cannot be used\n", playlist_);
        return 1;
    }
    std::optional<uint32_t> frame = frame_;
    // The option's validator has already accepted time_, so secondsOfTime has a value here.
    if (!frame) frame = playback->frameIndexAtTime(*secondsOfTime(time_));
    // The ending index is one past the last frame: a playlist of 100 frames takes 0 to 99. A time
    // that maps to no frame ends here as well.
    if (!frame || *frame >= playback->endingFrameIndex()) {
        err_ << TMBFormat("tamber: playlist %.5u has %@; %@ lies past its end\n", playlist_, counted(playback->endingFrameIndex(), "frame"),
                          frame_ ? TMBFormat("frame %u", *frame_) : "time " + time_);
        return 1;
    }
    // Without --size the text does not match and the tracer keeps its own frame size.
    if (const auto size = sizeOfText(size_)) tracer.setFrameSize(size->first, size->second);
    tracer.setShowsPictures(true);
    playback->setCurrentFrameIndex(*frame);
    if (!playback->waitForCurrentFrameImageRep()) {
        err_ << TMBFormat("tamber: frame %u of playlist %.5u (clip %.5u) could not be decoded\n", *frame, playlist_,
                          playback->currentFrameClipNumber());
        return 1;
    }
    TMDGraphicsRenderer::Picture picture;
    if (!playback->composeCurrentFrame(&picture) || !TMJPngWriter::writePicture(picture, outputPath_, &error)) {
        // Composing the frame reports no error object, so when error is empty it was that step,
        // not the PNG writer, that failed.
        err_ << "tamber: " << (error ? error->localizedDescription() : outputPath_ + ": the menu could not be drawn over the frame") << "\n";
        return 1;
    }
    // Play items may differ in frame rate, so the time is summed item by item instead of dividing
    // the index by one rate. With 240 frames at 24 per second before it, frame 300 in an item at
    // 25 per second lies at 240 / 24 + 60 / 25 = 12.4 seconds.
    double seconds = 0;
    for (uint32_t id = 0; id < playback->currentFramePlayitemID(); ++id)
        seconds += double(playback->decoderInfos()[id].totalFrameCount()) / playback->decoderInfos()[id].timing().frameRate();
    seconds += double(*frame - playback->frameIndexWithOffset(0, playback->currentFramePlayitemID())) / playback->currentFrameRate();
    out_ << TMBFormat("Playlist %.5u frame %u (%@) written to %@ (%ux%u), %@\n", playlist_, *frame, timeText(seconds), outputPath_,
                      picture.width, picture.height, describeMenu(*playback));
    return 0;
}
