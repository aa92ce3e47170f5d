/*
 * Parses the edit words of a command line into TMJJobEdit values and applies each one to a job
 * model through the model's editors. Parsing is driven by the wordForms table, which tells how
 * many address numbers a word takes and what follows its "=", and it checks only the form of an
 * argument. Whether the addressed movie object, button, play item or epoch exists is checked in
 * applyTo, since only then is there a model to ask. Helpers that look something up return null and
 * set the problem text, and their callers turn that null into a refusal. undoName is set only when
 * a change was applied.
 */
#include "TMJJobEdit.h"

#include <charconv>
#include <map>

#include "TMBFormat.h"
#include "TMDClipInfoFile.h"
#include "TMDIGStream.h"
#include "TMDMovieObjectFile.h"
#include "TMDPlaylistFile.h"
#include "TMJCommand.h"
#include "TMJModel.h"
#include "TMJStrings.h"

namespace {
// How each word is written: its kind, the numbers of its address and what follows "=" (none, a
// command's 24 hex digits, a number, a menu type, a flag list).
enum class Value { none, command, number, menuType, flags };
// One row of the table behind the parser. An addressLength of 0 also means that the word takes no
// argument, so the next word is read as a new edit. The usage text is quoted in the problem
// messages.
struct WordForm {
    TMJJobEdit::Kind kind;
    std::size_t addressLength;
    Value value;
    const char* usage;
};

// Built once, on first use, and shared by all later lookups. A new word needs a row here, a Kind,
// and a case in applyTo.
const std::map<std::string, WordForm>& wordForms() {
    static const std::map<std::string, WordForm> forms{
        {"command", {TMJJobEdit::Kind::command, 2, Value::command, "MO:I=HEX"}},
        {"insert", {TMJJobEdit::Kind::insert, 2, Value::command, "MO:I=HEX"}},
        {"delete", {TMJJobEdit::Kind::remove, 2, Value::none, "MO:I"}},
        {"button", {TMJJobEdit::Kind::button, 4, Value::command, "CLIP:PAGE:BUTTON:I=HEX"}},
        {"flags", {TMJJobEdit::Kind::flags, 1, Value::flags, "MO:resume=0|1,menucall=0|1,titlesearch=0|1"}},
        {"add-movie-object", {TMJJobEdit::Kind::addMovieObject, 0, Value::none, ""}},
        {"remove-movie-object", {TMJJobEdit::Kind::removeMovieObject, 1, Value::none, "MO"}},
        {"repeat", {TMJJobEdit::Kind::repeat, 2, Value::number, "PLAYLIST:ITEM=N"}},
        {"menutype", {TMJJobEdit::Kind::menuType, 2, Value::menuType, "CLIP:EPOCH=alwayson|popup"}},
    };
    return forms;
}

// Keeps empty parts and returns at least one part: "1::2" gives "1", "", "2", and an empty text
// gives one empty part. The callers rely on this to notice stray separators by count or by an
// unreadable part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The 12 bytes of 24 hex digits.
std::optional<std::array<uint8_t, TMDCommand::byteLength>> commandBytes(const std::string& hex) {
    std::array<uint8_t, TMDCommand::byteLength> bytes{};
    // The length is checked first so that the pointer steps below stay inside the string.
    if (hex.size() != 2 * bytes.size()) return std::nullopt;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto [end, code] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, bytes[i], 16);
        // from_chars stops at the first character that is no hex digit and still reports success,
        // so the end is compared too: "1g" reads as 1 but stops one character early and is
        // rejected.
        if (code != std::errc() || end != hex.data() + 2 * i + 2) return std::nullopt;
    }
    return bytes;
}

using Outcome = TMJJobEdit::Outcome;

// Sets the problem and yields the outcome together, so that a refusal is a single return
// statement.
Outcome refused(std::string* problem, const std::string& text) {
    *problem = text;
    return Outcome::refused;
}

TMBRef<TMDMovieObject> movieObjectAt(const TMJModel& model, uint32_t index, std::string* problem) {
    TMBRef<TMDMovieObjectFile> file = model.bdmvContent()->movieObjectFile();
    // A job without a movie object file counts as having none, so any index gets the same "does
    // not exist" message.
    const std::size_t count = file ? file->countOfMovieObjects() : 0;
    if (index < count) return file->objectInMovieObjectsAtIndex(index);
    *problem = TMBFormat("movie object %u does not exist: the job has %lu movie objects", index, count);
    return nullptr;
}

// A null command set and a missing editor end in the same problem text; `what` names the owner in
// it.
TMBRef<TMJCommandSetEditor> editorOf(const TMJModel& model, const TMBRef<TMDCommandSet>& commandSet, const std::string& what,
                                     std::string* problem) {
    TMBRef<TMJCommandSetEditor> editor = commandSet ? model.commandSetEditorForCommandSet(commandSet) : nullptr;
    if (!editor) *problem = "the job has no editor for the commands of " + what;
    return editor;
}

// Fails the same way for an unknown clip and for a clip without a menu stream.
TMBRef<TMDIGStream> menuStreamOfClip(const TMJModel& model, uint32_t clip, std::string* problem) {
    TMBRef<TMDClipInfoFile> clipInfo = model.bdmvContent()->objectInClipInfosForKey(TMBValue(clip));
    TMBRef<TMDIGStream> stream = clipInfo ? clipInfo->igStream() : nullptr;
    if (!stream) *problem = TMBFormat("clip %.5u has no menu stream in this job", clip);
    return stream;
}

TMBRef<TMDIGEpoch> menuEpochAt(const TMDIGStream& stream, uint32_t clip, uint32_t index, std::string* problem) {
    if (index < stream.countOfEpochs()) return stream.igEpochAtIndex(index);
    *problem = TMBFormat("clip %.5u has %@; epoch %u does not exist", clip, TMJCommand::counted(stream.countOfEpochs(), "menu epoch"), index);
    return nullptr;
}
}  // namespace

// Walks the words with one index, taking one or two at a time: "command", "0:4=HEX",
// "add-movie-object" gives two edits. The first bad word discards the whole list, so a caller
// never gets part of the edits.
std::optional<std::vector<TMJJobEdit>> TMJJobEdit::editsWithWords(const std::vector<std::string>& words, std::string* problem) {
    std::vector<TMJJobEdit> edits;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto form = wordForms().find(words[i]);
        if (form == wordForms().end()) {
            *problem = "unknown edit \"" + words[i] + "\"";
            return std::nullopt;
        }
        const bool takesArgument = form->second.addressLength > 0;
        // Checked before words[i + 1] is read below, which would otherwise run past the end when
        // the last word lacks its argument.
        if (takesArgument && i + 1 == words.size()) {
            *problem = TMBFormat("edit \"%@\" needs its argument (%@)", words[i], form->second.usage);
            return std::nullopt;
        }
        std::optional<TMJJobEdit> edit = editWithWord(words[i], takesArgument ? words[i + 1] : std::string(), problem);
        if (!edit) return std::nullopt;
        edits.push_back(std::move(*edit));
        // Steps over the argument, which would otherwise be looked up as the next edit word.
        if (takesArgument) ++i;
    }
    return edits;
}

// The word must be in the table, because at() throws for an unknown one; editsWithWords has looked
// it up before calling.
std::optional<TMJJobEdit> TMJJobEdit::editWithWord(const std::string& word, const std::string& argument, std::string* problem) {
    const WordForm& form = wordForms().at(word);
    TMJJobEdit edit;
    edit.kind_ = form.kind;
    // Set before parsing, as the problem messages quote it.
    edit.text_ = argument.empty() ? word : word + " " + argument;
    // Must return before parsing: splitting the empty argument would give one part, which can
    // never match an address length of 0.
    if (form.addressLength == 0) return edit;
    if (!edit.parseArgument(word, argument, problem)) {
        // The general message is used only when parsing gave no more exact one. This works by
        // testing for an empty text, so the caller has to pass in an empty problem string.
        if (problem->empty()) *problem = TMBFormat("\"%@\" does not read as %@ %@", edit.text_, word, form.usage);
        return std::nullopt;
    }
    return edit;
}

// Reads the address, then the value, into the members of a fresh edit. address_ is appended to, so
// this may run only once for each edit. A false result without a problem text leaves the wording
// to editWithWord.
bool TMJJobEdit::parseArgument(const std::string& word, const std::string& argument, std::string* problem) {
    const WordForm& form = wordForms().at(word);
    const std::size_t equals = form.value == Value::none ? std::string::npos : argument.find('=');
    if (form.value != Value::none && equals == std::string::npos) return false;
    // A flag list has "=" signs of its own, so its address ends at the first colon:
    // "3:resume=1,menucall=0" gives address "3". Other forms end the address at "=", so "0:4=HEX"
    // gives "0:4", and without a value the whole argument is the address.
    const std::string address = form.value == Value::flags ? argument.substr(0, argument.find(':')) : argument.substr(0, equals);
    const std::vector<std::string> numbers = split(address, ':');
    if (numbers.size() != form.addressLength) return false;
    for (const std::string& text : numbers) {
        const std::optional<uint32_t> number = TMJCommand::decimalNumber(text);
        if (!number) return false;
        address_.push_back(*number);
    }
    const std::string value = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
    switch (form.value) {
    case Value::none:
        return true;
    case Value::command: {
        const auto bytes = commandBytes(value);
        if (!bytes) {
            *problem = TMBFormat("\"%@\": HEX takes 24 hex digits, the 12 bytes of the command", text_);
            return false;
        }
        // warning_ receives what the factory had to replace in the command; applyCommandEdit hands
        // it on as the note.
        command_ = TMDCommand::commandWithBytes(*bytes, &warning_);
        return true;
    }
    case Value::number: {
        const std::optional<uint32_t> number = TMJCommand::decimalNumber(value);
        // The 0 is only a filler; the result depends on whether a number was read, so an explicit
        // "=0" passes here.
        value_ = number.value_or(0);
        return number.has_value();
    }
    case Value::menuType:
        // 0 marks a word that is neither type, which relies on both menu type constants being
        // other than 0.
        value_ = value == "alwayson" ? TMDIGEpoch::alwaysOnMenu : value == "popup" ? TMDIGEpoch::popUpMenu : 0;
        if (value_ == 0) *problem = TMBFormat("\"%@\": the menu type is alwayson or popup", text_);
        return value_ != 0;
    case Value::flags:
        // The colon is looked for again because an argument without one has no flag list to read.
        return argument.find(':') != std::string::npos && parseFlags(argument.substr(argument.find(':') + 1), problem);
    }
    return false;
}

// Each entry must be a name and 0 or 1. A trailing comma leaves an empty entry, which is refused
// like an unknown name, and so is an empty list.
bool TMJJobEdit::parseFlags(const std::string& list, std::string* problem) {
    for (const std::string& entry : split(list, ',')) {
        const std::vector<std::string> setting = split(entry, '=');
        const bool valid = setting.size() == 2 && (setting[1] == "0" || setting[1] == "1");
        const bool on = valid && setting[1] == "1";
        // Points at the member that the entry sets, or is null for a malformed entry or unknown
        // name, so one check below covers both.
        std::optional<bool>* flag = !valid                          ? nullptr
                                    : setting[0] == "resume"        ? &flags_.willResume
                                    : setting[0] == "menucall"      ? &flags_.cannotCallMenu
                                    : setting[0] == "titlesearch"   ? &flags_.cannotSearchTitles
                                                                    : nullptr;
        // A flag that already has a value was given before in this list; refusing it avoids having
        // to choose between "resume=1,resume=0".
        if (!flag || flag->has_value()) {
            *problem = TMBFormat("\"%@\": the flags are resume, menucall and titlesearch, each once, =0 or =1", text_);
            return false;
        }
        // menucall=1 and titlesearch=1 allow what the movie object's flags prohibit.
        *flag = flag == &flags_.willResume ? on : !on;
    }
    return true;
}

// Only command edits can produce a note, so the other kinds are not given that parameter and leave
// it untouched.
Outcome TMJJobEdit::applyTo(TMJModel& model, std::string* undoName, std::string* note, std::string* problem) const {
    switch (kind_) {
    case Kind::command:
    case Kind::insert:
    case Kind::remove:
    case Kind::button:
        return applyCommandEdit(model, undoName, note, problem);
    case Kind::flags:
        return applyFlags(model, undoName, problem);
    case Kind::addMovieObject:
        return applyAddMovieObject(model, undoName, problem);
    case Kind::removeMovieObject:
        return applyRemoveMovieObject(model, undoName, problem);
    case Kind::repeat:
        return applyRepeat(model, undoName, problem);
    case Kind::menuType:
        return applyMenuType(model, undoName, problem);
    }
    return Outcome::refused;
}

// Finds the command set of a button or a movie object first; from there on, both kinds share the
// editor lookup, the range check and the change.
Outcome TMJJobEdit::applyCommandEdit(TMJModel& model, std::string* undoName, std::string* note, std::string* problem) const {
    TMBRef<TMDCommandSet> commandSet;
    std::string owner;
    if (kind_ == Kind::button) {
        const uint32_t clip = address_[0], page = address_[1], buttonID = address_[2];
        TMBRef<TMDIGStream> stream = menuStreamOfClip(model, clip, problem);
        // A button address has no epoch number, so its pages are those of epoch 0.
        TMBRef<TMDIGEpoch> epoch = stream ? menuEpochAt(*stream, clip, 0, problem) : nullptr;
        if (!epoch) return Outcome::refused;
        if (page >= epoch->countOfPages())
            return refused(problem, TMBFormat("clip %.5u has %@; page %u does not exist", clip, TMJCommand::counted(epoch->countOfPages(), "menu page"), page));
        // Pages are addressed by position but buttons by their ID, so the button number need not
        // lie below the count of buttons.
        TMBRef<TMDIGButton> button = epoch->objectInPagesAtIndex(page)->buttonWithID(buttonID);
        if (!button) return refused(problem, TMBFormat("page %u of clip %.5u has no button %u", page, clip, buttonID));
        commandSet = button->commandSet();
        owner = TMBFormat("button %u of page %u of clip %.5u", buttonID, page, clip);
    } else {
        TMBRef<TMDMovieObject> movieObject = movieObjectAt(model, address_[0], problem);
        if (!movieObject) return Outcome::refused;
        commandSet = movieObject->commandSet();
        owner = TMBFormat("movie object %u", address_[0]);
    }
    TMBRef<TMJCommandSetEditor> editor = editorOf(model, commandSet, owner, problem);
    if (!editor) return Outcome::refused;
    // The command index is the last number in both address forms: 4 in "0:4" as well as in
    // "3:0:12:4".
    const uint32_t index = address_.back();
    const std::size_t count = editor->countOfCommands();
    // An insertion may also name the position just past the end, which appends. With 5 commands,
    // insert takes 0 to 5, while the other edits take 0 to 4.
    if (index > count || (index == count && kind_ != Kind::insert))
        return refused(problem, TMBFormat("%@ has %@; command %u does not exist", owner, TMJCommand::counted(count, "command"), index));
    // Kinds command and button both go to the default branch, as each replaces one command. A
    // deletion parses no command, so its warning_ is empty and the note set at the end is empty
    // too.
    switch (kind_) {
    case Kind::insert:
        editor->insertObjectInCommandsAtIndex(command_, index);
        *undoName = "Insert Command";
        break;
    case Kind::remove:
        editor->removeObjectFromCommandsAtIndex(index);
        *undoName = "Delete Command";
        break;
    default:
        // Compared before replacing, so that giving a command its present value makes no change
        // and leaves undoName and note as they were.
        if (editor->objectInCommandsAtIndex(index)->isEqualToCommand(*command_)) return Outcome::unchanged;
        editor->replaceObjectInCommandsAtIndex(index, command_);
        *undoName = "Edit Command";
    }
    *note = warning_;
    return Outcome::applied;
}

// Sets only flags that were given and differ from the editor's present value. "flags
// 0:resume=1,menucall=1" on an object that does not resume but already allows the menu call
// changes one flag and is named "Edit Will Resume".
Outcome TMJJobEdit::applyFlags(TMJModel& model, std::string* undoName, std::string* problem) const {
    TMBRef<TMDMovieObject> movieObject = movieObjectAt(model, address_[0], problem);
    TMBRef<TMJCommandSetEditor> editor =
        movieObject ? editorOf(model, movieObject->commandSet(), TMBFormat("movie object %u", address_[0]), problem) : nullptr;
    if (!editor) return Outcome::refused;
    // Collects one name for each flag really changed: none means unchanged, one gives the undo
    // name, and several share a general name.
    std::vector<std::string> names;
    if (flags_.willResume && *flags_.willResume != editor->willResume()) {
        editor->setWillResume(*flags_.willResume);
        names.push_back("Edit Will Resume");
    }
    if (flags_.cannotCallMenu && *flags_.cannotCallMenu != editor->cannotCallMenu()) {
        editor->setCannotCallMenu(*flags_.cannotCallMenu);
        names.push_back("Edit Prohibit Top Menu Call");
    }
    if (flags_.cannotSearchTitles && *flags_.cannotSearchTitles != editor->cannotSearchTitles()) {
        editor->setCannotSearchTitles(*flags_.cannotSearchTitles);
        names.push_back("Edit Prohibit Title Search");
    }
    if (names.empty()) return Outcome::unchanged;
    *undoName = names.size() == 1 ? names.front() : "Edit Movie Object Options";
    return Outcome::applied;
}

Outcome TMJJobEdit::applyAddMovieObject(TMJModel& model, std::string* undoName, std::string* problem) const {
    TMBRef<TMJMovieObjectSetEditor> editor = model.bdmvMovieObjectSetEditor();
    // addedMovieObject does the adding itself, so this condition is also the change; a null result
    // means that nothing was created.
    if (!editor || !editor->addedMovieObject()) return refused(problem, TMJStrings::table().text(TMJMessage::movieObjectNotCreated));
    *undoName = "Add Movie Object";
    return Outcome::applied;
}

Outcome TMJJobEdit::applyRemoveMovieObject(TMJModel& model, std::string* undoName, std::string* problem) const {
    TMBRef<TMJMovieObjectSetEditor> editor = model.bdmvMovieObjectSetEditor();
    // Asked first so that an index past the end gets the message with the object count and not the
    // one about added objects.
    if (!movieObjectAt(model, address_[0], problem)) return Outcome::refused;
    // Movie objects below the original count came with the source and must stay. With an original
    // count of 12, index 11 is refused and 12, the first added one, can be removed.
    if (!editor || address_[0] < editor->originalMovieObjectCount()) return refused(problem, TMJStrings::table().text(TMJMessage::onlyAddedMovieObjectsRemovable));
    editor->removeMovieObjectAtIndex(address_[0], nullptr);
    *undoName = "Remove Movie Object";
    return Outcome::applied;
}

// Sets an absolute repeat count: "repeat 1:0=2" asks for a count of 2 on item 0 of playlist 1,
// whatever the count was before.
Outcome TMJJobEdit::applyRepeat(TMJModel& model, std::string* undoName, std::string* problem) const {
    const uint32_t playlistNumber = address_[0], item = address_[1];
    TMBRef<TMDPlaylistFile> playlist = model.bdmvContent()->objectInPlaylistsForKey(TMBValue(playlistNumber));
    TMBRef<TMJPlaylistFileEditor> editor = model.objectInBdmvPlaylistFileEditorsForKey(TMBValue(playlistNumber));
    if (!playlist || !editor) return refused(problem, TMBFormat("playlist %.5u does not exist in this job", playlistNumber));
    if (item >= playlist->countOfPlayitems())
        return refused(problem, TMBFormat("playlist %.5u has %@; play item %u does not exist", playlistNumber,
                                          TMJCommand::counted(playlist->countOfPlayitems(), "play item"), item));
    TMBRef<TMDPlayitem> playitem = playlist->objectInPlayitemsAtIndex(item);
    if (playitem->repeatCount() == value_) return Outcome::unchanged;
    // Worked out before the change, while the play item still has its old count; it picks both the
    // failure message and the undo name.
    const bool increments = value_ > playitem->repeatCount();
    if (!editor->changePlayitem(playitem, value_)) return refused(problem, TMJStrings::table().text(increments ? TMJMessage::repeatNotIncremented : TMJMessage::repeatNotDecremented));
    *undoName = increments ? "Increment Repeat Count" : "Decrement Repeat Count";
    return Outcome::applied;
}

Outcome TMJJobEdit::applyMenuType(TMJModel& model, std::string* undoName, std::string* problem) const {
    const uint32_t clip = address_[0];
    TMBRef<TMDIGStream> stream = menuStreamOfClip(model, clip, problem);
    TMBRef<TMDIGEpoch> epoch = stream ? menuEpochAt(*stream, clip, address_[1], problem) : nullptr;
    if (!epoch) return Outcome::refused;
    TMBRef<TMJMenuEpochEditor> editor = model.menuEpochEditorForEpoch(epoch);
    // Already having the requested type counts as unchanged only where the editor can change the
    // type at all. Otherwise control goes on to changeMenuType, and its failure becomes the
    // refusal.
    if (editor->canChangeMenuType() && epoch->menuType() == value_) return Outcome::unchanged;
    if (!editor->changeMenuType(value_)) return refused(problem, TMJStrings::table().text(TMJMessage::menuTypeNotChanged));
    *undoName = "Change Menu Type";
    return Outcome::applied;
}
