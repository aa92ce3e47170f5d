#pragma once
// The editor of one playlist file: changes the repeat count of its play items and records the change
// as a change token of the playlist.
#include <cstdint>

#include "TMDPlayitem.h"
#include "TMJChangeProducer.h"

class TMDPlaylistFile;

class TMJPlaylistFileEditor : public TMJChangeProducer {
    TMB_TRANSACTION_CLASS(TMJPlaylistFileEditor, TMJChangeProducer)
public:
    // A repeat count must stay below this.
    static constexpr uint32_t repeatCountLimit = 256;
    // The play items a playlist holds once every repeated copy is written out.
    static constexpr uint64_t maximumExpandedPlayitemCount = 999;

    static TMBRef<TMJPlaylistFileEditor> playlistFileEditorWithPlaylistNumber(uint32_t playlistNumber,
                                                                              const TMBTransactionObject* rootObject);

    TMB_DECLARE_PROPERTY_READONLY(TMBValue, model, TMBProperty::inverse("bdmvPlaylistFileEditors"))
    TMB_PROPERTY_READONLY(uint32_t, playlistNumber, PlaylistNumber)

    // The edited playlist of the job's content (none when the content has no such playlist).
    TMBRef<TMDPlaylistFile> playlistFile() const;
    // Type 8 with the playlist number.
    TMJChangeTokenRef playlistFileChangeToken() const;
    // Sets the repeat count of a play item of this editor's playlist; refused (false, nothing changed)
    // when the play item is not one of the playlist's, when the count is not below 256, or when the
    // playlist would hold more than 999 play items with every repeated copy written out.
    bool changePlayitem(const TMBRef<TMDPlayitem>& playitem, uint32_t repeatCount);
};
