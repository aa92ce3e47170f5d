// Transactions, notifications, undo and redo, cancel, copy, threads and the life of a tree.
#include <thread>

#include "TMBMainThread.h"
#include "TMBRunLoop.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionTestSupport.h"
#include "TMBUndoManager.h"

using ::testing::ElementsAre;

namespace {
// Runs one named (or unnamed) transaction with the change.
template <class F>
void transact(const TMBRef<TMBExampleRoot>& root, const std::string& name, F change) {
    // ASSERT returns from this helper only, so if the transaction cannot begin, the change and the
    // commit are skipped and the calling test goes on. The return type must stay void for that to
    // compile.
    ASSERT_TRUE(root->beginTransaction());
    change();
    ASSERT_TRUE(root->endTransactionWithUndoAction(name));
}
}  // namespace

TEST(TMBTransactionContext, BeginIsRefusedWhileAnyTransactionIsOpen) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    ASSERT_TRUE(root->beginTransaction());
    // Transactions do not nest. A second begin of either kind answers false and leaves the open
    // one as it was, so callers have to check the result.
    EXPECT_FALSE(root->beginTransaction());
    EXPECT_FALSE(root->beginIndependentTransaction());
    root->cancelTransaction();
    ASSERT_TRUE(root->beginIndependentTransaction());
    EXPECT_FALSE(root->beginTransaction());
    // The two kinds are ended by their own calls. To the regular end, an independent transaction
    // counts as none in progress, and this failure leaves it open for the matching end that
    // follows.
    EXPECT_FAILURE(root->endTransactionWithUndoAction(""), "Cannot end transaction when no transaction in progress");
    root->endIndependentTransaction();
    EXPECT_FAILURE(root->endIndependentTransaction(), "Cannot end transaction when no transaction in progress");
    EXPECT_FAILURE(root->cancelTransaction(), "Cannot cancel transaction when no transaction locked");
}

TEST(TMBTransactionContext, RootNotificationsInOrder) {
    TMBUndoManager undoManager;
    TMBRef<TMBExampleRoot> root = committedRoot();
    root->setUndoManager(&undoManager);
    RootNotificationRecorder recorder(root);
    // The name decides how the commit is announced: a named one sends CommitUndoable where the one
    // without a name sends CommitImmediate. The other four notifications of the two commits are
    // the same.
    transact(root, "Named", [&] { root->setCount(1); });
    transact(root, "", [&] { root->setCount(2); });
    // An independent transaction is announced once, by CommitIndependent, with neither a begin nor
    // an end.
    ASSERT_TRUE(root->beginIndependentTransaction());
    root->setRevision(1);
    root->endIndependentTransaction();
    // This one undo takes back the count of 2 and the named step with the 1, but it is announced
    // as a single UndoTransaction for each twin. The independent revision has no part in it.
    undoManager.undo();
    EXPECT_THAT(recorder.names,
                ElementsAre("BeginTransaction mutable", "CommitUndoable mutable", "CommitTransaction mutable", "EndTransaction mutable",
                            "EndTransaction immutable", "BeginTransaction mutable", "CommitImmediate mutable",
                            "CommitTransaction mutable", "EndTransaction mutable", "EndTransaction immutable",
                            "CommitIndependent mutable", "UndoTransaction mutable", "UndoTransaction immutable"));
}

TEST(TMBTransactionContext, CommitSendsAllWillChangesBeforeAnyDidChange) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    ChangeRecorder changes;
    changes.observe(root->immutableSelf(), "title", "title");
    changes.observe(root->immutableSelf(), "count", "count");
    std::string seenDuringWill;
    // This observer reads another property than the one it is told about. During the will-change
    // of count the title must still be the old one, which holds only if no value is put in place
    // until every will-change has gone out.
    uint64_t token = TMBKeyValueObserving::shared().addObserver(root->immutableSelf(), "count", [&](const TMBObject&, const std::string&, auto phase) {
        if (phase == TMBKeyValueObserving::Phase::WillChange) seenDuringWill = root->immutableTwin()->title();
    });
    transact(root, "", [&] {
        // The title is set first, yet count is announced first below, so the order of events is
        // not the order of the setter calls.
        root->setTitle("New");
        root->setCount(9);
    });
    TMBKeyValueObserving::shared().removeObserver(token);
    EXPECT_THAT(changes.events, ElementsAre("will count", "will title", "did count", "did title"));
    // "Root" is the title before the commit. Had the values been replaced one property at a time,
    // with its own will and did, this could have been "New".
    EXPECT_EQ(seenDuringWill, "Root");
    EXPECT_EQ(root->immutableTwin()->count(), 9u);
}

TEST(TMBTransactionContext, ObserverOfCommitUndoableJoinsTheSameUndoStep) {
    TMBUndoManager undoManager;
    TMBRef<TMBExampleRoot> root = committedRoot();
    root->setUndoManager(&undoManager);
    // CommitUndoable goes out while the transaction is still open for changes, so the observer can
    // call a setter without beginning one. What it sets is committed together with the change that
    // caused the notification.
    uint64_t token = TMBNotificationCenter::defaultCenter().addObserver(
        TMBTransactionRootObject::CommitUndoableNotification, root.get(), [&](const TMBNotification&) { root->setCount(42); });
    transact(root, "Rename", [&] { root->setTitle("Renamed"); });
    // The observer goes before the undo and redo below, so the 42 that comes back must stem from
    // the recorded step and not from another call of the lambda.
    TMBNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(root->immutableTwin()->count(), 42u);
    // One step covers both the title and the count added by the observer, and it keeps the name
    // given to the commit.
    EXPECT_EQ(undoManager.undoCount(), 1u);
    EXPECT_EQ(undoManager.undoActionName(), "Rename");
    undoManager.undo();
    EXPECT_EQ(root->immutableTwin()->count(), 0u);
    EXPECT_EQ(root->immutableTwin()->title(), "Root");
    // Undo has to restore the working values too. If only the committed side went back, the next
    // commit would start from a stale title.
    EXPECT_EQ(root->title(), "Root");
    undoManager.redo();
    EXPECT_EQ(root->immutableTwin()->count(), 42u);
    EXPECT_EQ(root->count(), 42u);
    EXPECT_EQ(undoManager.undoActionName(), "Rename");
}

TEST(TMBTransactionContext, UnnamedChangesJoinTheNeighbouringNamedSteps) {
    TMBUndoManager undoManager;
    TMBRef<TMBExampleRoot> root = committedRoot();
    root->setUndoManager(&undoManager);
    transact(root, "A", [&] { root->setTitle("A"); });
    transact(root, "", [&] { root->setCount(1); });
    transact(root, "", [&] { root->setCount(2); });
    // The two later commits add no step of their own. They are kept with A, the last named step.
    EXPECT_EQ(undoManager.undoCount(), 1u);
    undoManager.undo();  // the unnamed changes go first, restoring the value before the first of them
    // The count went 0, 1, 2. The undo ends at 0, not at 1, because the value kept is the one from
    // before the first unnamed change.
    EXPECT_EQ(root->immutableTwin()->count(), 0u);
    EXPECT_EQ(root->immutableTwin()->title(), "Root");
    undoManager.redo();  // A again; the unnamed changes made after A are redone with the next named step
    EXPECT_EQ(root->immutableTwin()->title(), "A");
    EXPECT_EQ(root->immutableTwin()->count(), 0u);
    // Committing B does not bring the count back. The reverted unnamed changes would return only
    // by a redo, and B is a new step instead.
    transact(root, "B", [&] { root->setTitle("B"); });
    EXPECT_EQ(root->immutableTwin()->count(), 0u);
}

TEST(TMBTransactionContext, UnnamedChangesBetweenNamedStepsUndoWithTheEarlierAndRedoWithTheLater) {
    TMBUndoManager undoManager;
    TMBRef<TMBExampleRoot> root = committedRoot();
    root->setUndoManager(&undoManager);
    transact(root, "A", [&] { root->setTitle("A"); });
    transact(root, "", [&] { root->setCount(7); });
    transact(root, "B", [&] { root->setTitle("B"); });
    // Only B is reverted. The count of 7 was committed before it and stays until the next undo.
    undoManager.undo();  // B
    EXPECT_EQ(root->immutableTwin()->title(), "A");
    EXPECT_EQ(root->immutableTwin()->count(), 7u);
    // Title and count both go back in one call: the change made after A has to be reverted before
    // A itself, in the reverse of the order they were made.
    undoManager.undo();  // the unnamed change, then A
    EXPECT_EQ(root->immutableTwin()->title(), "Root");
    EXPECT_EQ(root->immutableTwin()->count(), 0u);
    // Going forward, the same change belongs to the later step, so the count is still 0 here and
    // becomes 7 only with B.
    undoManager.redo();  // A
    EXPECT_EQ(root->immutableTwin()->title(), "A");
    EXPECT_EQ(root->immutableTwin()->count(), 0u);
    undoManager.redo();  // the unnamed change, then B
    EXPECT_EQ(root->immutableTwin()->title(), "B");
    EXPECT_EQ(root->immutableTwin()->count(), 7u);
    // After the full round trip two undos are again enough, so redoing has put the unnamed change
    // back in its place between A and B.
    undoManager.undo();
    undoManager.undo();
    EXPECT_EQ(root->immutableTwin()->count(), 0u);
}

TEST(TMBTransactionContext, UnnamedChangeAfterUndoIsRevertedBeforeRedo) {
    TMBUndoManager undoManager;
    TMBRef<TMBExampleRoot> root = committedRoot();
    root->setUndoManager(&undoManager);
    transact(root, "A", [&] { root->setTitle("A"); });
    undoManager.undo();
    // This commit comes after an undo and leaves the redo of A available.
    transact(root, "", [&] { root->setCount(5); });
    EXPECT_EQ(root->immutableTwin()->count(), 5u);
    ASSERT_TRUE(undoManager.canRedo());
    // A was recorded against a tree whose count was 0. The 5 is therefore taken back first and
    // then A is applied, so redo returns the exact state that A had produced.
    undoManager.redo();
    EXPECT_EQ(root->immutableTwin()->count(), 0u);
    EXPECT_EQ(root->immutableTwin()->title(), "A");
    EXPECT_EQ(root->count(), 0u);
}

TEST(TMBTransactionContext, IndependentTransactionKeepsRegularChangesPending) {
    TMBUndoManager undoManager;
    TMBRef<TMBExampleRoot> root = committedRoot();
    root->setUndoManager(&undoManager);
    ASSERT_TRUE(root->beginIndependentTransaction());
    // The two setters differ in kind: revision is committed by the independent transaction, while
    // title is a regular property that only a regular commit carries over.
    root->setRevision(3);
    root->setTitle("pending");
    root->endIndependentTransaction();
    EXPECT_EQ(root->immutableTwin()->revision(), 3u);
    // The committed title is unchanged while the working object already says "pending". Ending the
    // independent transaction neither commits nor discards the regular change.
    EXPECT_EQ(root->immutableTwin()->title(), "Root");
    EXPECT_EQ(root->title(), "pending");
    EXPECT_FALSE(undoManager.canUndo());
    // The transaction itself changes nothing. It commits the title left over from before, and that
    // becomes the undoable part of this step.
    transact(root, "Commit pending", [] {});
    EXPECT_EQ(root->immutableTwin()->title(), "pending");
    undoManager.undo();
    EXPECT_EQ(root->immutableTwin()->title(), "Root");
    EXPECT_EQ(root->immutableTwin()->revision(), 3u);  // independent changes are not undone
}

TEST(TMBTransactionContext, CancelRestoresWorkingValuesAndBackLinksSilently) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto a = TMBExampleNode::nodeWithRootObject(root.get(), "a");
    auto b = TMBExampleNode::nodeWithRootObject(root.get(), "b");
    root->insertObjectInChildrenAtIndex(a, 0);
    root->insertObjectInChildrenAtIndex(b, 1);
    // The nodes are inserted in the transaction that createRoot opened, so this first commit is
    // what gives the cancel below something to return to.
    ASSERT_TRUE(root->endTransactionWithUndoAction(""));

    ChangeRecorder changes;
    // The observers watch the immutable twins, which a cancelled transaction never reaches, so no
    // event may arrive at all.
    changes.observe(root->immutableSelf(), "children", "children");
    changes.observe(a->immutableSelf(), "parent", "a.parent");
    ASSERT_TRUE(root->beginTransaction());
    // Removed from the root first and then given to b, the child a changes two lists and one back
    // link, and the cancel must restore the three consistently.
    root->removeObjectFromChildrenAtIndex(0);
    b->insertObjectInChildrenAtIndex(a, 0);
    root->setTitle("changed");
    EXPECT_EQ(a->parent().get(), b.get());
    root->cancelTransaction();
    EXPECT_EQ(a->parent().get(), root.get());
    EXPECT_EQ(b->countOfChildren(), 0u);
    ASSERT_EQ(root->countOfChildren(), 2u);
    // The position matters as well as the membership: a has to return to index 0, in front of b.
    EXPECT_EQ(root->objectInChildrenAtIndex(0).get(), a.get());
    EXPECT_EQ(root->objectInChildrenAtIndex(1).get(), b.get());
    EXPECT_EQ(root->title(), "");
    EXPECT_TRUE(changes.events.empty());
}

TEST(TMBTransactionContext, UndoMisuseFails) {
    TMBUndoManager undoManager;
    TMBRef<TMBExampleRoot> root = committedRoot();
    root->setUndoManager(&undoManager);
    transact(root, "A", [&] { root->setTitle("A"); });
    ASSERT_TRUE(root->beginTransaction());
    // Undo would write values under an open transaction, so it is refused until that one is ended
    // or cancelled.
    EXPECT_FAILURE(undoManager.undo(), "Cannot undo transaction when transaction locked");
    root->cancelTransaction();
    TMBRef<TMBExampleRoot> other = committedRoot();
    // The second root never got an undo manager, so even a well-formed action handed straight to
    // its context is refused.
    EXPECT_FAILURE(other->transactionContext()->undoTransaction(TMBMake<TMBTransactionUndoAction>("x")),
                   "Cannot undo transaction without undo manager");
    EXPECT_FAILURE((TMBTransactionUndoAtom(nullptr, TMBValue())), "Cannot create undo atom for nil property");
    auto action = TMBMake<TMBTransactionUndoAction>("x");
    // The index found by name is converted and used unchecked, so the name must be one of the
    // object's properties.
    TMBTransactionProperty* title =
        &root->transactionObjectReference()->propertyAtIndex(static_cast<std::size_t>(root->transactionObjectReference()->indexOfName("title")));
    action->addUndoAtom(TMBTransactionUndoAtom(title, TMBValue("a")));
    // An action holds at most one atom for a property, whatever the value: "b" differs from "a"
    // and is still a duplicate. Two would leave it open which value undo should restore.
    EXPECT_FAILURE(action->addUndoAtom(TMBTransactionUndoAtom(title, TMBValue("b"))), "Duplicate undo atom property");
}

TEST(TMBTransactionContext, ChangingTheUndoManagerDropsTheHistory) {
    TMBUndoManager first, second;
    TMBRef<TMBExampleRoot> root = committedRoot();
    root->setUndoManager(&first);
    transact(root, "A", [&] { root->setTitle("A"); });
    EXPECT_TRUE(first.canUndo());
    // The step recorded in the first manager is dropped rather than moved, so neither manager can
    // now undo A.
    root->setUndoManager(&second);
    EXPECT_FALSE(first.canUndo());
    EXPECT_EQ(root->undoManager(), &second);
    transact(root, "B", [&] { root->setTitle("B"); });
    second.undo();
    // The second manager knows B alone, so its undo stops at the title "A" and cannot reach
    // "Root".
    EXPECT_EQ(root->immutableTwin()->title(), "A");
}

TEST(TMBTransactionContext, CopyDuplicatesOwnedObjectsAndSharesTheRest) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto node = TMBExampleNode::nodeWithRootObject(root.get(), "node");
    auto child = TMBExampleNode::nodeWithRootObject(root.get(), "child");
    auto linked = TMBExampleNode::nodeWithRootObject(root.get(), "linked");
    auto shared = TMBExampleNode::nodeWithRootObject(root.get(), "shared");
    // The tree has one relation of each sort: child is owned by node through children, linked is
    // owned by the root and only pointed to by node, and shared is a plain reference. Copying
    // treats them differently.
    root->insertObjectInChildrenAtIndex(node, 0);
    root->insertObjectInChildrenAtIndex(linked, 1);
    node->insertObjectInChildrenAtIndex(child, 0);
    node->setLink(linked);
    node->setShared(shared);
    node->setRange(TMBRange{1, 2});
    ASSERT_TRUE(root->endTransactionWithUndoAction(""));

    // A root cannot be copied, even through its immutable twin.
    EXPECT_FALSE(root->immutableSelf()->copy());
    EXPECT_FALSE(node->copy());  // only immutable twins are copied
    // The copy is asked of the immutable twin, but the result is the mutable object of a new pair.
    // No transaction is open at this point.
    auto copy = TMBCast<TMBExampleNode>(node->immutableSelf()->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isMutable());
    EXPECT_NE(copy.get(), node.get());
    EXPECT_EQ(copy->name(), "node");
    // The new twin has its values at once, with no commit in between, so a copy starts out with
    // both sides filled.
    EXPECT_EQ(copy->immutableTwin()->range(), (TMBRange{1, 2}));
    EXPECT_EQ(copy->parent().get(), root.get());            // the root is shared
    EXPECT_EQ(copy->link().get(), linked.get());            // non-owning: shared
    EXPECT_EQ(copy->shared().get(), shared.get());          // not copied: shared
    ASSERT_EQ(copy->countOfChildren(), 1u);
    auto childCopy = copy->objectInChildrenAtIndex(0);
    EXPECT_NE(childCopy.get(), child.get());                // owned: copied
    EXPECT_EQ(childCopy->name(), "child");
    // The back link of a copied child leads to the copy, not to the original node. Carrying the
    // old parent over would leave the new subtree pointing into the old one.
    EXPECT_EQ(childCopy->parent().get(), copy.get());
    EXPECT_EQ(copy->immutableTwin()->objectInChildrenAtIndex(0).get(), childCopy->immutableSelf());
    EXPECT_EQ(copy->immutableTwin()->initCount, 2);         // once at creation, once after filling
}

TEST(TMBTransactionContext, WorkerThreadTransactionsRunOnTheMainThread) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    bool notifiedOnMain = false, done = false;
    // The flag records which thread the notification arrives on. It is a plain bool because the
    // main thread is expected to write it.
    uint64_t token = TMBNotificationCenter::defaultCenter().addObserver(
        TMBTransactionRootObject::EndTransactionNotification, root.get(),
        [&](const TMBNotification&) { notifiedOnMain = TMBMainThread::isMainThread(); });
    std::thread worker([&] {
        // EXPECT is used because a failed ASSERT would leave the lambda early, done would never be
        // set, and the main thread would wait out its limit.
        EXPECT_TRUE(root->beginTransaction());
        root->setTitle("from worker");
        root->insertObjectInChildrenAtIndex(TMBExampleNode::nodeWithRootObject(root.get(), "w"), 0);
        EXPECT_TRUE(root->endTransactionWithUndoAction(""));
        // Posting the flag makes the main thread both write and read it, so no atomic is needed.
        // It also comes after the worker's last transaction call.
        TMBMainThread::post([&] { done = true; });
    });
    // The main run loop has to turn while the worker is busy, since the worker's transactions are
    // carried out there. Joining first would leave the two threads waiting for each other.
    EXPECT_TRUE(TMBRunLoop::main().runUntil([&] { return done; }, 10));
    worker.join();
    TMBNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(notifiedOnMain);
    EXPECT_EQ(root->immutableTwin()->title(), "from worker");
    EXPECT_EQ(root->immutableTwin()->countOfChildren(), 1u);
}

TEST(TMBTransactionContext, TreeGoesAwayWithItsRoot) {
    int before = TMBExampleNode::liveInstances;
    {
        TMBUndoManager undoManager;
        TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
        root->setUndoManager(&undoManager);
        // Four nodes are made in this block, n, a, b and e, placed in a single property, in two
        // child lists and in the dictionary, so that each kind of ownership is released at the
        // end.
        auto node = TMBExampleNode::nodeWithRootObject(root.get(), "n");
        root->setChild(node);
        root->insertObjectInChildrenAtIndex(TMBExampleNode::nodeWithRootObject(root.get(), "a"), 0);
        node->insertObjectInChildrenAtIndex(TMBExampleNode::nodeWithRootObject(root.get(), "b"), 0);
        // The setter by name takes the value, then the key inside the collection, then the
        // property.
        root->setPrimitiveObject(TMBValue(TMBExampleNode::nodeWithRootObject(root.get(), "e")), TMBValue("key"), "entries");
        ASSERT_TRUE(root->endTransactionWithUndoAction(""));
        transact(root, "Remove", [&] { root->removeObjectFromChildrenAtIndex(0); });
        // Four nodes with two twins each make 8. The removed a is still among them, as the undo
        // step must be able to bring it back.
        EXPECT_EQ(TMBExampleNode::liveInstances - before, 8);
        // This drops the history and with it the removed node, before the locals are destroyed.
        root->setUndoManager(nullptr);
    }
    EXPECT_EQ(TMBExampleNode::liveInstances, before);
}
