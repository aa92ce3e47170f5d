/*
 * Changes how often a playitem repeats, provided the playlist's expanded length stays within its
 * limit, and records the change under the playlist number. The editor stores only that number and
 * looks the playlist up in the job's content at each use.
 */
#include "TMJPlaylistFileEditor.h"

#include "TMDPlaylistFile.h"
#include "TMJModel.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJPlaylistFileEditor)

TMBRef<TMJPlaylistFileEditor> TMJPlaylistFileEditor::playlistFileEditorWithPlaylistNumber(uint32_t playlistNumber,
                                                                                          const TMBTransactionObject* rootObject) {
    TMBRef<TMJPlaylistFileEditor> editor = createWithRootObject<TMJPlaylistFileEditor>(rootObject);
    editor->setPrimitivePlaylistNumber(playlistNumber);
    return editor;
}

TMBRef<TMDPlaylistFile> TMJPlaylistFileEditor::playlistFile() const {
    TMBRef<TMJModel> job = model();
    return job && job->bdmvContent() ? job->bdmvContent()->objectInPlaylistsForKey(TMBValue(playlistNumber())) : nullptr;
}

TMJChangeTokenRef TMJPlaylistFileEditor::playlistFileChangeToken() const {
    return TMJChangeToken::changeTokenWithType(TMJChangeToken::playlistLength, playlistNumber());
}

bool TMJPlaylistFileEditor::changePlayitem(const TMBRef<TMDPlayitem>& playitem, uint32_t repeatCount) {
    TMBRef<TMDPlaylistFile> playlist = playlistFile();
    TMBRef<TMDPlayitem> edited = playitem ? playitem->mutableTwin() : nullptr;
    if (!playlist || !edited || repeatCount >= repeatCountLimit) return false;
    bool isPlaylistItem = false;
    uint64_t expandedCount = 0;
    for (std::size_t i = 0, count = playlist->countOfPlayitems(); i < count; ++i) {
        TMBRef<TMDPlayitem> item = playlist->objectInPlayitemsAtIndex(i);
        isPlaylistItem = isPlaylistItem || item == edited;
        // An item counts once plus its repeats, with the new count standing in for the edited
        // item's old one: counts 0, 2 and 4 give 1 + 3 + 5 = 9. The sum is 64-bit so it cannot
        // wrap at 32 bits.
        expandedCount += (item == edited ? repeatCount : item->repeatCount()) + uint64_t(1);
    }
    // Also refuses a playitem of another playlist, before anything is written.
    if (!isPlaylistItem || expandedCount > maximumExpandedPlayitemCount) return false;
    edited->setRepeatCount(repeatCount);
    const TMJChangeTokenRef token = playlistFileChangeToken();
    recordChange(token, true);
    return true;
}
