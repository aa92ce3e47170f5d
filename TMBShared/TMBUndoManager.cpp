/*
 * Records operations as steps on an undo and a redo stack and performs them by calling their
 * targets back. What the targets register meanwhile becomes the opposite step, so undo feeds redo
 * and the reverse. The state and the group fields decide where a registration lands. Steps leave
 * the stacks before they are destroyed, so destructors that reach the manager find its stacks in
 * order.
 */
#include "TMBUndoManager.h"

#include <algorithm>
#include <iterator>

#include "TMBFailure.h"

// Empties the stacks while all members still exist.
TMBUndoManager::~TMBUndoManager() { removeAllActions(); }

void TMBUndoManager::drop(std::vector<Step>& steps) {
    std::vector<Step> dropped = std::move(steps);
    steps.clear();
}

void TMBUndoManager::registerUndo(TMBUndoTarget* target, const std::string& operation, const TMBValue& argument) {
    if (!target) TMB_FAIL("TMBUndoManager", "registerUndo", "Undo target is required");
    // A new edit makes the redo steps obsolete; registrations made during undo or redo leave them
    // alone. The depth only ever drops here: from 5 to 2 if two undo steps remain.
    if (state_ == State::Idle && !redoStack_.empty()) {
        rewrittenDepth_ = std::min(rewrittenDepth_, undoStack_.size());
        drop(redoStack_);
    }
    std::vector<Step>& stack = recordingStack();
    // Outside a group each registration gets its own step; inside, the first opens a step and the
    // rest join it. An empty group leaves no step.
    if (groupDepth_ == 0 || !groupHasStep_) {
        stack.push_back(Step{});
        groupHasStep_ = groupDepth_ > 0;
    }
    stack.back().entries.push_back(Entry{target, operation, argument});
}

void TMBUndoManager::setActionName(const std::string& name) {
    std::vector<Step>& stack = recordingStack();
    // Names the newest step, so call it after registering; on an empty stack the name is lost.
    if (!stack.empty()) stack.back().name = name;
}

void TMBUndoManager::beginUndoGrouping() {
    // Only the outermost group resets the flag, so nested groups join its step.
    if (groupDepth_++ == 0) groupHasStep_ = false;
}

void TMBUndoManager::endUndoGrouping() {
    if (groupDepth_ == 0) TMB_FAIL("TMBUndoManager", "endUndoGrouping", "No undo group is open");
    --groupDepth_;
}

void TMBUndoManager::undo() { perform(undoStack_, State::Undoing); }

void TMBUndoManager::redo() { perform(redoStack_, State::Redoing); }

// Pops the last step and performs its entries in reverse order; what they register forms the
// opposite step, named like the performed one unless they name it themselves.
void TMBUndoManager::perform(std::vector<Step>& from, State state) {
    if (state_ != State::Idle) TMB_FAIL("TMBUndoManager", state == State::Undoing ? "undo" : "redo", "Undo or redo already in progress");
    if (groupDepth_ != 0) TMB_FAIL("TMBUndoManager", state == State::Undoing ? "undo" : "redo", "Cannot undo or redo while an undo group is open");
    if (from.empty()) return;
    std::vector<Step> performed;
    // Taken off the stack first, because the targets may change the stacks while the step runs.
    performed.push_back(std::move(from.back()));
    from.pop_back();
    Step& step = performed.back();
    state_ = state;
    // Acts as an open group, so that everything the targets register lands in one opposite step.
    groupDepth_ = 1;
    groupHasStep_ = false;
    try {
        // Last entry first: A, B, C are undone as C, B, A, since later changes may build on
        // earlier ones.
        for (auto it = step.entries.rbegin(); it != step.entries.rend(); ++it) it->target->performUndoOperation(it->operation, it->argument);
    } catch (...) {
        // Without this reset, later undo and redo calls would be refused by the checks above.
        state_ = State::Idle;
        groupDepth_ = 0;
        throw;
    }
    std::vector<Step>& opposite = recordingStack();
    // The flag shows that a step was recorded now; otherwise the name could go to an older step.
    if (groupHasStep_ && opposite.back().name.empty()) opposite.back().name = step.name;
    state_ = State::Idle;
    groupDepth_ = 0;
}

void TMBUndoManager::removeAllActionsWithTarget(const TMBUndoTarget* target) {
    std::vector<Step> removed;
    for (std::vector<Step>* stack : {&undoStack_, &redoStack_}) {
        std::vector<Step> kept;
        for (Step& step : *stack) {
            // Splits each step by target: with entries A, B, A, removing A keeps a step with B
            // under the same name, while a step of only A disappears.
            Step keptStep{step.name, {}}, removedStep{step.name, {}};
            for (Entry& e : step.entries) (e.target == target ? removedStep : keptStep).entries.push_back(std::move(e));
            if (!keptStep.entries.empty()) kept.push_back(std::move(keptStep));
            removed.push_back(std::move(removedStep));
        }
        std::swap(*stack, kept);
        // After the swap, kept holds the old steps; they too wait in removed until both stacks are
        // rebuilt.
        removed.insert(removed.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    }
    drop(removed);
}

void TMBUndoManager::removeAllActions() {
    // Both stacks are emptied before the steps are destroyed at the end of the function.
    std::vector<Step> undo = std::move(undoStack_), redo = std::move(redoStack_);
    undoStack_.clear();
    redoStack_.clear();
}
