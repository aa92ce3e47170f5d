#pragma once
// One edit of `tamber edit`, parsed from its word and argument ("command 0:4=HEX", "repeat 1:0=2",
// "add-movie-object", ...), and applied to a job through the job's editors as the changes of one
// transaction, with the undo name the job window gives the same change.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TMDCommand.h"

class TMJModel;

class TMJJobEdit {
public:
    enum class Kind { command, insert, remove, button, flags, addMovieObject, removeMovieObject, repeat, menuType };
    enum class Outcome { applied, unchanged, refused };

    // The edits of the words in order; none with the problem (one line naming the word or value).
    static std::optional<std::vector<TMJJobEdit>> editsWithWords(const std::vector<std::string>& words, std::string* problem);

    // The word and its argument as given.
    const std::string& text() const { return text_; }
    // Makes the change in the model's open transaction. Applied: `undoName` names it (and `note` tells
    // of a command operand the command had to replace); unchanged: the job already is so; refused:
    // `problem` says why, and the caller cancels the transaction.
    Outcome applyTo(TMJModel& model, std::string* undoName, std::string* note, std::string* problem) const;

private:
    // Movie object flags as `flags` sets them; an absent entry stays as it is.
    struct Flags {
        std::optional<bool> willResume, cannotCallMenu, cannotSearchTitles;
    };

    static std::optional<TMJJobEdit> editWithWord(const std::string& word, const std::string& argument, std::string* problem);
    bool parseArgument(const std::string& word, const std::string& argument, std::string* problem);
    bool parseFlags(const std::string& list, std::string* problem);

    Outcome applyCommandEdit(TMJModel& model, std::string* undoName, std::string* note, std::string* problem) const;
    Outcome applyFlags(TMJModel& model, std::string* undoName, std::string* problem) const;
    Outcome applyAddMovieObject(TMJModel& model, std::string* undoName, std::string* problem) const;
    Outcome applyRemoveMovieObject(TMJModel& model, std::string* undoName, std::string* problem) const;
    Outcome applyRepeat(TMJModel& model, std::string* undoName, std::string* problem) const;
    Outcome applyMenuType(TMJModel& model, std::string* undoName, std::string* problem) const;

    Kind kind_ = Kind::addMovieObject;
    std::string text_;
    // The numbers before "=" (MO:I, CLIP:PAGE:BUTTON:I, PLAYLIST:ITEM, CLIP:EPOCH, MO).
    std::vector<uint32_t> address_;
    TMDCommandRef command_;
    // What the command's factory replaced in the command as given (empty when nothing).
    std::string warning_;
    Flags flags_;
    // The repeat count or menu type after "=".
    uint32_t value_ = 0;
};
