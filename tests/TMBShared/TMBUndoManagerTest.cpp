/*
 * Runs an undo manager against a target whose every change registers the opposite change.
 * Performing a step calls add() again, so what is registered during an undo becomes the redo step,
 * and what is registered during a redo becomes an undo step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TMBFailure.h"
#include "TMBUndoManager.h"

using ::testing::ElementsAre;

namespace {
// A counter whose changes register their own opposite, as undoable model code does.
class Counter : public TMBUndoTarget {
public:
    explicit Counter(TMBUndoManager& manager) : manager_(manager) {}
    void add(int64_t amount) {
        value += amount;
        // add(5) registers "add" with -5; performing that calls add(-5), which registers 5 for the
        // way back.
        manager_.registerUndo(this, "add", TMBValue(static_cast<long long>(-amount)));
    }
    void performUndoOperation(const std::string& operation, const TMBValue& argument) override {
        log.push_back(operation + (manager_.isRedoing() ? " redoing" : manager_.isUndoing() ? " undoing" : ""));
        add(argument.int64Value());
    }
    int64_t value = 0;
    std::vector<std::string> log;

private:
    TMBUndoManager& manager_;
};
}  // namespace

TEST(TMBUndoManager, UndoAndRedoKeepNamesAndDirection) {
    TMBUndoManager manager;
    Counter counter(manager);
    counter.add(5);
    manager.setActionName("Add Five");
    counter.add(2);
    manager.setActionName("Add Two");
    EXPECT_EQ(manager.undoActionName(), "Add Two");
    manager.undo();
    EXPECT_EQ(counter.value, 5);
    EXPECT_EQ(manager.redoActionName(), "Add Two");
    EXPECT_EQ(manager.undoActionName(), "Add Five");
    manager.undo();
    EXPECT_EQ(counter.value, 0);
    manager.redo();
    EXPECT_EQ(counter.value, 5);
    EXPECT_EQ(manager.undoActionName(), "Add Five");
    counter.add(1);  // a new change clears what could be redone
    EXPECT_FALSE(manager.canRedo());
    // Direct calls of add() are not logged, only steps the manager performs: the undos of 2 and 5,
    // then the redo of 5.
    EXPECT_THAT(counter.log, ElementsAre("add undoing", "add undoing", "add redoing"));
}

TEST(TMBUndoManager, GroupsFormOneStepPerformedInReverse) {
    TMBUndoManager manager;
    Counter first(manager), second(manager);
    manager.beginUndoGrouping();
    first.add(1);
    second.add(2);
    manager.endUndoGrouping();
    // The group is already closed here, and the name still belongs to it as a whole.
    manager.setActionName("Both");
    EXPECT_EQ(manager.undoCount(), 1u);
    manager.undo();
    EXPECT_EQ(first.value + second.value, 0);
    EXPECT_EQ(manager.redoCount(), 1u);
    EXPECT_EQ(manager.redoActionName(), "Both");
    EXPECT_THROW(manager.endUndoGrouping(), TMBInternalInconsistency);
}

TEST(TMBUndoManager, RemovingATargetKeepsTheOthers) {
    TMBUndoManager manager;
    Counter first(manager), second(manager);
    first.add(1);
    second.add(2);
    first.add(3);
    manager.removeAllActionsWithTarget(&first);
    EXPECT_EQ(manager.undoCount(), 1u);
    manager.undo();
    EXPECT_EQ(second.value, 0);
    // Removing the steps of first does not perform them, so its value stays 1 + 3 = 4.
    EXPECT_EQ(first.value, 4);
    EXPECT_FALSE(manager.canUndo());
}
