/*
 * Draws one menu page of a clip into a PNG file. declare limits the option values by form and
 * range; run then checks them against the source itself, going from clip to stream, epoch and
 * page, and stops with a message and status 1 at the first that is missing. Only then is the page
 * rendered, with all its buttons in the chosen state, and the picture written.
 */
#include "TMJMenuCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

#include "TMBFormat.h"
#include "TMDClipInfoFile.h"
#include "TMDGraphicsRenderer.h"
#include "TMDIGStream.h"
#include "TMJPngWriter.h"
#include "TMJSourceContent.h"

using ButtonState = TMDGraphicsRenderer::ButtonState;

namespace {
// The one table behind --state: declare takes the accepted names from it and run looks the state
// up in it. A state added here is accepted at once, but the type name shown in the help is written
// out separately.
constexpr std::pair<const char*, ButtonState> buttonStates[] = {
    {"normal", ButtonState::normal}, {"selected", ButtonState::selected}, {"activated", ButtonState::activated}};

// Pictures larger than this are not made; a stream declaring a larger or no video size gets 1920x1080.
constexpr uint32_t largestSide = 4096;
}  // namespace

CLI::App& TMJMenuCommand::declare(CLI::App& tamber) {
    std::vector<std::string> stateNames;
    for (const auto& [name, state] : buttonStates) stateNames.push_back(name);
    CLI::App& command = *tamber.add_subcommand("menu", "render a menu page of a clip with its buttons in a state");
    command.add_option("SOURCE", sourcePath_, "the folder that holds BDMV, the BDMV folder itself or a disc image")->required();
    command.add_option("--clip", clip_, "the clip whose interactive graphics stream is drawn")
        ->type_name("N")
        ->required()
        ->check(numberUpTo(99999, "a clip number 0 to 99999"));
    command.add_option("--page", page_, "the id of the page")->type_name("P")->required()->check(numberUpTo(254, "a page id 0 to 254"));
    command.add_option("--state", stateName_, "the state every button is drawn in")
        ->type_name("normal|selected|activated")
        ->required()
        ->check(oneOf(stateNames));
    command.add_option("-o,--output", outputPath_, "the PNG file to write")->type_name("FILE.png")->required();
    command.add_option("--epoch", epoch_, "the epoch of the stream that holds the page (default 0, the first)")
        ->type_name("E")
        ->check(numberUpTo(UINT32_MAX, "an epoch number"));
    return command;
}

int TMJMenuCommand::run() {
    // declare requires --state and accepts only names from this table, so the result is used below
    // without a test for the end.
    const auto state = std::find_if(std::begin(buttonStates), std::end(buttonStates),
                                    [this](const auto& entry) { return stateName_ == entry.first; });
    TMJSourceContent source;
    TMBErrorRef error;
    if (!source.open(sourcePath_, &error)) {
        err_ << "tamber: " << error->localizedDescription() << "\n";
        return 1;
    }
    TMBRef<TMDClipInfoFile> clipInfo = source.content().objectInClipInfosForKey(TMBValue(clip_));
    // Gives a clearer message when the clip information exists but lists no menu stream. If the
    // clip information itself is missing, the code goes on and the stream lookup reports the
    // error. Clip numbers print with five digits, so 7 becomes 00007.
    if (clipInfo && !clipInfo->objectInClipStreamsForKey(TMBValue(TMDIGStream::streamPid))) {
        err_ << TMBFormat("tamber: %@: clip %.5u has no menu: its clip information declares no interactive graphics stream (PID 0x1400)\n",
                          source.basePath(), clip_);
        return 1;
    }
    TMBRef<TMDIGStream> stream = source.igStreamForClipNumber(clip_, &error);
    if (!stream) {
        err_ << "tamber: " << source.basePath() << ": " << error->localizedDescription() << "\n";
        return 1;
    }
    // Epochs count from 0, so a stream with two accepts 0 and 1. This has to come before the epoch
    // is fetched by that index.
    if (epoch_ >= stream->countOfEpochs()) {
        err_ << TMBFormat("tamber: clip %.5u has %@; epoch %u does not exist\n", clip_, counted(stream->countOfEpochs(), "menu epoch"), epoch_);
        return 1;
    }
    TMBRef<TMDIGEpoch> epoch = stream->igEpochAtIndex(epoch_);
    // The page id serves directly as the index into the epoch's pages, so it must be below their
    // count; the limit of 254 in declare does not ensure that.
    if (page_ >= epoch->countOfPages()) {
        err_ << TMBFormat("tamber: clip %.5u epoch %u has %@; page %u does not exist\n", clip_, epoch_, counted(epoch->countOfPages(), "page"), page_);
        return 1;
    }
    uint32_t width = stream->videoPixelWidth(), height = stream->videoPixelHeight();
    // One unusable side replaces both, so the canvas never mixes a declared side with a default
    // one: 5000x1080 becomes 1920x1080. A side of exactly 4096 is still accepted.
    if (width == 0 || height == 0 || width > largestSide || height > largestSide) {
        width = 1920;
        height = 1080;
    }
    TMDGraphicsRenderer::Picture canvas;
    // The file is written only if rendering succeeded, and both steps report through the same
    // error.
    if (!TMDGraphicsRenderer::renderPage(*epoch->objectInPagesAtIndex(page_), state->second, width, height, &canvas, &error) ||
        !TMJPngWriter::writePicture(canvas, outputPath_, &error)) {
        err_ << "tamber: " << error->localizedDescription() << "\n";
        return 1;
    }
    // Shows the size actually drawn, which is 1920x1080 where the declared size was not used.
    out_ << TMBFormat("Clip %.5u page %u (%@) written to %@ (%ux%u)\n", clip_, page_, stateName_, outputPath_, width, height);
    return 0;
}
