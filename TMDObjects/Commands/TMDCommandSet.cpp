/*
 * Keeps a command list and its breakpoint indexes in step. Inserting or removing a command first
 * changes the primitive list and then calls moveBreakpoints, so each remaining mark stays with its
 * command. Generic list edits by key are routed into the same operations, while replacing the
 * whole list drops the marks.
 */
#include "TMDCommandSet.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDCommandSet)

TMBRef<TMDCommandSet> TMDCommandSet::commandSetWithCommands(const std::vector<TMDCommandRef>& commands,
                                                            const TMBTransactionObject* root) {
    // The qualified call is needed because this class hides createWithRootObject with a version
    // that raises.
    TMBRef<TMDCommandSet> commandSet = TMBTransactionObject::createWithRootObject<TMDCommandSet>(root);
    commandSet->setPrimitiveCommands(commands);
    return commandSet;
}

bool TMDCommandSet::acceptsDecodedValues() const {
    // One null element is enough to reject the decoded list; an empty list passes.
    for (std::size_t i = 0, count = countOfCommands(); i < count; ++i)
        if (!objectInCommandsAtIndex(i)) return false;
    return true;
}

void TMDCommandSet::setCommands(const std::vector<TMDCommandRef>& commands) {
    setPrimitiveCommands(commands);
    // Old indexes would otherwise mark unrelated commands in the new list.
    removeAllBreakpoints();
}

void TMDCommandSet::insertObjectInCommandsAtIndex(const TMDCommandRef& command, std::size_t index) {
    insertPrimitiveObject(TMBValue(command), "commands", index);
    moveBreakpoints(index, true);
}

void TMDCommandSet::removeObjectFromCommandsAtIndex(std::size_t index) {
    removePrimitiveObjectFromKey("commands", index);
    moveBreakpoints(index, false);
}

void TMDCommandSet::replaceObjectInCommandsAtIndex(std::size_t index, const TMDCommandRef& command) {
    replacePrimitiveObjectInKey("commands", index, TMBValue(command));
}

// Rebuilds the index set around a changed position. With marks {1, 3}, an insertion at 1 gives {2,
// 4}; a removal at 1 drops mark 1 and gives {2}.
void TMDCommandSet::moveBreakpoints(std::size_t from, bool up) {
    if (!hasAnyBreakpoints()) return;
    TMBValue::IndexSet moved;
    for (uint64_t index : breakpointsSet().indexSetValue()) {
        if (index < from)
            moved.insert(index);
        else if (up)
            moved.insert(index + 1);
        else if (index > from)
            moved.insert(index - 1);
    }
    setPrimitiveBreakpointsSet(TMBValue(std::move(moved)));
}

void TMDCommandSet::setBreakpointAtCommandIndex(std::size_t index, bool state) {
    // Edits a copy and stores it back whole, since the property holds the set as one value.
    TMBValue::IndexSet breakpoints = breakpointsMutableSet();
    if (state)
        breakpoints.insert(index);
    else
        breakpoints.erase(index);
    setPrimitiveBreakpointsSet(TMBValue(std::move(breakpoints)));
}

bool TMDCommandSet::hasBreakpointAtCommandIndex(std::size_t index) const {
    return breakpointsSet().indexSetValue().count(index) != 0;
}

bool TMDCommandSet::hasAnyBreakpoints() const { return !breakpointsSet().indexSetValue().empty(); }

void TMDCommandSet::removeAllBreakpoints() { setPrimitiveBreakpointsSet(TMBValue()); }

TMBValue::IndexSet TMDCommandSet::breakpointsMutableSet() const { return breakpointsSet().indexSetValue(); }

void TMDCommandSet::insertListObject(std::string_view key, const TMBValue& object, std::size_t index) {
    // Other keys keep the base behaviour; "commands" must take the class's own operation or the
    // breakpoints would not move.
    if (key != "commands") return TMBTransactionObject::insertListObject(key, object, index);
    insertObjectInCommandsAtIndex(TMBRef<TMDCommand>(TMBTransactionCast<TMDCommand>(object.objectPointer())), index);
}

void TMDCommandSet::removeListObject(std::string_view key, std::size_t index) {
    if (key != "commands") return TMBTransactionObject::removeListObject(key, index);
    removeObjectFromCommandsAtIndex(index);
}

void TMDCommandSet::replaceListObject(std::string_view key, std::size_t index, const TMBValue& object) {
    if (key != "commands") return TMBTransactionObject::replaceListObject(key, index, object);
    replaceObjectInCommandsAtIndex(index, TMDCommandRef(TMBTransactionCast<TMDCommand>(object.objectPointer())));
}
