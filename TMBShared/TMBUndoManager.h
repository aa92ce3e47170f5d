#pragma once
// Undo and redo stacks of (target, operation, argument) entries grouped into named steps. Entries
// registered while undoing go to the redo stack, while redoing (or otherwise) to the undo stack; a
// registration outside undo and redo clears the redo stack. Targets are not retained: a target
// removes its entries (removeAllActionsWithTarget) before it goes away. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TMBUndoTarget.h"
#include "TMBValue.h"

class TMBUndoManager {
public:
    TMBUndoManager() = default;
    TMBUndoManager(const TMBUndoManager&) = delete;
    TMBUndoManager& operator=(const TMBUndoManager&) = delete;
    ~TMBUndoManager();

    void registerUndo(TMBUndoTarget* target, const std::string& operation, const TMBValue& argument);
    // Names the step being recorded (the last registered one when no group is open).
    void setActionName(const std::string& name);

    // Groups: registrations between begin and end form one step. Without an open group each
    // registration forms a step of its own.
    void beginUndoGrouping();
    void endUndoGrouping();

    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    std::string undoActionName() const { return undoStack_.empty() ? std::string() : undoStack_.back().name; }
    std::string redoActionName() const { return redoStack_.empty() ? std::string() : redoStack_.back().name; }
    std::size_t undoCount() const { return undoStack_.size(); }
    std::size_t redoCount() const { return redoStack_.size(); }
    void undo();
    void redo();
    bool isUndoing() const { return state_ == State::Undoing; }
    bool isRedoing() const { return state_ == State::Redoing; }

    void removeAllActionsWithTarget(const TMBUndoTarget* target);
    void removeAllActions();
    // The smallest undo count at which a new action dropped the redo steps (rewriting the history
    // from there on) since the last reset; SIZE_MAX when none did. A document saved at a deeper
    // count can no longer be reached by undo and redo.
    std::size_t rewrittenDepth() const { return rewrittenDepth_; }
    void resetRewrittenDepth() { rewrittenDepth_ = SIZE_MAX; }

private:
    struct Entry {
        TMBUndoTarget* target;
        std::string operation;
        TMBValue argument;
    };
    struct Step {
        std::string name;
        std::vector<Entry> entries;
    };
    enum class State { Idle, Undoing, Redoing };
    std::vector<Step>& recordingStack() { return state_ == State::Undoing ? redoStack_ : undoStack_; }
    void perform(std::vector<Step>& from, State state);
    // Dropped entries are destroyed only after the stacks are consistent again: destroying an
    // argument may end a target that removes its entries from this manager.
    static void drop(std::vector<Step>& steps);

    std::vector<Step> undoStack_, redoStack_;
    State state_ = State::Idle;
    int groupDepth_ = 0;
    bool groupHasStep_ = false;
    std::size_t rewrittenDepth_ = SIZE_MAX;
};
