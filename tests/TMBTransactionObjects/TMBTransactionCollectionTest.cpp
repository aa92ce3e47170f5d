// To-many properties: change operations with links and notifications, views, transfers.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TMBKeyValueObserving.h"
#include "TMBTransactionArrayProperty.h"
#include "TMBTransactionArrayProxy.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionTestSupport.h"
#include "TMBUndoManager.h"

using ::testing::ElementsAre;

namespace {

// The first half of the lookup pair is dereferenced unchecked, so key must name a property the
// object really has.
TMBTransactionProperty& recordOf(const TMBTransactionObject& object, const char* key) {
    return *TMBto_keyPropertyOfObject(object, key).first;
}

// A root with nodes a, b in `children` and e under key 1 of `entries`, committed.
struct Tree {
    // Members are initialised in the order they are declared, so root has to stay first: each node
    // takes root.get() in its own initialiser.
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    TMBRef<TMBExampleNode> a = TMBExampleNode::nodeWithRootObject(root.get(), "a");
    TMBRef<TMBExampleNode> b = TMBExampleNode::nodeWithRootObject(root.get(), "b");
    TMBRef<TMBExampleNode> e = TMBExampleNode::nodeWithRootObject(root.get(), "e");
    // There is no beginTransaction here because a root from createRoot already has a transaction
    // open. The constructor closes it, so a test must begin its own before changing anything.
    Tree() {
        root->setChildren({a, b});
        // The value comes first and the key second, so this stores e under 1. It also links e back
        // to the root through keeper.
        root->mutableEntries()->setObject(TMBValue(e), TMBValue(1));
        root->addTagsObject(TMBValue("red"));
        // EXPECT rather than ASSERT, since a fatal assertion contains a return that does not
        // compile in a constructor.
        EXPECT_TRUE(root->endTransactionWithUndoAction(""));
    }
};

}  // namespace

TEST(TMBTransactionCollection, CommitShowsImmutableTwinsThroughLiveViews) {
    Tree t;
    // By name, a list on the immutable twin comes back as a proxy object rather than a plain
    // array. That is why one view can be held across the commit below.
    auto view = t.root->immutableTwin()->valueForKey("children").object<TMBTransactionArrayProxy>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->className(), "TMBTransactionArrayProxy");
    ASSERT_EQ(view->count(), 2u);
    // The nodes went in as mutable objects, yet the committed side hands out their immutable
    // twins.
    EXPECT_EQ(view->objectAtIndex(0).objectValue().get(), t.a->immutableSelf());
    EXPECT_EQ(view.get(), t.root->immutableTwin()->valueForKey("children").objectPointer());  // created once, reused
    ASSERT_TRUE(t.root->beginTransaction());
    auto c = TMBExampleNode::nodeWithRootObject(t.root.get(), "c");
    t.root->insertObjectInChildrenAtIndex(c, 1);
    // With the transaction still open the two sides differ: the view counts the committed a, b
    // while the working list already holds a, c, b.
    EXPECT_EQ(view->count(), 2u);
    EXPECT_EQ(t.root->children().size(), 3u);
    ASSERT_TRUE(t.root->endTransactionWithUndoAction(""));
    ASSERT_EQ(view->count(), 3u);  // the view reads through to the committed list
    EXPECT_EQ(view->objectAtIndexAs<TMBExampleNode>(1)->name(), "c");
    EXPECT_EQ(t.root->immutableTwin()->objectInEntriesForKey(TMBValue(1)).get(), t.e->immutableSelf());
    EXPECT_EQ(t.e->keeper().get(), t.root.get());
    EXPECT_TRUE(t.root->immutableTwin()->tags().contains(TMBValue("red")));
}

// The typed getter answers the list as it was read, shared with the record (not copied) and typed
// as the element class; the setter takes a typed vector.
TEST(TMBTransactionCollection, TypedRangeIsTheListAsItWasRead) {
    Tree t;
    ASSERT_TRUE(t.root->beginTransaction());
    const TMBTransactionArrayRange<TMBExampleNode> before = t.root->children();
    // Comparing addresses, not contents, is what shows that the range shares the record's array.
    // An equal copy would pass a comparison by value but fail here.
    EXPECT_EQ(&before.value().arrayValue(), &recordOf(*t.root, "children").mutableValue().arrayValue());
    ASSERT_EQ(before.size(), 2u);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before[1]->name(), "b");
    EXPECT_EQ(before.front(), t.a);
    EXPECT_EQ(before.back(), t.b);
    // Size 2 allows indexes 0 and 1. The first one past the end fails with a message instead of
    // reading beyond the array.
    EXPECT_FAILURE(before[2], "Index 2 beyond bounds");
    auto c = TMBExampleNode::nodeWithRootObject(t.root.get(), "c");
    // A range already taken is a snapshot. The insertion makes the working list c, a, b, while
    // before goes on reading a, b.
    t.root->insertObjectInChildrenAtIndex(c, 0);
    EXPECT_THAT(before, ElementsAre(t.a, t.b));
    std::vector<std::string> names;
    for (const TMBRef<TMBExampleNode>& node : t.root->children()) names.push_back(node->name());
    EXPECT_THAT(names, ElementsAre("c", "a", "b"));
    // Nothing has been committed yet, so the immutable twin lists a, b without c, and its elements
    // are immutable twins too.
    EXPECT_THAT(t.root->immutableTwin()->children(), ElementsAre(t.a->immutableTwin(), t.b->immutableTwin()));
    // vector() gives a list of the caller's own, so reversing c, a, b to b, a, c does not touch
    // the record until the setter is called.
    std::vector<TMBRef<TMBExampleNode>> reordered = t.root->children().vector();
    std::reverse(reordered.begin(), reordered.end());
    t.root->setChildren(reordered);
    EXPECT_THAT(t.root->children(), ElementsAre(t.b, t.a, c));
    EXPECT_TRUE(TMBTransactionArrayRange<TMBExampleNode>().empty());  // a range of nothing
}

// Lists and sets of plain values read and take their declared type; by name they stay values.
TEST(TMBTransactionCollection, PlainValueCollectionsReadAndTakeTheirType) {
    Tree t;
    ASSERT_TRUE(t.root->beginTransaction());
    t.root->setMarks({1, 0x7FFF, 65535});
    // The indexes are positions in the finished list, not in the old one. From 1, 0x7FFF, 65535
    // the 7 goes to 0 and makes four elements, so 4 is then the end and takes the 8. Index 4 would
    // be out of range for the original three.
    t.root->insertMarksAtIndexes({7, 8}, {0, 4});
    // Index 1 now holds the 1 that the insertion pushed along, so the 2 replaces that and not the
    // 7.
    t.root->replaceMarksAtIndexes({1}, {2});
    EXPECT_THAT(t.root->marks(), ElementsAre(7, 2, 0x7FFF, 65535, 8));
    EXPECT_EQ(t.root->objectInMarksAtIndex(3), 65535);
    // The same element read by name is a TMBValue, and it equals the unsigned 65535, so the large
    // value has not turned negative on the way in or out.
    EXPECT_EQ(t.root->primitiveObjectInKey("marks", 3), TMBValue(65535u));
    // A set of TMBValue may mix strings and numbers. With the committed "red" this makes three
    // members.
    t.root->addTags({TMBValue("blue"), TMBValue(3)});
    const TMBTransactionSetRange<TMBValue> tags = t.root->tags();
    EXPECT_EQ(tags.size(), 3u);
    EXPECT_TRUE(tags.contains(TMBValue("blue")));
    EXPECT_FALSE(tags.contains(TMBValue("green")));
    // A set promises no order, so the members are compared without regard to it.
    EXPECT_THAT(tags.vector(), ::testing::UnorderedElementsAre(TMBValue("red"), TMBValue("blue"), TMBValue(3)));
    ASSERT_TRUE(t.root->endTransactionWithUndoAction(""));
    EXPECT_THAT(t.root->immutableTwin()->marks(), ElementsAre(7, 2, 0x7FFF, 65535, 8));
    EXPECT_EQ(t.root->immutableTwin()->tags().size(), 3u);
}

TEST(TMBTransactionCollection, ArrayChangesLinkAndNotifyInOrder) {
    Tree t;
    ASSERT_TRUE(t.root->beginTransaction());
    auto c = TMBExampleNode::nodeWithRootObject(t.root.get(), "c");
    auto d = TMBExampleNode::nodeWithRootObject(t.root.get(), "d");
    // These observers sit on the mutable nodes, so they hear a back link change during the
    // transaction, at the call that causes it, and not at the commit.
    ChangeRecorder changes;
    // Only the first element spells out its pair type. The list's element type is deduced from it,
    // which lets the others be bare braces.
    for (auto [node, label] : {std::pair<TMBExampleNode*, const char*>{t.a.get(), "a"}, {t.b.get(), "b"}, {c.get(), "c"}, {d.get(), "d"}})
        changes.observe(node, "parent", label);
    // The child leaving the list loses its parent before the new one gains it, so the events of a
    // come ahead of those of c.
    t.root->replaceObjectInChildrenAtIndex(0, c);
    EXPECT_EQ(t.a->parent().get(), nullptr);
    EXPECT_EQ(c->parent().get(), t.root.get());
    EXPECT_THAT(changes.events, ElementsAre("will a", "did a", "will c", "did c"));
    changes.events.clear();
    // The list is c, b here. Putting a at 0 gives a, c, b, and d at 3 then lands at the end. The
    // links are made in index order.
    t.root->insertChildrenAtIndexes({t.a, d}, {0, 3});
    EXPECT_THAT(t.root->children(), ElementsAre(t.a, c, t.b, d));
    EXPECT_THAT(changes.events, ElementsAre("will a", "did a", "will d", "did d"));
    changes.events.clear();
    // Both indexes refer to the list before the removal, a, c, b, d. Taking them one after the
    // other from a shrinking list would remove c and then d instead of c and b.
    t.root->removeChildrenAtIndexes({1, 2});
    EXPECT_THAT(changes.events, ElementsAre("will c", "did c", "will b", "did b"));
    EXPECT_EQ(t.b->parent().get(), nullptr);
    changes.events.clear();
    // All replaced children are unlinked before any new one is linked. Working pair by pair would
    // give a, c, d, b instead of the a, d, c, b expected below.
    t.root->replaceChildrenAtIndexes({0, 1}, {c, t.b});
    EXPECT_THAT(changes.events, ElementsAre("will a", "did a", "will d", "did d", "will c", "did c", "will b", "did b"));
    EXPECT_TRUE(recordOf(*t.root, "children").isModified());
    ASSERT_TRUE(t.root->endTransactionWithUndoAction(""));
    // The modified mark lasts from the change to the commit, which clears it.
    EXPECT_FALSE(recordOf(*t.root, "children").isModified());
    EXPECT_EQ(t.root->immutableTwin()->objectInChildrenAtIndex(1).get(), t.b->immutableSelf());
}

TEST(TMBTransactionCollection, MovingAChildBetweenOwnersNeedsRemoveFirst) {
    Tree t;
    ASSERT_TRUE(t.root->beginTransaction());
    // A child has at most one parent, and a still belongs to the root. Inserting it elsewhere
    // fails rather than quietly taking it away from its owner.
    EXPECT_FAILURE(t.b->insertObjectInChildrenAtIndex(t.a, 0), "Cannot set parent object for child with parent already");
    // The refused insertion is cancelled as a whole, so the move that follows starts from the
    // committed tree.
    t.root->cancelTransaction();
    ASSERT_TRUE(t.root->beginTransaction());
    // Removal clears the parent of a, which is the condition for giving it to b. Both steps belong
    // to one transaction, so the committed side goes straight from one owner to the other.
    t.root->removeObjectFromChildrenAtIndex(0);
    // Adding through the mutable proxy maintains the back link just as the typed insertion does.
    t.b->mutableChildren()->addObject(TMBValue(t.a));
    EXPECT_EQ(t.a->parent().get(), t.b.get());
    ASSERT_TRUE(t.root->endTransactionWithUndoAction(""));
    EXPECT_EQ(t.a->immutableTwin()->parent().get(), t.b->immutableSelf());
    EXPECT_EQ(t.b->immutableTwin()->countOfChildren(), 1u);
}

TEST(TMBTransactionCollection, SetAddsOnlyNewMembers) {
    Tree t;
    ASSERT_TRUE(t.root->beginTransaction());
    ChangeRecorder changes;
    // The observer is on the immutable twin, so it hears the set only when a commit changes it,
    // however many calls were made before that.
    changes.observe(t.root->immutableSelf(), "tags", "tags");
    // The only member is "red", so neither form of adding changes anything, and the record must
    // not be marked as modified.
    t.root->addTagsObject(TMBValue("red"));
    t.root->addTags({TMBValue("red")});
    EXPECT_FALSE(recordOf(*t.root, "tags").isModified());
    // Intersecting keeps what both sides have. The "blue" is not added and "red" survives, so this
    // too leaves the record unmodified.
    t.root->intersectTags({TMBValue("red"), TMBValue("blue")});
    EXPECT_FALSE(recordOf(*t.root, "tags").isModified());
    ASSERT_TRUE(t.root->endTransactionWithUndoAction(""));
    // A commit without a modified record sends no will-change or did-change.
    EXPECT_TRUE(changes.events.empty());
    ASSERT_TRUE(t.root->beginTransaction());
    // Of the three values only one counts: "red" is present already and the second "green" repeats
    // the first, giving red, green.
    t.root->addTags({TMBValue("red"), TMBValue("green"), TMBValue("green")});
    EXPECT_EQ(t.root->countOfTags(), 2u);
    // This leaves only "green", which the next intersection with "blue" drops, so the set ends
    // empty.
    t.root->mutableTags()->removeObject(TMBValue("red"));
    t.root->intersectTags({TMBValue("blue")});
    EXPECT_EQ(t.root->countOfTags(), 0u);
    ASSERT_TRUE(t.root->endTransactionWithUndoAction(""));
    // Three separate operations in the transaction reach the observer as one pair of events at the
    // commit.
    EXPECT_THAT(changes.events, ElementsAre("will tags", "did tags"));
    EXPECT_EQ(t.root->immutableTwin()->countOfTags(), 0u);
}

TEST(TMBTransactionCollection, DictionaryLinksTheValuesUnderEachKey) {
    Tree t;
    ASSERT_TRUE(t.root->beginTransaction());
    auto f = TMBExampleNode::nodeWithRootObject(t.root.get(), "f");
    auto g = TMBExampleNode::nodeWithRootObject(t.root.get(), "g");
    ChangeRecorder changes;
    changes.observe(t.e.get(), "keeper", "e");
    changes.observe(f.get(), "keeper", "f");
    changes.observe(g.get(), "keeper", "g");
    // The proxy writes through to the working dictionary for as long as the transaction is open.
    // It is kept to the end to see what it does afterwards.
    auto entries = t.root->mutableEntries();
    entries->setObject(TMBValue(f), TMBValue(2));  // empty key: only the new value
    EXPECT_THAT(changes.events, ElementsAre("will f", "did f"));
    changes.events.clear();
    entries->setObject(TMBValue(g), TMBValue(1));  // replaces e
    EXPECT_THAT(changes.events, ElementsAre("will e", "did e", "will g", "did g"));
    EXPECT_EQ(t.e->keeper().get(), nullptr);
    EXPECT_EQ(g->keeper().get(), t.root.get());
    changes.events.clear();
    // Removing a key unlinks its value: only f hears a change, and g under key 1 is left alone.
    entries->removeObjectForKey(TMBValue(2));
    EXPECT_THAT(changes.events, ElementsAre("will f", "did f"));
    EXPECT_EQ(entries->count(), 1u);
    // Both sides count 1 at this point, but with different nodes: g in the working dictionary and
    // still e in the committed one. The names below tell them apart.
    EXPECT_EQ(t.root->immutableTwin()->entries()->count(), 1u);
    EXPECT_EQ(t.root->immutableTwin()->entries()->objectForKeyAs<TMBExampleNode>(TMBValue(1))->name(), "e");
    ASSERT_TRUE(t.root->endTransactionWithUndoAction(""));
    EXPECT_EQ(t.root->immutableTwin()->entries()->objectForKeyAs<TMBExampleNode>(TMBValue(1))->name(), "g");
    // On the immutable twin the mutable proxy is refused as soon as it is asked for, before any
    // change is tried.
    EXPECT_FAILURE(t.root->immutableTwin()->mutableEntries(), "Cannot change primitive property from immutable object");
    // The right to change is checked at each call, not when the proxy was handed out, so one
    // obtained inside a transaction stops working after the commit.
    EXPECT_FAILURE(entries->setObject(TMBValue(f), TMBValue(3)), "Cannot change primitive property outside transaction");
}

TEST(TMBTransactionCollection, CancelAndUndoRestoreOrderAndKeys) {
    // Locals are destroyed in reverse order, so a manager declared ahead of the tree outlives the
    // root that was given it.
    TMBUndoManager undoManager;
    Tree t;
    t.root->setUndoManager(&undoManager);
    ASSERT_TRUE(t.root->beginTransaction());
    auto c = TMBExampleNode::nodeWithRootObject(t.root.get(), "c");
    // In one assignment a leaves, b moves to the front and c joins, so the cancel has to bring
    // back membership, order and back links together.
    t.root->setChildren({t.b, c});
    t.root->mutableEntries()->removeObjectForKey(TMBValue(1));
    // Keys need not share a type: the string "x" stands beside the number 1 used so far.
    t.root->mutableEntries()->setObject(TMBValue(t.a->mutableTwin()), TMBValue("x"));
    t.root->cancelTransaction();
    EXPECT_THAT(t.root->children(), ElementsAre(t.a, t.b));
    EXPECT_EQ(t.root->objectInEntriesForKey(TMBValue(1)).get(), t.e.get());
    // A count of 1 shows that "x" went away again as well as key 1 coming back.
    EXPECT_EQ(t.root->countOfEntries(), 1u);

    ASSERT_TRUE(t.root->beginTransaction());
    // The members stay the same and only their order differs, so the list must count as changed by
    // position for this step to be undoable.
    t.root->setChildren({t.b, t.a});
    ASSERT_TRUE(t.root->endTransactionWithUndoAction("Swap"));
    undoManager.undo();
    // Undo and redo write both sides, so the working list and the committed list are each checked
    // after them.
    EXPECT_THAT(t.root->children(), ElementsAre(t.a, t.b));
    EXPECT_THAT(t.root->immutableTwin()->children(), ElementsAre(t.a->immutableTwin(), t.b->immutableTwin()));
    undoManager.redo();
    EXPECT_THAT(t.root->immutableTwin()->children(), ElementsAre(t.b->immutableTwin(), t.a->immutableTwin()));
    EXPECT_THAT(t.root->children(), ElementsAre(t.b, t.a));
}

TEST(TMBTransactionCollection, ViewsKeepTheirPairAlive) {
    // The counter is shared by all nodes of the process, so the test compares differences against
    // this starting value.
    int before = TMBExampleNode::liveInstances;
    TMBRef<TMBTransactionArrayProxy> view;
    {
        TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
        auto node = TMBExampleNode::nodeWithRootObject(root.get(), "n");
        node->insertObjectInChildrenAtIndex(TMBExampleNode::nodeWithRootObject(root.get(), "inner"), 0);
        root->setChild(node);
        ASSERT_TRUE(root->endTransactionWithUndoAction(""));
        // The view is the one reference that leaves the block. The root and the local node are
        // released at its end.
        view = node->immutableTwin()->valueForKey("children").object<TMBTransactionArrayProxy>();
    }
    // The root has gone: the tree is cleared, but the pair owning the view is still there.
    EXPECT_EQ(view->count(), 0u);
    // The two are the mutable and the immutable node of "n", held through the view. The pair of
    // "inner" has gone with the cleared list.
    EXPECT_EQ(TMBExampleNode::liveInstances - before, 2);
    view.reset();
    EXPECT_EQ(TMBExampleNode::liveInstances, before);
}

// Collection observers hear each commit, undo and redo of a list as removals, insertions and
// replacements with their indexes, after the plain will-change and before the plain did-change.
TEST(TMBTransactionCollection, CollectionObserversHearKindsAndIndexes) {
    Tree t;
    TMBUndoManager undoManager;
    t.root->setUndoManager(&undoManager);
    using Kind = TMBKeyValueChange::Kind;
    std::vector<TMBKeyValueChange> heard;
    TMBKeyValueObserving& kvo = TMBKeyValueObserving::shared();
    // The lambda is called in both phases and keeps only the did-change, so each change is
    // recorded once. It writes to heard by reference, so the observer must be removed before that
    // vector goes.
    uint64_t token = kvo.addCollectionObserver(t.root->immutableSelf(), "children",
                                               [&](const TMBObject&, const std::string&, TMBKeyValueObserving::Phase phase,
                                                   const TMBKeyValueChange& change) {
                                                   if (phase == TMBKeyValueObserving::Phase::DidChange) heard.push_back(change);
                                               });
    // Clearing first means heard holds the changes of one commit only. A failed ASSERT leaves just
    // this lambda, not the test, and needs it to return void.
    auto commit = [&](const std::function<void()>& change) {
        heard.clear();
        ASSERT_TRUE(t.root->beginTransaction());
        change();
        ASSERT_TRUE(t.root->endTransactionWithUndoAction("Change"));
    };
    // c is declared outside the steps because the move further down inserts the same node again in
    // another transaction.
    TMBRef<TMBExampleNode> c, d;
    commit([&] {  // a c b
        c = TMBExampleNode::nodeWithRootObject(t.root.get(), "c");
        t.root->insertObjectInChildrenAtIndex(c, 1);
    });
    EXPECT_THAT(heard, ElementsAre(TMBKeyValueChange{Kind::Insertion, {1}}));
    commit([&] { t.root->removeObjectFromChildrenAtIndex(0); });  // c b
    EXPECT_THAT(heard, ElementsAre(TMBKeyValueChange{Kind::Removal, {0}}));
    commit([&] {  // c d
        d = TMBExampleNode::nodeWithRootObject(t.root.get(), "d");
        t.root->replaceObjectInChildrenAtIndex(1, d);
    });
    EXPECT_THAT(heard, ElementsAre(TMBKeyValueChange{Kind::Replacement, {1}}));
    // Two operations, yet observers hear the net difference between the committed lists. From c, d
    // to d, c both positions hold another object, so it is one replacement at 0 and 1, not a
    // removal and an insertion.
    commit([&] {  // moved: d c
        t.root->removeObjectFromChildrenAtIndex(0);
        t.root->insertObjectInChildrenAtIndex(c, 1);
    });
    EXPECT_THAT(heard, ElementsAre(TMBKeyValueChange{Kind::Replacement, {0, 1}}));
    // This leaves the list alone but is still an undo step, which is why the first undo below
    // restores the title and adds nothing to heard.
    commit([&] { t.root->setTitle("no list change"); });
    EXPECT_TRUE(heard.empty());

    heard.clear();
    undoManager.undo();  // the title
    undoManager.undo();  // back to c d
    EXPECT_THAT(heard, ElementsAre(TMBKeyValueChange{Kind::Replacement, {0, 1}}));
    heard.clear();
    // Each undo reports the change it makes itself: reverting the replacement of b is a
    // replacement at 1, and reverting the removal of a is an insertion at 0.
    undoManager.undo();  // c b
    undoManager.undo();  // a c b
    EXPECT_THAT(heard, ElementsAre(TMBKeyValueChange{Kind::Replacement, {1}}, TMBKeyValueChange{Kind::Insertion, {0}}));
    heard.clear();
    undoManager.redo();  // c b
    EXPECT_THAT(heard, ElementsAre(TMBKeyValueChange{Kind::Removal, {0}}));
    kvo.removeObserver(token);
    // Here the manager was declared after the tree and is destroyed first, so the root has to let
    // go of it before the test ends.
    t.root->setUndoManager(nullptr);
}
