/*
 * Keeps three things in step: the file's movie objects, the job's list of command set editors and
 * the producers registered with the authoring information. Removing an object also lowers the
 * object numbers in branch commands, and this goes through the command set editors so that each
 * rewrite is recorded as an edit of its list. The original count, set at creation, decides whether
 * the length counts as changed and where a revert stops.
 */
#include "TMJMovieObjectSetEditor.h"

#include "TMDMovieObjectFile.h"
#include "TMJCommandSetEditor.h"
#include "TMJModel.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJMovieObjectSetEditor)

namespace {
// With any other operand type, operand1 is not the object number itself and must not be
// renumbered.
bool isImmediateObjectBranch(const TMDCommandStruct& command) {
    return (command.operation == TMDOperationJumpObject || command.operation == TMDOperationCallObject) &&
           command.operands.single.operand1Type == TMDOperandImmediate;
}
}  // namespace

TMBRef<TMJMovieObjectSetEditor> TMJMovieObjectSetEditor::movieObjectSetEditorWithCount(uint32_t count,
                                                                                       const TMBTransactionObject* rootObject) {
    TMBRef<TMJMovieObjectSetEditor> editor = createWithRootObject<TMJMovieObjectSetEditor>(rootObject);
    editor->setPrimitiveOriginalMovieObjectCount(count);
    return editor;
}

TMBRef<TMDMovieObjectFile> TMJMovieObjectSetEditor::movieObjectFile() const {
    TMBRef<TMJModel> job = model();
    return job && job->bdmvContent() ? job->bdmvContent()->movieObjectFile() : nullptr;
}

std::size_t TMJMovieObjectSetEditor::movieObjectCount() const {
    TMBRef<TMDMovieObjectFile> file = movieObjectFile();
    return file ? file->countOfMovieObjects() : 0;
}

TMJChangeTokenRef TMJMovieObjectSetEditor::movieObjectsChangeToken() const {
    return TMJChangeToken::changeTokenWithType(TMJChangeToken::movieObjectLength);
}

void TMJMovieObjectSetEditor::movieObjectsDidChange() {
    // With an original count of 10, 11 objects give true, and going back to 10 gives false.
    recordChange(movieObjectsChangeToken(), movieObjectCount() > originalMovieObjectCount());
}

TMBRef<TMDMovieObject> TMJMovieObjectSetEditor::addedMovieObject() {
    TMBRef<TMDMovieObjectFile> file = movieObjectFile();
    if (!file || file->countOfMovieObjects() >= maximumMovieObjectCount) return nullptr;
    TMBRef<TMDMovieObject> movieObject = TMDMovieObject::movieObjectWithCommands({}, true, false, false, this);
    // Built before the file is touched, so a failure here leaves both file and job as they were.
    TMBRef<TMJCommandSetEditor> editor = movieObject ? TMJCommandSetEditor::commandSetEditorWithMovieObject(movieObject, this) : nullptr;
    if (!editor) return nullptr;
    // Added at the end, so no existing object number changes and no command needs rewriting.
    file->insertObjectInMovieObjectsAtIndex(movieObject, file->countOfMovieObjects());
    TMBRef<TMJModel> job = model();
    job->insertPrimitiveObject(TMBValue(editor), "bdmvCommandSetEditors", job->countOfBdmvCommandSetEditors());
    if (TMBRef<TMJAuthoringInfo> info = job->authoringInfo()) info->registerChangeProducer(editor);
    movieObjectsDidChange();
    return movieObject;
}

void TMJMovieObjectSetEditor::removeMovieObjectAtIndex(std::size_t index, std::vector<TMBRef<TMJCommandSetEditor>>* affectedCommandSets) {
    // Done first, so the removed object's own editor is gone from the list walked below.
    removeMovieObjectWithEditorAtIndex(index);
    TMBRef<TMJModel> job = model();
    for (std::size_t e = 0, editors = job->countOfBdmvCommandSetEditors(); e < editors; ++e) {
        TMBRef<TMJCommandSetEditor> editor = job->objectInBdmvCommandSetEditorsAtIndex(e);
        bool changed = false;
        for (std::size_t i = 0, count = editor->countOfCommands(); i < count; ++i) {
            TMDCommandStruct command = editor->objectInCommandsAtIndex(i)->commandStruct();
            // Removing object 3 turns Jump object 5 into 4, while 3 and 2 stay.
            if (!isImmediateObjectBranch(command) || static_cast<uint32_t>(command.operands.single.operand1) <= index) continue;
            command.operands.single.operand1 -= 1;
            std::string warning;
            // One command replaces another, so the count read at the loop's start stays valid.
            editor->replaceObjectInCommandsAtIndex(i, TMDCommand::commandWithStruct(command, &warning));
            changed = true;
        }
        if (changed && affectedCommandSets) affectedCommandSets->push_back(editor);
    }
    movieObjectsDidChange();
}

void TMJMovieObjectSetEditor::revertAddedMovieObjects() {
    TMBRef<TMDMovieObjectFile> file = movieObjectFile();
    if (!file) return;
    // Works from the end: with 12 objects and 10 originals it removes index 11, then 10.
    for (std::size_t count = file->countOfMovieObjects(); count > originalMovieObjectCount(); --count)
        removeMovieObjectWithEditorAtIndex(count - 1);
    movieObjectsDidChange();
}

void TMJMovieObjectSetEditor::removeMovieObjectWithEditorAtIndex(std::size_t index) {
    TMBRef<TMDMovieObjectFile> file = movieObjectFile();
    TMBRef<TMJModel> job = model();
    // Read before the removal, after which the index no longer names this object. The pointer
    // serves only for comparison below.
    const TMBTransactionObject* removedSet = file->objectInMovieObjectsAtIndex(index)->commandSet()->mutableSelf();
    file->removeObjectFromMovieObjectsAtIndex(index);
    TMBRef<TMJAuthoringInfo> info = job->authoringInfo();
    // Runs backwards so that removing an entry does not shift those still to be visited.
    for (std::size_t i = job->countOfBdmvCommandSetEditors(); i-- > 0;) {
        TMBRef<TMJCommandSetEditor> editor = job->objectInBdmvCommandSetEditorsAtIndex(i);
        if (editor->commandSet()->mutableSelf() != removedSet) continue;
        if (info) info->unregisterChangeProducer(editor);
        job->removePrimitiveObjectFromKey("bdmvCommandSetEditors", i);
    }
}
