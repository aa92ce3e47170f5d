#pragma once
// The ordered command list of one movie object or one button, with the command indexes that carry
// a breakpoint for the tracer (kept out of archives and undo, moved along when commands move).
#include <cstddef>

#include "TMBFailure.h"
#include "TMDCommand.h"
#include "TMDObject.h"

class TMDCommandSet : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDCommandSet, TMDObject)
public:

    // The only way to create a command set (answers the mutable twin; call inside a transaction).
    static TMBRef<TMDCommandSet> commandSetWithCommands(const std::vector<TMDCommandRef>& commands, const TMBTransactionObject* root);
    // Plain creation is refused: a command set always starts from its command list.
    template <class T>
    static TMBRef<T> createWithRootObject(const TMBTransactionObject*) {
        TMB_FAIL("TMDCommandSet", "initWithTransactionRootObject:", "Initializer cannot be used");
    }
    template <class T>
    static TMBRef<T> createWithContext(TMBTransactionContext*) {
        TMB_FAIL("TMDCommandSet", "initWithTransactionObjectContext:", "Initializer cannot be used");
    }

    // An archive's command list must hold commands only.
    bool acceptsDecodedValues() const override;

    // Commands, in execution order.
    TMB_ARRAY_PROPERTY_READONLY(TMDCommand, commands, Commands)
    // Replaces the list and clears all breakpoints.
    void setCommands(const std::vector<TMDCommandRef>& commands);
    // Breakpoints at or after the index move up by one.
    void insertObjectInCommandsAtIndex(const TMDCommandRef& command, std::size_t index);
    // The command's own breakpoint goes; later ones move down by one.
    void removeObjectFromCommandsAtIndex(std::size_t index);
    // Breakpoints stay as they are.
    void replaceObjectInCommandsAtIndex(std::size_t index, const TMDCommandRef& command);
    // The mutating view of `commands` goes through the operations above.
    bool hasOwnListOperations(std::string_view key) const override { return key == "commands"; }
    void insertListObject(std::string_view key, const TMBValue& object, std::size_t index) override;
    void removeListObject(std::string_view key, std::size_t index) override;
    void replaceListObject(std::string_view key, std::size_t index, const TMBValue& object) override;

    // Owner: a movie object or a button (back-links of their `commandSet`).
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, movieObject, MovieObject, TMBProperty::backLink("commandSet"))
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, button, Button, TMBProperty::backLink("commandSet"))

    // Breakpoints: an index set, or none.
    TMB_PROPERTY_READONLY(TMBValue, breakpointsSet, BreakpointsSet, TMBProperty::transient | TMBProperty::independent)
    void setBreakpointAtCommandIndex(std::size_t index, bool state);
    bool hasBreakpointAtCommandIndex(std::size_t index) const;
    bool hasAnyBreakpoints() const;
    void removeAllBreakpoints();
    // A copy of the current breakpoints (empty when there are none).
    TMBValue::IndexSet breakpointsMutableSet() const;

private:
    void moveBreakpoints(std::size_t from, bool up);
};
