/*
 * Edits go straight into the live command set, while the editor keeps the starting list and flags
 * for comparison. An edit ends in commandsDidChange or moAttributesDidChange, which hands
 * recordChange a token and whether the content now differs from the start, then refreshes
 * hasBeenEdited from the absolute token set. The token depends on the owner: a movie object's
 * needs no number, a button's needs the stream found by searching the job's content. The flags
 * live both here and in the movie object, and the two copies are written together.
 */
#include "TMJCommandSetEditor.h"

#include "TMDClipInfoFile.h"
#include "TMDIGStream.h"
#include "TMJModel.h"
#include "TMJMovieObjectSetEditor.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJCommandSetEditor)

namespace {
// Only an immediate operand holds the line number itself, so renumbering must leave other Go to
// commands alone.
bool isImmediateGoTo(const TMDCommandStruct& command) {
    return command.operation == TMDOperationGoTo && command.operands.single.operand1Type == TMDOperandImmediate;
}

// Whether the epoch shows the page (in its own pages or in those of one of its updates).
bool epochHoldsPage(const TMDIGEpoch& epoch, const TMBTransactionObject* page) {
    // Pages are matched by the identity mutableSelf gives, not by content, so two pages that look
    // alike stay distinct.
    const auto isPage = [page](const TMBRef<TMDIGPage>& shown) { return shown && shown->mutableSelf() == page; };
    for (const TMBRef<TMDIGPage>& shown : epoch.pages())
        if (isPage(shown)) return true;
    // A page may occur only in an update, so the epoch's own page list is not enough.
    for (const TMBRef<TMDIGUpdate>& update : epoch.updates())
        for (const auto& [key, shown] : update->pages()->entries())
            if (isPage(shown.object<TMDIGPage>())) return true;
    return false;
}
}  // namespace

TMBRef<TMJCommandSetEditor> TMJCommandSetEditor::commandSetEditorWithCommandSet(const TMBRef<TMDCommandSet>& commandSet,
                                                                                const TMBTransactionObject* rootObject) {
    if (!commandSet) return nullptr;
    // The base class template is called by name because this class's own createWithRootObject
    // fails on purpose.
    TMBRef<TMJCommandSetEditor> editor = TMBTransactionObject::createWithRootObject<TMJCommandSetEditor>(rootObject);
    editor->setPrimitiveCommandSet(commandSet);
    // Must be taken before any edit: commandsDifferFromOriginal and revertAllCommands both work
    // from this list.
    editor->setPrimitiveOriginalCommands(commandSet->commands().vector());
    return editor;
}

TMBRef<TMJCommandSetEditor> TMJCommandSetEditor::commandSetEditorWithMovieObject(const TMBRef<TMDMovieObject>& movieObject,
                                                                                 const TMBTransactionObject* rootObject) {
    TMBRef<TMJCommandSetEditor> editor = commandSetEditorWithCommandSet(movieObject->commandSet(), rootObject);
    if (!editor) return nullptr;
    // Current and original flags start out equal, so attributesDifferFromOriginal stays false
    // until a setter changes one.
    editor->setPrimitiveWillResume(movieObject->willResume());
    editor->setPrimitiveOriginalWillResume(movieObject->willResume());
    editor->setPrimitiveCannotCallMenu(movieObject->cannotCallMenu());
    editor->setPrimitiveOriginalCannotCallMenu(movieObject->cannotCallMenu());
    editor->setPrimitiveCannotSearchTitles(movieObject->cannotSearchTitles());
    editor->setPrimitiveOriginalCannotSearchTitles(movieObject->cannotSearchTitles());
    return editor;
}

TMBRef<TMJCommandSetEditor> TMJCommandSetEditor::commandSetEditorWithButton(const TMBRef<TMDIGButton>& button,
                                                                            const TMBTransactionObject* rootObject) {
    return commandSetEditorWithCommandSet(button->commandSet(), rootObject);
}

TMBRef<TMDMovieObject> TMJCommandSetEditor::movieObject() const {
    TMBRef<TMDCommandSet> set = commandSet();
    return set ? TMBCast<TMDMovieObject>(set->movieObject()) : nullptr;
}

TMBRef<TMDIGButton> TMJCommandSetEditor::button() const {
    TMBRef<TMDCommandSet> set = commandSet();
    return set ? TMBCast<TMDIGButton>(set->button()) : nullptr;
}

bool TMJCommandSetEditor::isNewMovieObject() const {
    TMBRef<TMDMovieObject> owner = movieObject();
    TMBRef<TMJModel> job = model();
    TMBRef<TMJMovieObjectSetEditor> setEditor = job ? job->bdmvMovieObjectSetEditor() : nullptr;
    // Indexes count from 0: with 10 original movie objects, index 9 gives false and index 10 gives
    // true. A button's command set gives false, having no movie object.
    return owner && setEditor && owner->movieObjectIndex() >= setEditor->originalMovieObjectCount();
}

std::vector<TMDCommandRef> TMJCommandSetEditor::commands() const { return commandSet()->commands().vector(); }

std::size_t TMJCommandSetEditor::countOfCommands() const { return commandSet()->countOfCommands(); }

TMDCommandRef TMJCommandSetEditor::objectInCommandsAtIndex(std::size_t index) const {
    return commandSet()->objectInCommandsAtIndex(index);
}

void TMJCommandSetEditor::insertObjectInCommandsAtIndex(const TMDCommandRef& command, std::size_t index) {
    commandSet()->insertObjectInCommandsAtIndex(command, index);
    // Runs after the insertion, so the new command's own target is read in the old numbering and
    // shifted too. Inserting at 2 turns Go to 5 into 6 and Go to 2 into 3, while Go to 1 stays.
    shiftGoToTargets(static_cast<uint32_t>(index), 1);
    commandsDidChange();
}

void TMJCommandSetEditor::removeObjectFromCommandsAtIndex(std::size_t index) {
    shiftGoToTargets(static_cast<uint32_t>(index) + 1, -1);
    commandSet()->removeObjectFromCommandsAtIndex(index);
    commandsDidChange();
}

void TMJCommandSetEditor::replaceObjectInCommandsAtIndex(std::size_t index, const TMDCommandRef& command) {
    // The number of lines stays the same, so no target has to move.
    commandSet()->replaceObjectInCommandsAtIndex(index, command);
    commandsDidChange();
}

void TMJCommandSetEditor::setCommands(const std::vector<TMDCommandRef>& commands) {
    // A whole list brings its own targets, which are taken as given.
    commandSet()->setCommands(commands);
    commandsDidChange();
}

void TMJCommandSetEditor::shiftGoToTargets(uint32_t firstTarget, int32_t shift) {
    TMBRef<TMDCommandSet> set = commandSet();
    for (std::size_t i = 0, count = set->countOfCommands(); i < count; ++i) {
        const TMDCommandStruct command = set->objectInCommandsAtIndex(i)->commandStruct();
        if (!isImmediateGoTo(command)) continue;
        const uint32_t target = static_cast<uint32_t>(command.operands.single.operand1);
        if (target < firstTarget) continue;
        std::string warning;
        // A shift of -1 becomes 0xFFFFFFFF and the unsigned sum wraps, so target 5 gives 4. It
        // cannot drop below 0, because removal passes a firstTarget of at least 1. The warning
        // text is dropped.
        set->replaceObjectInCommandsAtIndex(i, TMDCommand::commandGoTo(static_cast<int32_t>(target + static_cast<uint32_t>(shift)), true, &warning));
    }
}

void TMJCommandSetEditor::setWillResume(bool value) {
    if (value == willResume()) return;
    setPrimitiveWillResume(value);
    // Needs a command set owned by a movie object; for a button's set movieObject() is null. The
    // same holds for the other two flag setters.
    movieObject()->setWillResume(value);
    moAttributesDidChange();
}

void TMJCommandSetEditor::setCannotCallMenu(bool value) {
    if (value == cannotCallMenu()) return;
    setPrimitiveCannotCallMenu(value);
    movieObject()->setCannotCallMenu(value);
    moAttributesDidChange();
}

void TMJCommandSetEditor::setCannotSearchTitles(bool value) {
    if (value == cannotSearchTitles()) return;
    setPrimitiveCannotSearchTitles(value);
    movieObject()->setCannotSearchTitles(value);
    moAttributesDidChange();
}

void TMJCommandSetEditor::revertAllCommands() {
    // The tokens tell which parts to bring back, so a part without a token is not touched.
    for (const TMJChangeTokenRef& token : absoluteChangeTokens()) {
        const uint32_t type = token->changeType();
        if (type == TMJChangeToken::movieObjectCommands || type == TMJChangeToken::buttonCommands) {
            commandSet()->setCommands(originalCommands().vector());
            // The selected indexes refer to the list just replaced, so they are cleared with it.
            setSelectionIndexes(TMBValue());
            commandsDidChange();
        } else if (type == TMJChangeToken::movieObjectAttributes && attributesDifferFromOriginal()) {
            restoreOriginalAttributes();
            moAttributesDidChange();
        }
    }
    // Emptied before the last update, which reads the count of this set and so turns hasBeenEdited
    // off.
    setPrimitiveValue(TMBValue(TMBValue::Set{}), "absoluteChangeTokens");
    updateHasBeenEdited();
}

void TMJCommandSetEditor::restoreOriginalAttributes() {
    TMBRef<TMDMovieObject> owner = movieObject();
    // Records nothing itself; revertAllCommands calls moAttributesDidChange afterwards, when both
    // copies of the flags are back.
    setPrimitiveWillResume(originalWillResume());
    setPrimitiveCannotCallMenu(originalCannotCallMenu());
    setPrimitiveCannotSearchTitles(originalCannotSearchTitles());
    owner->setWillResume(originalWillResume());
    owner->setCannotCallMenu(originalCannotCallMenu());
    owner->setCannotSearchTitles(originalCannotSearchTitles());
}

bool TMJCommandSetEditor::commandsDifferFromOriginal() const {
    const std::size_t count = countOfCommands();
    // Comparing the counts first keeps the loop below within both lists. Commands are then
    // compared with isEqualToCommand, so a different object holding an equal command is no
    // difference.
    if (count != countOfOriginalCommands()) return true;
    for (std::size_t i = 0; i < count; ++i)
        if (!objectInCommandsAtIndex(i)->isEqualToCommand(*objectInOriginalCommandsAtIndex(i))) return true;
    return false;
}

bool TMJCommandSetEditor::attributesDifferFromOriginal() const {
    return willResume() != originalWillResume() || cannotCallMenu() != originalCannotCallMenu() ||
           cannotSearchTitles() != originalCannotSearchTitles();
}

void TMJCommandSetEditor::commandsDidChange() {
    // Called even when the list matches the original again, with false, so that the change
    // producer learns the difference is gone. It must come before updateHasBeenEdited, which reads
    // the resulting token count.
    recordChange(commandsChangeToken(), commandsDifferFromOriginal());
    updateHasBeenEdited();
}

void TMJCommandSetEditor::moAttributesDidChange() {
    recordChange(moAttributesChangeToken(), attributesDifferFromOriginal());
    updateHasBeenEdited();
}

void TMJCommandSetEditor::updateHasBeenEdited() {
    const bool edited = countOfAbsoluteChangeTokens() != 0;
    // Written only when the value flips, so repeated edits do not set the property again.
    if (edited != hasBeenEdited()) setPrimitiveHasBeenEdited(edited);
}

std::optional<uint64_t> TMJCommandSetEditor::buttonStreamNumber() const {
    TMBRef<TMDIGButton> owner = button();
    TMBRef<TMJModel> job = model();
    if (!owner || !owner->page() || !job || !job->bdmvContent()) return std::nullopt;
    const TMBTransactionObject* page = owner->page()->mutableSelf();
    // Searches from the clips down through streams and epochs and stops at the first one that
    // holds the button's page. A page found in clip 1 under PID 0x1400 (5120) gives 1 × 8192 +
    // 5120 = 13312.
    for (const auto& [clipNumber, clipInfoValue] : job->bdmvContent()->clipInfos()->entries()) {
        TMBRef<TMDClipInfoFile> clipInfo = clipInfoValue.object<TMDClipInfoFile>();
        for (const auto& [pid, streamValue] : clipInfo->elementaryStreams()->entries()) {
            TMBRef<TMDIGStream> stream = streamValue.object<TMDIGStream>();
            if (!stream) continue;
            for (std::size_t i = 0, count = stream->countOfEpochs(); i < count; ++i)
                if (TMBRef<TMDIGEpoch> epoch = stream->igEpochAtIndex(i); epoch && epochHoldsPage(*epoch, page))
                    return TMJChangeToken::streamNumber(clipInfo->clipNumber(), stream->pid());
        }
    }
    return std::nullopt;
}

TMJChangeTokenRef TMJCommandSetEditor::commandsChangeToken() const {
    // This token has no number, so edits to different movie objects give equal tokens.
    if (movieObject()) return TMJChangeToken::changeTokenWithType(TMJChangeToken::movieObjectCommands);
    const std::optional<uint64_t> stream = buttonStreamNumber();
    // A button token has to name its stream, so a button that no stream holds is a hard failure
    // here rather than an empty token.
    if (!stream) TMB_FAIL("TMJCommandSetEditor", "commandsChangeToken", "Command set is not in the job's content");
    return TMJChangeToken::changeTokenWithType(TMJChangeToken::buttonCommands, *stream);
}

TMJChangeTokenRef TMJCommandSetEditor::moAttributesChangeToken() const {
    return TMJChangeToken::changeTokenWithType(TMJChangeToken::movieObjectAttributes);
}

bool TMJCommandSetEditor::acceptsDecodedValues() const {
    // The command set is tested before its owner, and the other methods rely on this check since
    // they use commandSet() without testing it.
    if (!TMJChangeProducer::acceptsDecodedValues() || !commandSet() || (!movieObject() && !button())) return false;
    // commandsDifferFromOriginal dereferences each original command, so one empty entry rejects
    // the archive.
    for (std::size_t i = 0, count = countOfOriginalCommands(); i < count; ++i)
        if (!objectInOriginalCommandsAtIndex(i)) return false;
    return true;
}
