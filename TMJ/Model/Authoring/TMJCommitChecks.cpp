/*
 * Walks the command set editors and the playlists of the model and turns each problem found into a
 * permanent reportable error, changing neither commands nor play items. Overlong button commands
 * are reported as disasters, repeat problems as plain errors. A repeated play item is first held
 * against the timing of its clip, and only if it passes is the clip's stream file on the virtual
 * volume measured by segments, layer and total size.
 */
#include "TMJCommitChecks.h"

#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFVolume.h"
#include "TMDContent.h"
#include "TMDIGEpoch.h"
#include "TMDIGPage.h"
#include "TMDPlayitem.h"
#include "TMDPlayitemClip.h"
#include "TMJAuthoringInfo.h"
#include "TMJCommandSetEditor.h"
#include "TMJModel.h"
#include "TMJStrings.h"

namespace {
// The page's index among its epoch's pages; none for a page of an update.
std::optional<std::size_t> pageIndexInEpoch(const TMDIGPage& page) {
    // A page whose epoch() is not a TMDIGEpoch casts to null, so the count is 0 and the search
    // ends with none. Both sides are compared by mutableSelf(), not by the objects at hand.
    TMBRef<TMDIGEpoch> epoch = TMBCast<TMDIGEpoch>(page.epoch());
    for (std::size_t i = 0, count = epoch ? epoch->countOfPages() : 0; i < count; ++i)
        if (epoch->objectInPagesAtIndex(i)->mutableSelf() == page.mutableSelf()) return i;
    return std::nullopt;
}
}  // namespace

void TMJCommitChecks::addError(const std::string& text) {
    model_.addPermanentReportableError(TMJModel::reportableErrorWithType(TMBVirtualUDFVolume::errorError, text));
}

void TMJCommitChecks::checkCommandLengths() {
    // Only growth counts: with 5 original commands, 5 or fewer pass and 6 are reported. Editors
    // without a button are skipped, which buttonCommandsTooLongText relies on because it uses the
    // button unchecked.
    for (const TMBRef<TMJCommandSetEditor>& editor : model_.bdmvCommandSetEditors())
        if (editor->button() && editor->countOfCommands() > editor->countOfOriginalCommands()) checkButtonCommandLength(*editor);
}

std::string TMJCommitChecks::buttonCommandsTooLongText(const TMJCommandSetEditor& editor) {
    TMBRef<TMDIGButton> button = editor.button();
    const std::optional<uint64_t> stream = editor.buttonStreamNumber();
    // The integer division drops the PID part of the stream number and leaves the clip number.
    // Without a stream number the text shows TMBNotFound32 as the clip.
    const uint64_t clip = stream ? *stream / TMJChangeToken::pidsPerClip : TMBNotFound32;
    TMBRef<TMDIGPage> page = button->igPage();
    const std::optional<std::size_t> pageIndex = page ? pageIndexInEpoch(*page) : std::nullopt;
    return pageIndex ? TMJStrings::table().format(TMJMessage::buttonCommandsTooLong, button->buttonID(), *pageIndex, clip)
                     : TMJStrings::table().format(TMJMessage::buttonCommandsTooLongWithoutPage, button->buttonID(), clip);
}

void TMJCommitChecks::checkButtonCommandLength(const TMJCommandSetEditor& editor) {
    model_.addPermanentReportableError(TMJModel::reportableErrorWithType(TMBVirtualUDFVolume::errorDisaster, buttonCommandsTooLongText(editor)));
}

bool TMJCommitChecks::isEligibleToRepeat(const TMDPlayitem& playitem) const {
    // Only the first angle is examined. The caller reads that angle again after a true result, so
    // a play item without angles must be refused here.
    if (playitem.countOfAngles() == 0) return false;
    TMBRef<TMDPlayitemClip> angle = playitem.objectInAnglesAtIndex(0);
    TMBRef<TMDClipInfoFile> clipInfo = model_.bdmvContent()->objectInClipInfosForKey(TMBValue(angle->clipNumber()));
    if (!clipInfo) return false;
    // An STC id beyond the clip's sequences leaves no times to compare, and the item is accepted.
    if (angle->stcID() >= clipInfo->countOfStcSequences()) return true;
    TMBRef<TMDClipSequence> sequence = clipInfo->objectInStcSequencesAtIndex(angle->stcID());
    // The item must cover its whole sequence exactly. In 90000 and out 225000 give 135000 ticks
    // and pass, out 224999 does not. The order test precedes the subtraction so that a negative
    // span cannot count as a long one.
    return playitem.inTime45KHz() == sequence->inPts45KHz() && playitem.outTime45KHz() == sequence->outPts45KHz() &&
           playitem.outTime45KHz() >= playitem.inTime45KHz() && playitem.outTime45KHz() - playitem.inTime45KHz() >= minimumRepeatTicks;
}

bool TMJCommitChecks::isSegmentTooSmall(uint32_t sectorLength) const {
    // Widened before multiplying, so a large sector count cannot overflow 32 bits. Off BD media
    // 629145 bytes give 6291450 and are too small, 629146 give 6291460 and pass.
    const uint64_t bytes = uint64_t{sectorLength} * TMBVirtualUDFNode::sectorSize;
    // Off BD media the minimum is 629145.6 bytes: compare ten times the bytes with ten times it.
    return info_.isBDMedia() ? bytes < minimumRepeatSegmentBytes : bytes * 10 < 6291456;
}

void TMJCommitChecks::checkRepeatedClip(uint32_t clipNumber, uint64_t playitemNumber, uint32_t playlistNumber) {
    TMBRef<TMBVirtualUDFVolume> volume = info_.virtualVolume();
    TMBRef<TMBVirtualUDFNode> node = volume->childForDirectoryPath("/BDMV/STREAM", TMDContent::fileNameWithFileNumber(clipNumber, "m2ts"));
    TMBVirtualUDFFile* file = node ? node->asFile() : nullptr;
    if (!file) return;
    TMBRef<TMBVirtualUDFLayerBreak> layerBreak = volume->layerBreak();
    const bool dualLayer = volume->layerCount() >= 2;
    bool beforeBreak = false, afterBreak = false;
    for (std::size_t i = 0, count = file->countOfFileSegments(); i < count; ++i) {
        TMBRef<TMBVirtualUDFFileSegment> segment = file->objectInFileSegmentsAtIndex(i);
        if (isSegmentTooSmall(segment->sectorLength()))
            addError(TMJStrings::table().format(TMJMessage::segmentTooSmallForRepeat, i + 1, clipNumber, playitemNumber, playlistNumber));
        // The start sector alone decides the side, and a segment starting on the break sector
        // itself counts as before it.
        if (segment->sectorStart() <= layerBreak->sectorStart()) beforeBreak = true;
        else afterBreak = true;
    }
    if (dualLayer && beforeBreak && afterBreak)
        addError(TMJStrings::table().format(TMJMessage::clipAcrossLayerBreak, clipNumber, playitemNumber, playlistNumber));
    // A clip of exactly the maximum still passes.
    const uint32_t maximum = info_.isBDMedia() ? maximumRepeatClipSectorsBD : maximumRepeatClipSectors;
    if (file->sectorLength() > maximum)
        addError(TMJStrings::table().format(TMJMessage::clipTooLargeForRepeat, clipNumber, playitemNumber, playlistNumber));
}

void TMJCommitChecks::checkRepeatCounts() {
    TMBRef<TMDContent> content = model_.bdmvContent();
    for (const auto& [key, value] : content->playlists()->entries()) {
        TMBRef<TMDPlaylistFile> playlist = value.object<TMDPlaylistFile>();
        const uint32_t playlistNumber = static_cast<uint32_t>(key.uint64Value());
        uint64_t number = 0;
        for (const TMBRef<TMDPlayitem>& playitem : playlist->playitems()) {
            const uint64_t playitemNumber = number;
            // Each repeat takes a number of its own: repeat counts 0, 2, 0 number the items 0, 1
            // and 4. Errors name the first number of an item.
            number += uint64_t{playitem->repeatCount()} + 1;
            if (playitem->repeatCount() == 0) continue;
            if (!isEligibleToRepeat(*playitem)) {
                addError(TMJStrings::table().format(TMJMessage::playitemNotRepeatable, playitemNumber, playlistNumber));
                continue;
            }
            checkRepeatedClip(playitem->objectInAnglesAtIndex(0)->clipNumber(), playitemNumber, playlistNumber);
        }
    }
}
