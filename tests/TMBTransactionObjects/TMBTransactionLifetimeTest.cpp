// The life of objects inside a living tree: a subtree that loses its last holder goes even though
// its children point back at it, children that outlive their parent stop pointing at it, and
// archives (read or refused) leave nothing behind.
#include <functional>

#include <nlohmann/json.hpp>

#include "TMBArchiveFuzzModel.h"
#include "TMBTransactionArchiver.h"
#include "TMBTransactionTestSupport.h"
#include "TMBTransactionUnarchiver.h"
#include "TMBUndoManager.h"
#include "TestFiles.h"

namespace {

template <class F>
void transact(const TMBRef<TMBExampleRoot>& root, F change) {
    ASSERT_TRUE(root->beginTransaction());
    change();
    ASSERT_TRUE(root->endTransactionWithUndoAction(""));
}

// A node with two children, the first with a child of its own: every member points back.
TMBRef<TMBExampleNode> subtree(const TMBRef<TMBExampleRoot>& root) {
    auto top = TMBExampleNode::nodeWithRootObject(root.get(), "top");
    auto first = TMBExampleNode::nodeWithRootObject(root.get(), "first");
    first->insertObjectInChildrenAtIndex(TMBExampleNode::nodeWithRootObject(root.get(), "inner"), 0);
    top->insertObjectInChildrenAtIndex(first, 0);
    top->insertObjectInChildrenAtIndex(TMBExampleNode::nodeWithRootObject(root.get(), "second"), 1);
    return top;
}

struct DropCase {
    const char* name;
    std::function<void(const TMBRef<TMBExampleRoot>&, const TMBRef<TMBExampleNode>&)> attach;
    std::function<void(const TMBRef<TMBExampleRoot>&)> drop;
};

const DropCase dropCases[] = {
    {"removed from an array",
     [](const auto& root, const auto& top) { root->insertObjectInChildrenAtIndex(top, 0); },
     [](const auto& root) { root->removeObjectFromChildrenAtIndex(0); }},
    {"replaced in an array",
     [](const auto& root, const auto& top) { root->insertObjectInChildrenAtIndex(top, 0); },
     [](const auto& root) { root->replaceObjectInChildrenAtIndex(0, TMBExampleNode::nodeWithRootObject(root.get(), "other")); }},
    {"all set anew",
     [](const auto& root, const auto& top) { root->setChildren({top}); },
     [](const auto& root) { root->setChildren({}); }},
    {"removed from a dictionary",
     [](const auto& root, const auto& top) { root->mutableEntries()->setObject(TMBValue(top), TMBValue("key")); },
     [](const auto& root) { root->mutableEntries()->removeObjectForKey(TMBValue("key")); }},
    {"to-one child cleared",
     [](const auto& root, const auto& top) { root->setChild(top); },
     [](const auto& root) { root->setChild(nullptr); }},
    {"never attached",
     [](const auto&, const auto&) {},
     [](const auto&) {}},
};

// A to-one pair whose sides name each other and each other's class exactly: only the declaration
// tells that the part's `whole` is the back-link.
class TMBBackLinkPart;
class TMBBackLinkWhole : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBBackLinkWhole, TMBTransactionObject)
public:
    TMB_OBJECT_PROPERTY(TMBBackLinkPart, part, Part, TMBProperty::inverse("whole"))
    static inline int liveInstances = 0;
    TMBBackLinkWhole() { ++liveInstances; }
    ~TMBBackLinkWhole() override { --liveInstances; }
};
class TMBBackLinkPart : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBBackLinkPart, TMBTransactionObject)
public:
    TMB_OBJECT_PROPERTY_READONLY(TMBBackLinkWhole, whole, Whole, TMBProperty::backLink("part"))
};
class TMBBackLinkRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMBBackLinkRoot, TMBTransactionRootObject)
public:
    TMB_OBJECT_PROPERTY(TMBBackLinkWhole, whole, Whole)
};
TMB_TRANSACTION_CLASS_DEFINE(TMBBackLinkWhole)
TMB_TRANSACTION_CLASS_DEFINE(TMBBackLinkPart)
TMB_TRANSACTION_CLASS_DEFINE(TMBBackLinkRoot)

// A root holding a whole that holds its part, committed.
TMBRef<TMBBackLinkRoot> wholeWithPart() {
    TMBRef<TMBBackLinkRoot> root = TMBTransactionRootObject::createRoot<TMBBackLinkRoot>();
    auto whole = TMBTransactionObject::createWithRootObject<TMBBackLinkWhole>(root.get());
    whole->setPart(TMBTransactionObject::createWithRootObject<TMBBackLinkPart>(root.get()));
    root->setWhole(whole);
    EXPECT_TRUE(root->endTransactionWithUndoAction(""));
    return root;
}

}  // namespace

// The declared back-link holds its owner without owning it, in an edited tree as in a read one: a
// dropped whole goes although its part, still held here, points back at it.
TEST(TMBTransactionLifetime, DeclaredBackLinkDoesNotKeepADroppedOwner) {
    TMBRef<TMBBackLinkRoot> edited = wholeWithPart();
    auto archive = TMBTransactionArchiver::archivedRootObject(*edited);
    ASSERT_TRUE(archive);
    auto read = TMBCast<TMBBackLinkRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(*archive, nullptr));
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->endTransactionWithUndoAction(""));
    for (const TMBRef<TMBBackLinkRoot>& root : {edited, read}) {
        const int before = TMBBackLinkWhole::liveInstances;
        TMBRef<TMBBackLinkPart> part = root->immutableTwin()->whole()->part();
        ASSERT_EQ(part->whole().get(), root->immutableTwin()->whole().get());
        ASSERT_TRUE(root->beginTransaction());
        root->setWhole(nullptr);
        ASSERT_TRUE(root->endTransactionWithUndoAction(""));
        EXPECT_EQ(TMBBackLinkWhole::liveInstances, before - 2);  // both twins of the whole
        EXPECT_EQ(part->whole().get(), nullptr);
    }
}

// The back-link side of a pair is not set: its owner's property links it.
TEST(TMBTransactionLifetime, DeclaredBackLinkIsNotSetFromItsOwnSide) {
    TMBRef<TMBBackLinkRoot> root = wholeWithPart();
    ASSERT_TRUE(root->beginTransaction());
    auto whole = TMBTransactionObject::createWithRootObject<TMBBackLinkWhole>(root.get());
    auto part = TMBTransactionObject::createWithRootObject<TMBBackLinkPart>(root.get());
    EXPECT_FAILURE(part->setPrimitiveWhole(whole), "Cannot set back-link property");
    root->cancelTransaction();
}

TEST(TMBTransactionLifetime, DroppedSubtreesGoWhileTheTreeLives) {
    for (const DropCase& c : dropCases) {
        SCOPED_TRACE(c.name);
        TMBRef<TMBExampleRoot> root = committedRoot();
        const int before = TMBExampleNode::liveInstances;
        for (int i = 0; i < 10000; ++i) {
            transact(root, [&] { c.attach(root, subtree(root)); });
            transact(root, [&] { c.drop(root); });
            transact(root, [&] {  // a replacement made by the drop goes too
                if (root->countOfChildren() > 0) root->removeObjectFromChildrenAtIndex(0);
            });
        }
        EXPECT_EQ(TMBExampleNode::liveInstances, before);
    }
}

TEST(TMBTransactionLifetime, UndoKeepsADroppedSubtreeUntilItsStepsGo) {
    TMBUndoManager undoManager;
    TMBRef<TMBExampleRoot> root = committedRoot();
    root->setUndoManager(&undoManager);
    const int before = TMBExampleNode::liveInstances;
    ASSERT_TRUE(root->beginTransaction());
    root->insertObjectInChildrenAtIndex(subtree(root), 0);
    ASSERT_TRUE(root->endTransactionWithUndoAction("Add"));
    ASSERT_TRUE(root->beginTransaction());
    root->removeObjectFromChildrenAtIndex(0);
    ASSERT_TRUE(root->endTransactionWithUndoAction("Remove"));
    EXPECT_EQ(TMBExampleNode::liveInstances - before, 8);  // the undo step holds it
    undoManager.undo();
    auto top = root->immutableTwin()->objectInChildrenAtIndex(0);
    ASSERT_TRUE(top);
    auto first = TMBCast<TMBExampleNode>(top->objectInChildrenAtIndex(0));
    EXPECT_EQ(first->parent().get(), top.get());
    EXPECT_EQ(first->objectInChildrenAtIndex(0)->parent().get(), first.get());
    top.reset();
    first.reset();
    undoManager.redo();
    EXPECT_EQ(root->immutableTwin()->countOfChildren(), 0u);
    undoManager.removeAllActions();
    EXPECT_EQ(TMBExampleNode::liveInstances, before);
    root->setUndoManager(nullptr);
}

TEST(TMBTransactionLifetime, ChildOutlivingItsParentNoLongerPointsAtIt) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    const int before = TMBExampleNode::liveInstances;
    TMBRef<TMBExampleNode> kept;
    transact(root, [&] {
        auto top = subtree(root);
        kept = top->objectInChildrenAtIndex(0);
        root->insertObjectInChildrenAtIndex(top, 0);
    });
    transact(root, [&] { root->removeObjectFromChildrenAtIndex(0); });
    // Only the kept child and its own child are left; its back-link to the freed parent is gone.
    EXPECT_EQ(TMBExampleNode::liveInstances - before, 4);
    EXPECT_FALSE(kept->parent());
    EXPECT_FALSE(kept->immutableTwin()->parent());
    EXPECT_EQ(kept->objectInChildrenAtIndex(0)->parent().get(), kept.get());
    kept.reset();
    EXPECT_EQ(TMBExampleNode::liveInstances, before);
}

TEST(TMBTransactionLifetime, DroppedCopiesGo) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    transact(root, [&] { root->insertObjectInChildrenAtIndex(subtree(root), 0); });
    const int before = TMBExampleNode::liveInstances;
    for (int i = 0; i < 1000; ++i) {
        auto copy = TMBCast<TMBExampleNode>(root->immutableTwin()->objectInChildrenAtIndex(0)->copy());
        ASSERT_TRUE(copy);
        auto copiedFirst = TMBCast<TMBExampleNode>(copy->objectInChildrenAtIndex(0));
        EXPECT_EQ(copiedFirst->parent().get(), copy.get());
    }
    EXPECT_EQ(TMBExampleNode::liveInstances, before);
}

TEST(TMBTransactionLifetime, SubtreesOfAReadTreeGoWhileTheTreeLives) {
    TMBRef<TMBExampleRoot> original = committedRoot();
    transact(original, [&] {
        for (int i = 0; i < 3; ++i) original->insertObjectInChildrenAtIndex(subtree(original), 0);
        original->setChild(subtree(original));
    });
    auto archive = TMBTransactionArchiver::archivedRootObject(*original);
    ASSERT_TRUE(archive);
    const int before = TMBExampleNode::liveInstances;
    auto root = TMBCast<TMBExampleRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(*archive, nullptr));
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->endTransactionWithUndoAction(""));
    EXPECT_EQ(TMBExampleNode::liveInstances - before, 32);
    transact(root, [&] {
        root->setChildren({});
        root->setChild(nullptr);
    });
    EXPECT_EQ(TMBExampleNode::liveInstances, before);
}

// Archives the archive fuzzer found: refused archives holding their own root in a collection (once
// leaked), and one holding a plain value among a root's nodes (once accepted, then crashed its user).
TEST(TMBTransactionLifetime, RefusedArchivesLeaveNothingAlive) {
    for (const char* name : {"leak-min-A.arc", "leak-min-B.arc", "plain-value-in-relation.arc"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> archive = readFile(std::string(TAMBER_TEST_DATA) + "/archive/" + name);
        ASSERT_FALSE(archive.empty());
        TMBErrorRef error;
        EXPECT_FALSE(TMBTransactionUnarchiver::unarchivedRootObjectWithData(archive, &error));
        EXPECT_TRUE(error);
        EXPECT_EQ(TMBArchiveFuzzModel::liveInstances, 0);
    }
}

TEST(TMBTransactionLifetime, ArchiveHoldingItsRootInACollectionIsRefused) {
    TMBRef<FuzzRoot> root = TMBTransactionRootObject::createRoot<FuzzRoot>();
    root->insertObjectInNodesAtIndex(TMBTransactionObject::createWithRootObject<FuzzNode>(root.get()), 0);
    ASSERT_TRUE(root->endTransactionWithUndoAction(""));
    auto archive = TMBTransactionArchiver::archivedRootObject(*root);
    ASSERT_TRUE(archive);
    // The set of tags takes any value: make it hold the root (object 0 of the table).
    nlohmann::json j = nlohmann::json::from_cbor(*archive);
    j["objects"][0][1]["tags"] = nlohmann::json::array({10, nlohmann::json::array({nlohmann::json::array({12, nlohmann::json::array({0})})})});
    const std::vector<uint8_t> edited = nlohmann::json::to_cbor(j);
    root.reset();
    ASSERT_EQ(TMBArchiveFuzzModel::liveInstances, 0);
    TMBErrorRef error;
    EXPECT_FALSE(TMBTransactionUnarchiver::unarchivedRootObjectWithData(edited, &error));
    EXPECT_EQ(TMBArchiveFuzzModel::liveInstances, 0);
}
