#pragma once
// The editor of the list of movie objects: adds movie objects (each with its command set editor),
// removes them with the Jump and Call object commands of every command list renumbered, reverts the
// added ones, and records the changes of the list's length as change tokens.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TMDMovieObject.h"
#include "TMJChangeProducer.h"

class TMDMovieObjectFile;
class TMJCommandSetEditor;

class TMJMovieObjectSetEditor : public TMJChangeProducer {
    TMB_TRANSACTION_CLASS(TMJMovieObjectSetEditor, TMJChangeProducer)
public:
    // Movie object numbers and counts are 16-bit in the movie object file and in the commands.
    static constexpr std::size_t maximumMovieObjectCount = 0xFFFF;

    static TMBRef<TMJMovieObjectSetEditor> movieObjectSetEditorWithCount(uint32_t count, const TMBTransactionObject* rootObject);

    TMB_DECLARE_PROPERTY_READONLY(TMBValue, model, TMBProperty::backLink("bdmvMovieObjectSetEditor"))
    TMB_PROPERTY_READONLY(uint32_t, originalMovieObjectCount, OriginalMovieObjectCount)
    TMB_PROPERTY(TMBValue, selectionIndexes, SelectionIndexes, TMBProperty::transient)

    // The number of movie objects the movie object file holds now.
    std::size_t movieObjectCount() const;
    // Type 6.
    TMJChangeTokenRef movieObjectsChangeToken() const;

    // Appends a movie object without commands that resumes and allows menu calls and title search,
    // with its command set editor; none when the file holds as many movie objects as it can.
    TMBRef<TMDMovieObject> addedMovieObject();
    // Removes the movie object (and its command set editor), then renumbers every immediate Jump object
    // and Call object above the index by one down in every command list; the command set editors
    // whose lists changed are given. Commands that address the removed object stay as they are.
    void removeMovieObjectAtIndex(std::size_t index, std::vector<TMBRef<TMJCommandSetEditor>>* affectedCommandSets);
    // Removes the movie objects from the original number on (no command is renumbered).
    void revertAddedMovieObjects();

private:
    TMBRef<TMDMovieObjectFile> movieObjectFile() const;
    void movieObjectsDidChange();
    // The movie object goes, and the command set editor of its commands with it.
    void removeMovieObjectWithEditorAtIndex(std::size_t index);
};
