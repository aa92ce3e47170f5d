#include "TMJMenuCommand.h"

#include <charconv>
#include <ostream>

#include "TMBFormat.h"
#include "TMDGraphicsFrameRoll.h"
#include "TMDGraphicsRenderer.h"
#include "TMJPngWriter.h"
#include "TMJSourceContent.h"

using Json = nlohmann::ordered_json;
using ButtonState = TMDGraphicsRenderer::ButtonState;

namespace {

std::vector<uint32_t> clipsWithMenus(const TMJSourceContent& source) {
    std::vector<uint32_t> clips;
    for (const auto& [key, value] : source.content().clipInfos()->entries()) {
        TMBRef<TMDClipInfoFile> clipInfo = TMBCast<TMDClipInfoFile>(value.objectValue());
        for (const TMBValue& stream : clipInfo->clipStreamsByPid())
            if (TMBCast<TMDClipStream>(stream.objectValue())->streamPid() == TMDIGStream::streamPid) {
                clips.push_back(static_cast<uint32_t>(key.uint64Value()));
                break;
            }
    }
    std::sort(clips.begin(), clips.end());
    return clips;
}

std::string hex(const uint8_t* bytes, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += TMBFormat("%.2X", bytes[i]);
    return text;
}

Json idOrNull(uint32_t id) { return id == TMBNotFound32 ? Json(nullptr) : Json(id); }

// Position and size of the button's first picture (normal, else selected, else activated).
Json geometry(const TMDIGButton& button) {
    for (ButtonState state : {ButtonState::normal, ButtonState::selected, ButtonState::activated}) {
        TMBRef<TMDGraphicsCut> cut = TMDGraphicsRenderer::firstCutOfButton(button, state);
        if (!cut || !cut->graphicsFrame()) continue;
        TMBRef<TMDGraphicsFrameRoll> roll = TMBCast<TMDGraphicsFrameRoll>(cut->graphicsFrame()->frameRoll());
        TMBPoint origin = cut->framePixelOrigin();
        TMBSize size = roll ? roll->framePixelSize() : TMBSize{};
        return Json{{"x", uint32_t(origin.x)}, {"y", uint32_t(origin.y)}, {"width", uint32_t(size.width)}, {"height", uint32_t(size.height)}};
    }
    return Json{{"x", nullptr}, {"y", nullptr}, {"width", nullptr}, {"height", nullptr}};
}

Json buttonJson(const TMDIGButton& button) {
    Json json{{"id", button.buttonID()}};
    json.update(geometry(button));
    json["neighbours"] = Json{{"up", idOrNull(button.upButtonID())}, {"down", idOrNull(button.downButtonID())},
                              {"left", idOrNull(button.leftButtonID())}, {"right", idOrNull(button.rightButtonID())}};
    json["autoAction"] = button.shouldAutoActivate();
    Json commands = Json::array();
    TMBRef<TMDCommandSet> commandSet = button.commandSet();
    for (std::size_t i = 0; commandSet && i < commandSet->countOfCommands(); ++i) {
        TMDCommandRef command = commandSet->objectInCommandsAtIndex(i);
        auto bytes = command->commandBytes();
        commands.push_back(Json{{"bytes", hex(bytes.data(), bytes.size())}, {"text", command->commandDescription()}});
    }
    json["commands"] = commands;
    Json ranges = Json::array();
    for (const TMBRange64& range : button.commandSourceRangeList()) ranges.push_back(Json::array({range.location, range.length}));
    json["commandRanges"] = ranges;
    return json;
}

Json streamJson(const TMDIGStream& stream) {
    Json epochs = Json::array();
    for (std::size_t e = 0; e < stream.countOfEpochs(); ++e) {
        TMBRef<TMDIGEpoch> epoch = stream.igEpochAtIndex(e);
        Json pages = Json::array();
        for (std::size_t p = 0; p < epoch->countOfPages(); ++p) {
            TMBRef<TMDIGPage> page = epoch->objectInPagesAtIndex(p);
            Json buttons = Json::array();
            for (const TMBRef<TMDIGButton>& button : page->buttonsByID()) buttons.push_back(buttonJson(*button));
            pages.push_back(Json{{"id", p}, {"defaultSelectedButton", idOrNull(page->defaultSelectedButtonID())}, {"buttons", buttons}});
        }
        epochs.push_back(Json{{"menuType", epoch->menuType()}, {"pages", pages}, {"updates", epoch->countOfUpdates()}});
    }
    return epochs;
}

bool parseNumber(const std::string& text, uint32_t* value) {
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return code == std::errc() && end == text.data() + text.size();
}

}  // namespace

Json TMJMenuCommand::menusJson(const TMJSourceContent& source) {
    Json menus = Json::array();
    for (uint32_t clip : clipsWithMenus(source)) {
        TMBErrorRef error;
        TMBRef<TMDIGStream> stream = source.igStreamForClipNumber(clip, &error);
        if (stream)
            menus.push_back(Json{{"clip", TMBFormat("%.5u", clip)}, {"epochs", streamJson(*stream)}});
        else
            menus.push_back(Json{{"clip", TMBFormat("%.5u", clip)}, {"error", error ? error->localizedDescription() : ""}});
    }
    return menus;
}

std::string TMJMenuCommand::menusText(const TMJSourceContent& source) {
    std::string text;
    for (uint32_t clip : clipsWithMenus(source)) {
        TMBErrorRef error;
        TMBRef<TMDIGStream> stream = source.igStreamForClipNumber(clip, &error);
        if (!stream) {
            text += TMBFormat("  Clip %.5u: %@\n", clip, error ? error->localizedDescription() : "");
            continue;
        }
        for (std::size_t e = 0; e < stream->countOfEpochs(); ++e) {
            TMBRef<TMDIGEpoch> epoch = stream->igEpochAtIndex(e);
            static const char* menuTypes[] = {"multiplexed", "always on", "pop-up"};
            text += TMBFormat("  Clip %.5u epoch %lu: %@ menu, %lu pages, %lu updates\n", clip, e, menuTypes[epoch->menuType()],
                              epoch->countOfPages(), epoch->countOfUpdates());
            for (std::size_t p = 0; p < epoch->countOfPages(); ++p)
                for (const TMBRef<TMDIGButton>& button : epoch->objectInPagesAtIndex(p)->buttonsByID()) {
                    Json json = buttonJson(*button);
                    text += TMBFormat("    Page %lu button %u at %@,%@: %lu commands\n", p, button->buttonID(), json["x"].dump(),
                                      json["y"].dump(), json["commands"].size());
                    for (const Json& command : json["commands"])
                        text += TMBFormat("      %@  %@\n", command["bytes"].get<std::string>(), command["text"].get<std::string>());
                }
        }
    }
    return text.empty() ? text : "Menus:\n" + text;
}

int TMJMenuCommand::run(const std::vector<std::string>& arguments) {
    std::string sourcePath, output, stateName;
    uint32_t clip = TMBNotFound32, page = TMBNotFound32, epochIndex = 0;
    auto usage = [&](const std::string& message) {
        err_ << "tamber: menu: " << message << "\n" << usageLine << "\n";
        return 2;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool takesValue = argument == "--clip" || argument == "--page" || argument == "--state" || argument == "-o" ||
                          argument == "--epoch";
        if (takesValue && i + 1 >= arguments.size()) return usage(argument + " needs a value");
        if (argument == "--clip") {
            if (!parseNumber(arguments[++i], &clip) || clip > 99999) return usage("--clip takes a clip number 0 to 99999");
        } else if (argument == "--page") {
            if (!parseNumber(arguments[++i], &page) || page > 254) return usage("--page takes a page id 0 to 254");
        } else if (argument == "--epoch") {
            if (!parseNumber(arguments[++i], &epochIndex)) return usage("--epoch takes an epoch number");
        } else if (argument == "--state") {
            stateName = arguments[++i];
        } else if (argument == "-o") {
            output = arguments[++i];
        } else if (!argument.empty() && argument.front() == '-') {
            return usage("unknown option \"" + argument + "\"");
        } else if (sourcePath.empty()) {
            sourcePath = argument;
        } else {
            return usage("more than one SOURCE given");
        }
    }
    if (sourcePath.empty()) return usage("no SOURCE given");
    if (clip == TMBNotFound32 || page == TMBNotFound32 || output.empty() || stateName.empty())
        return usage("--clip, --page, --state and -o are required");
    ButtonState state;
    if (stateName == "normal") state = ButtonState::normal;
    else if (stateName == "selected") state = ButtonState::selected;
    else if (stateName == "activated") state = ButtonState::activated;
    else return usage("--state takes normal, selected or activated");

    TMJSourceContent source;
    TMBErrorRef error;
    if (!source.open(sourcePath, &error)) {
        err_ << "tamber: " << error->localizedDescription() << "\n";
        return 1;
    }
    TMBRef<TMDIGStream> stream = source.igStreamForClipNumber(clip, &error);
    if (!stream) {
        err_ << "tamber: " << source.basePath() << ": " << error->localizedDescription() << "\n";
        return 1;
    }
    if (epochIndex >= stream->countOfEpochs()) {
        err_ << TMBFormat("tamber: clip %.5u has %lu menu epochs; epoch %u does not exist\n", clip, stream->countOfEpochs(), epochIndex);
        return 1;
    }
    TMBRef<TMDIGEpoch> epoch = stream->igEpochAtIndex(epochIndex);
    if (page >= epoch->countOfPages()) {
        err_ << TMBFormat("tamber: clip %.5u epoch %u has %lu pages; page %u does not exist\n", clip, epochIndex, epoch->countOfPages(), page);
        return 1;
    }
    uint32_t width = stream->videoPixelWidth(), height = stream->videoPixelHeight();
    if (width == 0 || height == 0 || width > 4096 || height > 4096) {
        width = 1920;
        height = 1080;
    }
    TMDGraphicsRenderer::Picture canvas;
    if (!TMDGraphicsRenderer::renderPage(*epoch->objectInPagesAtIndex(page), state, width, height, &canvas, &error) ||
        !TMJPngWriter::writePicture(canvas, output, &error)) {
        err_ << "tamber: " << error->localizedDescription() << "\n";
        return 1;
    }
    out_ << TMBFormat("Clip %.5u page %u (%@) written to %@ (%ux%u)\n", clip, page, stateName, output, width, height);
    return 0;
}
