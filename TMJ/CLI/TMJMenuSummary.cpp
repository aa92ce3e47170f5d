/*
 * Collects the interactive menus of a source and prints them as JSON or text. ofSource finds the
 * clips whose clip information declares a menu stream, reads each stream and copies its epochs,
 * pages and buttons into plain values; json() and text() work from those alone. A clip whose
 * stream cannot be read stays in the list with its error, so one bad clip does not hide the
 * others. Optional values mark what a button or page does not have.
 */
#include "TMJMenuSummary.h"

#include <algorithm>

#include "TMBFormat.h"
#include "TMDGraphicsFrameRoll.h"
#include "TMDGraphicsRenderer.h"
#include "TMJSourceContent.h"

using Json = nlohmann::ordered_json;
using ButtonState = TMDGraphicsRenderer::ButtonState;

namespace {

std::vector<uint32_t> clipsWithMenus(const TMJSourceContent& source) {
    std::vector<uint32_t> clips;
    for (const auto& [key, value] : source.content().clipInfos()->entries()) {
        TMBRef<TMDClipInfoFile> clipInfo = TMBCast<TMDClipInfoFile>(value.objectValue());
        // Looks only at the streams the clip information declares; the menu stream itself is not
        // read here, so a clip found this way can still fail in ofSource.
        for (const TMBValue& stream : clipInfo->clipStreamsByPid())
            if (TMBCast<TMDClipStream>(stream.objectValue())->streamPid() == TMDIGStream::streamPid) {
                clips.push_back(static_cast<uint32_t>(key.uint64Value()));
                // One match is enough; going on could list the same clip twice.
                break;
            }
    }
    // Sorted by clip number so that the output does not depend on the order of the clip
    // information entries.
    std::sort(clips.begin(), clips.end());
    return clips;
}

// TMBNotFound32 marks an absent button. Turning it into an empty optional keeps the marker value
// out of the output, where it would look like a real id.
std::optional<uint32_t> buttonID(uint32_t id) { return id == TMBNotFound32 ? std::nullopt : std::optional<uint32_t>(id); }

void setGeometry(const TMDIGButton& button, TMJMenuSummary::Button& summary) {
    // The first state that has a cut with a graphics frame decides, tried as normal, selected,
    // activated. A button drawn only when selected thus gets the geometry of that picture; one
    // with no picture keeps all four values unset.
    for (ButtonState state : {ButtonState::normal, ButtonState::selected, ButtonState::activated}) {
        TMBRef<TMDGraphicsCut> cut = TMDGraphicsRenderer::firstCutOfButton(button, state);
        if (!cut || !cut->graphicsFrame()) continue;
        TMBRef<TMDGraphicsFrameRoll> roll = TMBCast<TMDGraphicsFrameRoll>(cut->graphicsFrame()->frameRoll());
        const TMBPoint origin = cut->framePixelOrigin();
        // A frame without a frame roll still gives a position; only the size falls back to a
        // default TMBSize.
        const TMBSize size = roll ? roll->framePixelSize() : TMBSize{};
        summary.x = uint32_t(origin.x);
        summary.y = uint32_t(origin.y);
        summary.width = uint32_t(size.width);
        summary.height = uint32_t(size.height);
        // Stops at the first usable state, so the geometry is never put together from two
        // different pictures.
        return;
    }
}

TMJMenuSummary::Button buttonOf(const TMDIGButton& button) {
    TMJMenuSummary::Button summary;
    summary.id = button.buttonID();
    setGeometry(button, summary);
    // A direction without a neighbour comes out as null in the JSON.
    summary.up = buttonID(button.upButtonID());
    summary.down = buttonID(button.downButtonID());
    summary.left = buttonID(button.leftButtonID());
    summary.right = buttonID(button.rightButtonID());
    summary.autoAction = button.shouldAutoActivate();
    summary.commands = TMJCommandText::ofCommandSet(button.commandSet().get());
    // Each range is kept as location then length, not as start and end; the JSON writes the pair
    // in that same order.
    for (const TMBRange64& range : button.commandSourceRangeList()) summary.commandRanges.emplace_back(range.location, range.length);
    return summary;
}

std::vector<TMJMenuSummary::Epoch> epochsOf(const TMDIGStream& stream) {
    std::vector<TMJMenuSummary::Epoch> epochs;
    for (std::size_t e = 0; e < stream.countOfEpochs(); ++e) {
        TMBRef<TMDIGEpoch> epoch = stream.igEpochAtIndex(e);
        // The pages start empty and are filled by the loop below; updates are only counted, not
        // copied.
        TMJMenuSummary::Epoch summary{epoch->menuType(), {}, epoch->countOfUpdates()};
        for (std::size_t p = 0; p < epoch->countOfPages(); ++p) {
            TMBRef<TMDIGPage> page = epoch->objectInPagesAtIndex(p);
            TMJMenuSummary::Page pageSummary{buttonID(page->defaultSelectedButtonID()), {}};
            for (const TMBRef<TMDIGButton>& button : page->buttonsByID()) pageSummary.buttons.push_back(buttonOf(*button));
            // Pages are added in index order and none is skipped, because epochsJson and
            // clipMenuText number them by their position in this list.
            summary.pages.push_back(std::move(pageSummary));
        }
        epochs.push_back(std::move(summary));
    }
    return epochs;
}

Json optionalJson(const std::optional<uint32_t>& value) { return value ? Json(*value) : Json(nullptr); }

std::string optionalText(const std::optional<uint32_t>& value) { return value ? std::to_string(*value) : "null"; }

Json buttonJson(const TMJMenuSummary::Button& button) {
    Json ranges = Json::array();
    for (const auto& [location, length] : button.commandRanges) ranges.push_back(Json::array({location, length}));
    return Json{{"id", button.id},
                {"x", optionalJson(button.x)},
                {"y", optionalJson(button.y)},
                {"width", optionalJson(button.width)},
                {"height", optionalJson(button.height)},
                {"neighbours", Json{{"up", optionalJson(button.up)},
                                    {"down", optionalJson(button.down)},
                                    {"left", optionalJson(button.left)},
                                    {"right", optionalJson(button.right)}}},
                {"autoAction", button.autoAction},
                {"commands", TMJCommandText::json(button.commands)},
                {"commandRanges", ranges}};
}

Json epochsJson(const std::vector<TMJMenuSummary::Epoch>& epochs) {
    Json list = Json::array();
    for (const TMJMenuSummary::Epoch& epoch : epochs) {
        Json pages = Json::array();
        for (std::size_t p = 0; p < epoch.pages.size(); ++p) {
            Json buttons = Json::array();
            for (const TMJMenuSummary::Button& button : epoch.pages[p].buttons) buttons.push_back(buttonJson(button));
            // The id is the page's position in the epoch, the same number that `tamber menu
            // --page` uses as its index.
            pages.push_back(Json{{"id", p}, {"defaultSelectedButton", optionalJson(epoch.pages[p].defaultSelectedButton)}, {"buttons", buttons}});
        }
        list.push_back(Json{{"menuType", epoch.menuType}, {"pages", pages}, {"updates", epoch.updates}});
    }
    return list;
}

std::string menuTypeName(uint32_t menuType) {
    static const char* const names[] = {"multiplexed", "always on", "pop-up"};
    // Types past the end of the table are shown by number, so 1 gives "always on" and 3 gives
    // "type 3". The order of the names is their numbering.
    return menuType < std::size(names) ? names[menuType] : TMBFormat("type %u", menuType);
}

std::string clipMenuText(const TMJMenuSummary::ClipMenu& menu) {
    // A clip that could not be read gets one line with its error and no epochs.
    if (menu.error) return TMBFormat("  Clip %.5u: %@\n", menu.clip, *menu.error);
    std::string text;
    for (std::size_t e = 0; e < menu.epochs.size(); ++e) {
        const TMJMenuSummary::Epoch& epoch = menu.epochs[e];
        // Epochs and pages are numbered from 0, matching the --epoch and --page options of `tamber
        // menu`.
        text += TMBFormat("  Clip %.5u epoch %lu: %@ menu, %lu pages, %lu updates\n", menu.clip, e, menuTypeName(epoch.menuType),
                          epoch.pages.size(), epoch.updates);
        for (std::size_t p = 0; p < epoch.pages.size(); ++p)
            for (const TMJMenuSummary::Button& button : epoch.pages[p].buttons) {
                // The text is shorter than the JSON: it leaves out size, neighbours, the automatic
                // action and the command ranges. A button without a picture shows "null,null" as
                // its position.
                text += TMBFormat("    Page %lu button %u at %@,%@: %lu commands\n", p, button.id, optionalText(button.x),
                                  optionalText(button.y), button.commands.size());
                for (const TMJCommandText& command : button.commands) text += TMBFormat("      %@  %@\n", command.bytes, command.text);
            }
    }
    return text;
}

}  // namespace

TMJMenuSummary TMJMenuSummary::ofSource(const TMJSourceContent& source) {
    TMJMenuSummary summary;
    for (uint32_t clip : clipsWithMenus(source)) {
        // Declared inside the loop so that each clip starts with no error and cannot report that
        // of the clip before.
        TMBErrorRef error;
        TMBRef<TMDIGStream> stream = source.igStreamForClipNumber(clip, &error);
        // A clip that was read gets no error, while a failed one always gets one, even if its text
        // is empty. json() and text() test for the presence of the error, not for its content.
        if (stream) summary.clips.push_back({clip, epochsOf(*stream), std::nullopt});
        else summary.clips.push_back({clip, {}, error ? error->localizedDescription() : ""});
    }
    return summary;
}

Json TMJMenuSummary::json() const {
    Json menus = Json::array();
    for (const ClipMenu& menu : clips) {
        // Each entry has either "error" or "epochs", never both. The clip is written as a
        // five-digit string, so 7 appears as "00007" and keeps its leading zeros.
        if (menu.error) menus.push_back(Json{{"clip", TMBFormat("%.5u", menu.clip)}, {"error", *menu.error}});
        else menus.push_back(Json{{"clip", TMBFormat("%.5u", menu.clip)}, {"epochs", epochsJson(menu.epochs)}});
    }
    return menus;
}

std::string TMJMenuSummary::text() const {
    std::string text;
    for (const ClipMenu& menu : clips) text += clipMenuText(menu);
    // The heading appears only if some clip gave text, so a source without menus adds nothing to
    // the caller's output. The JSON form gives an empty array in that case.
    return text.empty() ? text : "Menus:\n" + text;
}
