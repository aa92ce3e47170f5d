#pragma once
// The editor of one command list: the commands of a movie object (with its resume, menu call and title
// search flags) or of a menu button. It keeps the original list and flags, keeps Go to line targets
// right when commands are inserted or deleted, and records the changes as change tokens.
#include <cstddef>
#include <optional>

#include "TMDCommandSet.h"
#include "TMDIGButton.h"
#include "TMDMovieObject.h"
#include "TMJChangeProducer.h"

class TMJCommandSetEditor : public TMJChangeProducer {
    TMB_TRANSACTION_CLASS(TMJCommandSetEditor, TMJChangeProducer)
public:
    // The editor of a movie object's commands and flags, or of a button's commands (mutable twins,
    // inside a transaction).
    static TMBRef<TMJCommandSetEditor> commandSetEditorWithMovieObject(const TMBRef<TMDMovieObject>& movieObject,
                                                                       const TMBTransactionObject* rootObject);
    static TMBRef<TMJCommandSetEditor> commandSetEditorWithButton(const TMBRef<TMDIGButton>& button,
                                                                  const TMBTransactionObject* rootObject);
    // An editor always starts from its command set.
    template <class T>
    static TMBRef<T> createWithRootObject(const TMBTransactionObject*) {
        TMB_FAIL("TMJCommandSetEditor", "initWithTransactionRootObject:", "Initializer cannot be used");
    }
    template <class T>
    static TMBRef<T> createWithContext(TMBTransactionContext*) {
        TMB_FAIL("TMJCommandSetEditor", "initWithTransactionObjectContext:", "Initializer cannot be used");
    }

    TMB_DECLARE_PROPERTY_READONLY(TMBValue, model, TMBProperty::inverse("bdmvCommandSetEditors"))
    // The edited command set; it belongs to its movie object or button.
    TMB_OBJECT_PROPERTY_READONLY(TMDCommandSet, commandSet, CommandSet, TMBProperty::nonOwning)
    TMB_ARRAY_PROPERTY_READONLY(TMDCommand, originalCommands, OriginalCommands)
    TMB_PROPERTY_READONLY(bool, willResume, WillResume)
    TMB_PROPERTY_READONLY(bool, originalWillResume, OriginalWillResume)
    TMB_PROPERTY_READONLY(bool, cannotCallMenu, CannotCallMenu)
    TMB_PROPERTY_READONLY(bool, originalCannotCallMenu, OriginalCannotCallMenu)
    TMB_PROPERTY_READONLY(bool, cannotSearchTitles, CannotSearchTitles)
    TMB_PROPERTY_READONLY(bool, originalCannotSearchTitles, OriginalCannotSearchTitles)
    // The command indexes selected in the command list (an index set, or none).
    TMB_PROPERTY(TMBValue, selectionIndexes, SelectionIndexes, TMBProperty::transient)
    // The content differs from the source in this command set (the absolute set is not empty).
    TMB_PROPERTY_READONLY(bool, hasBeenEdited, HasBeenEdited)

    // The owner of the command set: exactly one of the two exists.
    TMBRef<TMDMovieObject> movieObject() const;
    TMBRef<TMDIGButton> button() const;
    // A movie object added to the job (its index is not below the original number of movie objects).
    bool isNewMovieObject() const;

    // The command list, edited through the operations below.
    std::vector<TMDCommandRef> commands() const;
    std::size_t countOfCommands() const;
    TMDCommandRef objectInCommandsAtIndex(std::size_t index) const;
    // Immediate Go to line targets at or after the index (the inserted command's included) move up by one.
    void insertObjectInCommandsAtIndex(const TMDCommandRef& command, std::size_t index);
    // Immediate Go to line targets after the index move down by one, then the command goes.
    void removeObjectFromCommandsAtIndex(std::size_t index);
    // Replacing one command or the whole list rewrites no other command.
    void replaceObjectInCommandsAtIndex(std::size_t index, const TMDCommandRef& command);
    void setCommands(const std::vector<TMDCommandRef>& commands);
    // Movie object flags: nothing happens when the value is unchanged.
    void setWillResume(bool willResume);
    void setCannotCallMenu(bool cannotCallMenu);
    void setCannotSearchTitles(bool cannotSearchTitles);
    // Brings back the original commands and flags of everything that differs from the source.
    void revertAllCommands();

    // Type 4 for a movie object, type 15 with the clip and PID of the button's menu stream.
    TMJChangeTokenRef commandsChangeToken() const;
    TMJChangeTokenRef moAttributesChangeToken() const;
    // The clip number × 8192 + PID of the menu stream that holds the button; none when the job's
    // content holds no such button.
    std::optional<uint64_t> buttonStreamNumber() const;

    // An archive's editor has a command set with an owner and commands only as original list.
    bool acceptsDecodedValues() const override;

private:
    static TMBRef<TMJCommandSetEditor> commandSetEditorWithCommandSet(const TMBRef<TMDCommandSet>& commandSet,
                                                                      const TMBTransactionObject* rootObject);
    // Adds `shift` to every immediate Go to line target at or above `firstTarget`.
    void shiftGoToTargets(uint32_t firstTarget, int32_t shift);
    void commandsDidChange();
    void moAttributesDidChange();
    void updateHasBeenEdited();
    bool commandsDifferFromOriginal() const;
    bool attributesDifferFromOriginal() const;
    void restoreOriginalAttributes();
};
