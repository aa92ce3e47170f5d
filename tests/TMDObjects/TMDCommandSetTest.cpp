#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TMBFailure.h"
#include "TMBTransactionArchiver.h"
#include "TMBTransactionRootObject.h"
#include "TMBTransactionUnarchiver.h"
#include "TMBUndoManager.h"
#include "TMDCommandSet.h"

namespace {

// A disc object that owns one command set the way a movie object does, and a root holding it.
class TMDTestCommandOwner : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDTestCommandOwner, TMDObject)
public:
    // Because of the inverse, setting the command set on the owner also sets movieObject on the
    // set, and the tests do not set that link by hand.
    TMB_OBJECT_PROPERTY(TMDCommandSet, commandSet, CommandSet, TMBProperty::inverse("movieObject"))
};

class TMDTestRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMDTestRoot, TMBTransactionRootObject)
public:
    TMB_OBJECT_PROPERTY(TMDTestCommandOwner, owner, Owner)
};

TMB_TRANSACTION_CLASS_DEFINE(TMDTestCommandOwner)
TMB_TRANSACTION_CLASS_DEFINE(TMDTestRoot)

std::vector<TMDCommandRef> commandList(int count) {
    std::vector<TMDCommandRef> commands;
    for (int i = 0; i < count; ++i) commands.push_back(TMDCommand::commandGoTo(i, true, nullptr));
    return commands;
}

int32_t lineOf(const TMBRef<TMDCommandSet>& set, std::size_t index) {
    return set->objectInCommandsAtIndex(index)->rawOperand1();
}

class TMDCommandSetTest : public testing::Test {
protected:
    // The tree is committed before the undo manager is attached, so building it leaves no undo
    // step, and canUndo reflects only what a test does itself.
    void SetUp() override {
        root = TMBTransactionRootObject::createRoot<TMDTestRoot>();
        owner = TMBTransactionObject::createWithRootObject<TMDTestCommandOwner>(root.get());
        root->setOwner(owner);
        set = TMDCommandSet::commandSetWithCommands(commandList(5), root.get());
        owner->setCommandSet(set);
        root->endTransactionWithUndoAction("");
        root->setUndoManager(&undoManager);
        ASSERT_TRUE(root->beginTransaction());
    }
    void TearDown() override {
        // Some tests have already ended their transaction, so only an open one is cancelled. The
        // undo manager is detached while the root still exists.
        if (root->hasAnyTransactionBegun()) root->cancelTransaction();
        root->setUndoManager(nullptr);
    }
    // Declared before the root and therefore destroyed after it.
    TMBUndoManager undoManager;
    TMBRef<TMDTestRoot> root;
    TMBRef<TMDTestCommandOwner> owner;
    TMBRef<TMDCommandSet> set;
};

}  // namespace

TEST_F(TMDCommandSetTest, HoldsItsCommandsAndItsOwner) {
    TMBRef<TMDCommandSet> shown = set->immutableTwin();
    ASSERT_EQ(shown->countOfCommands(), 5u);
    EXPECT_EQ(shown->objectInCommandsAtIndex(3)->commandDescription(), "Go to line 3");
    // Each link stays on its own side: the mutable set names the mutable owner, and the twin names
    // the owner's twin.
    EXPECT_EQ(set->movieObject().get(), static_cast<TMDObject*>(owner.get()));
    EXPECT_EQ(shown->movieObject().get(), static_cast<TMDObject*>(owner->immutableTwin().get()));
    EXPECT_FALSE(set->button());
    EXPECT_FALSE(shown->hasAnyBreakpoints());
    EXPECT_TRUE(shown->breakpointsMutableSet().empty());
    EXPECT_EQ(shown->className(), "TMDCommandSet");
}

// Both general creation functions are refused, since a command set has to be created together with
// its command list, as commandSetWithCommands does.
TEST_F(TMDCommandSetTest, PlainCreationIsRefused) {
    try {
        TMDCommandSet::createWithRootObject<TMDCommandSet>(root.get());
        FAIL();
    } catch (const TMBInternalInconsistency& e) {
        EXPECT_NE(std::string(e.what()).find("Initializer cannot be used"), std::string::npos);
    }
    EXPECT_THROW(TMDCommandSet::createWithContext<TMDCommandSet>(root->transactionContext()), TMBInternalInconsistency);
}

TEST_F(TMDCommandSetTest, BreakpointsFollowTheirCommands) {
    set->setBreakpointAtCommandIndex(1, true);
    set->setBreakpointAtCommandIndex(3, true);
    EXPECT_TRUE(set->hasBreakpointAtCommandIndex(3));
    EXPECT_FALSE(set->hasBreakpointAtCommandIndex(2));

    // Inserting before a breakpointed command moves its breakpoint with it.
    set->insertObjectInCommandsAtIndex(TMDCommand::commandBreak(), 1);
    EXPECT_EQ(set->breakpointsMutableSet(), (TMBValue::IndexSet{2, 4}));
    EXPECT_EQ(lineOf(set, 2), 1);
    EXPECT_EQ(lineOf(set, 4), 3);
    // Index 6 is the end of the list, and appending there moves no breakpoint.
    set->insertObjectInCommandsAtIndex(TMDCommand::commandBreak(), 6);
    EXPECT_EQ(set->breakpointsMutableSet(), (TMBValue::IndexSet{2, 4}));

    // Removing a command drops its own breakpoint and moves the later ones down.
    set->removeObjectFromCommandsAtIndex(2);
    EXPECT_EQ(set->breakpointsMutableSet(), (TMBValue::IndexSet{3}));
    EXPECT_EQ(lineOf(set, 3), 3);

    // A breakpoint belongs to the place, so it stays when the command there is replaced.
    set->replaceObjectInCommandsAtIndex(3, TMDCommand::commandNop());
    EXPECT_EQ(set->breakpointsMutableSet(), (TMBValue::IndexSet{3}));
    set->setBreakpointAtCommandIndex(3, false);
    EXPECT_FALSE(set->hasAnyBreakpoints());
    // Clearing the last breakpoint one by one leaves an empty set, which differs from none.
    // Setting a new list or removing all breakpoints goes back to none.
    EXPECT_FALSE(set->breakpointsSet().isNone());

    set->setBreakpointAtCommandIndex(0, true);
    // Index 0 exists in the new list as well, but its breakpoint is dropped all the same.
    set->setCommands(commandList(2));
    EXPECT_TRUE(set->breakpointsSet().isNone());
    EXPECT_EQ(set->countOfCommands(), 2u);

    set->setBreakpointAtCommandIndex(1, true);
    set->removeAllBreakpoints();
    EXPECT_TRUE(set->breakpointsSet().isNone());
}

TEST_F(TMDCommandSetTest, BreakpointsAreCommittedWithoutUndo) {
    root->cancelTransaction();
    ASSERT_TRUE(root->beginIndependentTransaction());
    set->setBreakpointAtCommandIndex(2, true);
    root->endIndependentTransaction();
    EXPECT_TRUE(set->immutableTwin()->hasBreakpointAtCommandIndex(2));
    EXPECT_FALSE(undoManager.canUndo());

    // A command edit is undoable; the breakpoints moved with it are not part of the undo step.
    ASSERT_TRUE(root->beginTransaction());
    set->removeObjectFromCommandsAtIndex(0);
    ASSERT_TRUE(root->endTransactionWithUndoAction("Delete Command"));
    EXPECT_EQ(set->immutableTwin()->countOfCommands(), 4u);
    // Removing command 0 moved the breakpoint from 2 to 1.
    EXPECT_TRUE(set->immutableTwin()->hasBreakpointAtCommandIndex(1));
    ASSERT_TRUE(undoManager.canUndo());
    undoManager.undo();
    EXPECT_EQ(set->immutableTwin()->countOfCommands(), 5u);
    EXPECT_EQ(lineOf(set->immutableTwin(), 0), 0);
}

TEST_F(TMDCommandSetTest, ArchiveKeepsCommandsAndOwnerButNotBreakpoints) {
    set->replaceObjectInCommandsAtIndex(1, TMDCommand::commandSetStreamAudio(2, true, 3, true, true, true, 1, true, 4, true, true, nullptr));
    set->setBreakpointAtCommandIndex(0, true);
    ASSERT_TRUE(root->endTransactionWithUndoAction("Edit"));
    auto archive = TMBTransactionArchiver::archivedRootObject(*root);
    ASSERT_TRUE(archive);
    TMBErrorRef error;
    auto read = TMBCast<TMDTestRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(*archive, &error));
    ASSERT_TRUE(read) << error->localizedDescription();
    // The tree comes from the unarchiver with its transaction still open, so it has to be
    // committed before it is used.
    ASSERT_TRUE(read->endTransactionWithUndoAction(""));
    TMBRef<TMDCommandSet> readSet = read->owner()->commandSet();
    ASSERT_TRUE(readSet);
    EXPECT_EQ(readSet->movieObject().get(), read->owner().get());
    ASSERT_EQ(readSet->countOfCommands(), set->countOfCommands());
    for (std::size_t i = 0; i < set->countOfCommands(); ++i)
        EXPECT_TRUE(readSet->objectInCommandsAtIndex(i)->isEqual(*set->objectInCommandsAtIndex(i))) << i;
    EXPECT_FALSE(readSet->hasAnyBreakpoints());
}

// Owner and command set name each other as inverses: in a read tree, as in an edited one, the
// command set's link does not keep a dropped owner alive.
TEST_F(TMDCommandSetTest, ReadCommandSetDoesNotKeepADroppedOwner) {
    ASSERT_TRUE(root->endTransactionWithUndoAction(""));
    auto archive = TMBTransactionArchiver::archivedRootObject(*root);
    ASSERT_TRUE(archive);
    auto read = TMBCast<TMDTestRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(*archive, nullptr));
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->endTransactionWithUndoAction(""));
    // Only the command set is held from here on. Were its link to the owner a strong one, the
    // owner would outlive its removal from the root.
    TMBRef<TMDCommandSet> readSet = read->owner()->commandSet()->immutableTwin();
    ASSERT_TRUE(read->beginTransaction());
    read->setOwner(nullptr);
    ASSERT_TRUE(read->endTransactionWithUndoAction(""));
    EXPECT_EQ(readSet->movieObject().get(), nullptr);  // the owner is gone
}

TEST_F(TMDCommandSetTest, ArchiveWithSomethingElseThanCommandsIsRefused) {
    ASSERT_TRUE(root->endTransactionWithUndoAction(""));
    auto archive = TMBTransactionArchiver::archivedRootObject(*root);
    ASSERT_TRUE(archive);
    // The archive is CBOR, so it can be taken apart as JSON and encoded again with one wrong
    // element. The commands themselves are the second item of the stored property.
    nlohmann::json j = nlohmann::json::from_cbor(*archive);
    bool edited = false;
    for (auto& object : j["objects"])
        if (object[1].contains("commands")) {
            object[1]["commands"][1].push_back("Jump to title 1");
            edited = true;
        }
    // Tells a changed archive layout from a reader that lets the text through: if no command list
    // was found, nothing was damaged.
    ASSERT_TRUE(edited);
    TMBErrorRef error;
    EXPECT_FALSE(TMBTransactionUnarchiver::unarchivedRootObjectWithData(nlohmann::json::to_cbor(j), &error));
    EXPECT_TRUE(error);
}
