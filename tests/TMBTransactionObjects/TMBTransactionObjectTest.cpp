// Declared properties, storage rules, write checks and parent links of single objects.
#include <functional>

#include "TMBCopying.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionTestSupport.h"
#include "TMBtpd.h"

namespace {

#define TEST_CLASS(Name, Super, ...)                                                                   \
    class Name : public Super {                                                                       \
        TMB_TRANSACTION_CLASS(Name, Super)                                                            \
    public:                                                                                           \
        static TMBTransactionPropertyDescriptions transactionPropertyDescriptions() { return {__VA_ARGS__}; } \
    };                                                                                                \
    TMB_TRANSACTION_CLASS_DEFINE(Name)

TEST_CLASS(TMBBadKinds, TMBTransactionObject, TMBtpd::propertyWithName("items", 0x3000).attributes("T@,D"))
TEST_CLASS(TMBBadOption, TMBTransactionObject, TMBtpd::propertyWithName("x", 0x8))
TEST_CLASS(TMBBadDuplicate, TMBExampleNode, TMBtpd::property("name").attributes("T@,D"))
TEST_CLASS(TMBBadAttributes, TMBTransactionObject, TMBtpd::property("x").attributes("TI,TI"))
TEST_CLASS(TMBBadName, TMBTransactionObject, TMBtpd::property("n\xC3\xA4me").attributes("TI,D"))
TEST_CLASS(TMBBadCollectionType, TMBTransactionObject, TMBtpd::array("items").attributes("Ti,D"))
TEST_CLASS(TMBPlainDeclarations, TMBTransactionObject,
           TMBtpd::property("hidden"),
           TMBtpd::array("items").attributes("T@,D"),
           TMBtpd::array("custom").attributes("T@,D").implements("insertObject:inCustomAtIndex:"),
           TMBtpd::array("fixed").attributes("T@,R,D"),
           TMBtpd::array("companioned").attributes("T@,R,D").companion("T@,R,D"),
           TMBtpd::set("members").attributes("T@,D").implements("addMembersObject:"),
           TMBtpd::property("flag").attributes("Tc,R,D,GisFlag"),
           TMBtpd::property("odd").attributes("T{_Other=ii},D"),
           TMBtpd::property("word").attributes("TI,D,SputWord:"))

class TMBMismatchedAccessor : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBMismatchedAccessor, TMBTransactionObject)
public:
    static TMBTransactionPropertyDescriptions transactionPropertyDescriptions() { return {TMBtpd::property("x").attributes("Td,D")}; }
    TMB_PROPERTY(uint32_t, x, X)
};
TMB_TRANSACTION_CLASS_DEFINE(TMBMismatchedAccessor)

class TMBCopyableThing : public TMBObject, public TMBCopying {
public:
    int value = 0;
    TMBRef<TMBObject> copyObject() const override {
        auto copy = TMBMake<TMBCopyableThing>();
        copy->value = value;
        return copy;
    }
};

class TMBCopyingHolder : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBCopyingHolder, TMBTransactionObject)
public:
    static TMBTransactionPropertyDescriptions transactionPropertyDescriptions() { return {TMBtpd::property("payload").attributes("T@,C,D")}; }
    TMB_PROPERTY(TMBValue, payload, Payload)
};
TMB_TRANSACTION_CLASS_DEFINE(TMBCopyingHolder)

// A class whose instances need a stricter alignment than allocations give.
class TMBOverAligned : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBOverAligned, TMBTransactionObject)
public:
    static TMBTransactionPropertyDescriptions transactionPropertyDescriptions() { return {}; }
    alignas(64) unsigned char line[64] = {};
};
TMB_TRANSACTION_CLASS_DEFINE(TMBOverAligned)

// A class whose transaction object base does not start the object: an unrelated base comes first.
struct TMBFirstBase {
    virtual ~TMBFirstBase() = default;
    long tag = 7;
};
class TMBSecondBaseNode : public TMBFirstBase, public TMBExampleNode {
    TMB_TRANSACTION_CLASS(TMBSecondBaseNode, TMBExampleNode)
};
TMB_TRANSACTION_CLASS_DEFINE(TMBSecondBaseNode)

const TMBValue& workingRaw(const TMBTransactionObject& object, const char* key) {
    TMBTransactionObjectReference* reference = object.transactionObjectReference();
    return reference->propertyAtIndex(static_cast<std::size_t>(reference->indexOfName(key))).mutableValue();
}

const TMBTransactionPropertyDescription& descriptionOf(const TMBTransactionObject& object, const char* key) {
    TMBTransactionObjectReference* reference = object.transactionObjectReference();
    return reference->classProperties().descriptions[static_cast<std::size_t>(reference->indexOfName(key))];
}

}  // namespace

TEST(TMBTransactionObject, DeclarationErrorsNamePropertyAndClass) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    struct Case {
        const char* name;
        std::function<void()> create;
        std::string message;
    };
    const TMBTransactionObject* r = root.get();
    const Case cases[] = {
        {"two kinds", [&] { TMBTransactionObject::createWithRootObject<TMBBadKinds>(r); },
         "Property option must specify only one of array or set or dictionary for property “items” of class “TMBBadKinds”"},
        {"unknown option", [&] { TMBTransactionObject::createWithRootObject<TMBBadOption>(r); },
         "Unknown option for property “x” of class “TMBBadOption”"},
        {"duplicate", [&] { TMBTransactionObject::createWithRootObject<TMBBadDuplicate>(r); },
         "Property “name” of class “TMBBadDuplicate” duplicates property in superclass “TMBExampleNode”"},
        {"attributes", [&] { TMBTransactionObject::createWithRootObject<TMBBadAttributes>(r); }, "Invalid property attribute string"},
        {"name", [&] { TMBTransactionObject::createWithRootObject<TMBBadName>(r); }, "Invalid characters in property name"},
        {"collection type", [&] { TMBTransactionObject::createWithRootObject<TMBBadCollectionType>(r); },
         "Collection property must have object type"},
        {"accessor type", [&] { TMBTransactionObject::createWithRootObject<TMBMismatchedAccessor>(r)->x(); },
         "Cannot synthesize methods for property “x” of class “TMBMismatchedAccessor”"},
        {"base declarations", [] { TMBTransactionObject::transactionPropertyDescriptions(); },
         "'transactionPropertyDescriptions' must be defined for transaction object subclass"},
        {"alignment", [&] { TMBTransactionObject::createWithRootObject<TMBOverAligned>(r); },
         "Class “TMBOverAligned” needs a larger alignment than allocations give"},
        {"nil context", [] { TMBTransactionObject::createWithContext<TMBExampleNode>(nullptr); },
         "Cannot create transaction object in nil context"},
        {"root in another tree", [&] { TMBTransactionObject::createWithRootObject<TMBExampleRoot>(r); },
         "Cannot create root object in another root's context"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FAILURE(c.create(), c.message);
    }
}

TEST(TMBTransactionObject, MergedDescriptionsAreSortedInheritedFirstAndShared) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto node = TMBTransactionObject::createWithRootObject<TMBExampleSubnode>(root.get());
    const auto& descriptions = node->transactionObjectReference()->classProperties().descriptions;
    ASSERT_EQ(descriptions.size(), 17u);
    EXPECT_EQ(descriptions.front().propertyName(), "children");  // sorted own list of the superclass first
    EXPECT_EQ(descriptions.back().propertyName(), "level");
    EXPECT_EQ(node->transactionObjectReference()->indexOfSelector("setLevel:"), 16);
    EXPECT_EQ(node->transactionObjectReference()->indexOfSelector("insertObject:inChildrenAtIndex:"), 0);
    auto other = TMBTransactionObject::createWithRootObject<TMBExampleSubnode>(root.get());
    EXPECT_EQ(&node->transactionObjectReference()->classProperties(), &other->transactionObjectReference()->classProperties());
    node->setLevel(3);
    node->setName("inherited accessor");
    EXPECT_EQ(node->level(), 3);
    EXPECT_EQ(node->name(), "inherited accessor");
}

TEST(TMBTransactionObject, AccessorSlotsFollowDeclarations) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto object = TMBTransactionObject::createWithRootObject<TMBPlainDeclarations>(root.get());
    using D = TMBTransactionPropertyDescription;
    const D& hidden = descriptionOf(*object, "hidden");
    EXPECT_EQ(hidden.propertyAttributes().count(), 0u);
    EXPECT_EQ(hidden.accessorSelectors(), std::vector<std::string>(3));
    object->setPrimitiveValue(TMBValue(5), "hidden");  // reachable by primitive access only
    EXPECT_EQ(object->primitiveIntForKey("hidden"), 5);

    const D& items = descriptionOf(*object, "items");
    EXPECT_EQ(items.accessorSelectors()[D::Getter], "items");
    EXPECT_EQ(items.accessorSelectors()[D::Setter], "setItems:");
    EXPECT_EQ(items.accessorSelectors()[D::ArrayInsertObject], "insertObject:inItemsAtIndex:");
    EXPECT_EQ(items.accessorSelectors()[D::ArrayReplaceAtIndexes], "replaceItemsAtIndexes:withItems:");
    EXPECT_EQ(items.accessorSelectors()[D::ArrayCountOf], "");

    const D& custom = descriptionOf(*object, "custom");  // implements one mutator: none of the others
    EXPECT_EQ(custom.accessorSelectors()[D::ArrayInsertObject], "insertObject:inCustomAtIndex:");
    for (int slot = D::ArrayInsertAtIndexes; slot <= D::ArrayReplaceAtIndexes; ++slot) EXPECT_EQ(custom.accessorSelectors()[slot], "");

    const D& fixed = descriptionOf(*object, "fixed");
    EXPECT_TRUE(fixed.isReadOnly());
    EXPECT_EQ(fixed.accessorSelectors()[D::ArrayInsertObject], "");
    const D& companioned = descriptionOf(*object, "companioned");  // a declared companion keeps the mutators
    EXPECT_FALSE(companioned.isReadOnly());
    EXPECT_EQ(companioned.accessorSelectors()[D::MutableGetter], "mutableCompanioned");
    EXPECT_EQ(companioned.accessorSelectors()[D::ArrayRemoveAtIndexes], "removeCompanionedAtIndexes:");

    const D& members = descriptionOf(*object, "members");
    EXPECT_EQ(members.accessorSelectors().size(), 11u);
    EXPECT_EQ(members.accessorSelectors()[D::SetAddObject], "addMembersObject:");
    EXPECT_EQ(members.accessorSelectors()[D::SetIntersect], "");

    EXPECT_EQ(descriptionOf(*object, "flag").accessorSelectors()[D::Getter], "isFlag");
    EXPECT_TRUE(descriptionOf(*object, "flag").isReadOnly());
    EXPECT_EQ(descriptionOf(*object, "odd").accessorSelectors(), std::vector<std::string>(3));  // unknown structure
    EXPECT_EQ(descriptionOf(*object, "word").accessorSelectors()[D::Setter], "putWord:");
    EXPECT_EQ(object->transactionObjectReference()->indexOfSelector("putWord:"), object->transactionObjectReference()->indexOfName("word"));
}

TEST(TMBTransactionObject, StorageRulesForNotFoundAndZeroStructures) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto node = TMBExampleNode::nodeWithRootObject(root.get(), "n");
    const TMBValue max64(static_cast<long long>(0x7FFFFFFFFFFFFFFF));

    node->setIdentifier(0x7FFFFFFF);
    EXPECT_EQ(workingRaw(*node, "identifier"), max64);
    EXPECT_EQ(node->identifier(), 0x7FFFFFFFu);
    node->setNumber(0x7FFFFFFF);
    EXPECT_EQ(workingRaw(*node, "number"), max64);
    EXPECT_EQ(node->number(), 0x7FFFFFFF);
    node->setPrimitiveUnsignedInt(0x7FFFFFFF, "identifier");
    EXPECT_EQ(workingRaw(*node, "identifier"), TMBValue(0x7FFFFFFFu));
    node->setPrimitiveInteger(0x7FFFFFFF, "number");
    EXPECT_EQ(workingRaw(*node, "number"), max64);
    EXPECT_EQ(node->primitiveIntegerForKey("number"), 0x7FFFFFFF);

    node->setRange(TMBRange{0x7FFFFFFF, 0});
    EXPECT_TRUE(workingRaw(*node, "range").isNone());
    EXPECT_EQ(node->range(), (TMBRange{0x7FFFFFFF, 0}));
    node->setRange(TMBRange{0, 0});
    EXPECT_EQ(workingRaw(*node, "range"), TMBValue(TMBRange{0, 0}));
    node->setSize(TMBSize{0, 0});
    node->setPoint(TMBPoint{0, 0});
    node->setRect(TMBRect{});
    EXPECT_TRUE(workingRaw(*node, "size").isNone());
    EXPECT_TRUE(workingRaw(*node, "point").isNone());
    EXPECT_TRUE(workingRaw(*node, "rect").isNone());
    node->setSize(TMBSize{2, 3});
    EXPECT_EQ(node->size(), (TMBSize{2, 3}));
    EXPECT_EQ(node->primitiveSizeForKey("size"), (TMBSize{2, 3}));
    EXPECT_EQ(node->primitivePointForKey("point"), (TMBPoint{0, 0}));
    EXPECT_EQ(node->primitiveRangeForKey("range"), (TMBRange{0, 0}));
    EXPECT_EQ(TMBExampleNode::nodeWithRootObject(root.get(), "fresh")->number(), 0);  // absent number reads 0
}

TEST(TMBTransactionObject, WriteChecksAndTwinReads) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    TMBExampleRoot* immutableRoot = root->immutableTwin().get();
    EXPECT_FAILURE(root->setTitle("outside"), "Cannot change primitive property outside transaction");
    ASSERT_TRUE(root->beginTransaction());
    EXPECT_FAILURE(immutableRoot->setTitle("x"), "Cannot change primitive property from immutable object");
    EXPECT_FAILURE(immutableRoot->setPrimitiveValue(TMBValue("x"), "title"), "Cannot change primitive property from immutable object");
    EXPECT_FAILURE(root->setPrimitiveValue(TMBValue(1), "nothing"), "No primitive property for key");
    EXPECT_FAILURE(root->primitiveValueForKey("nothing"), "No primitive property for key");
    EXPECT_FAILURE(TMBto_keyPropertyOfMutableObject(*immutableRoot, "title"),
                   "Failure in [TMBTransactionObjects TMBto_keyPropertyOfMutableObject]");
    root->setTitle("changed");
    EXPECT_EQ(root->title(), "changed");
    EXPECT_EQ(immutableRoot->title(), "Root");
    EXPECT_EQ(immutableRoot->primitiveValueForKey("title"), TMBValue("Root"));
    EXPECT_TRUE(root->isMutable());
    EXPECT_TRUE(immutableRoot->isImmutable());
    EXPECT_EQ(immutableRoot->mutableSelf(), root.get());
    EXPECT_EQ(root->immutableRootObject(), immutableRoot);
    ASSERT_TRUE(root->endTransactionWithUndoAction(""));
    EXPECT_EQ(immutableRoot->title(), "changed");
}

TEST(TMBTransactionObject, CopyPropertyStoresACopy) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto holder = TMBTransactionObject::createWithRootObject<TMBCopyingHolder>(root.get());
    auto thing = TMBMake<TMBCopyableThing>();
    thing->value = 1;
    holder->setPayload(TMBValue(thing));
    thing->value = 2;
    auto stored = holder->payload().object<TMBCopyableThing>();
    ASSERT_TRUE(stored);
    EXPECT_NE(stored.get(), thing.get());
    EXPECT_EQ(stored->value, 1);
    EXPECT_FAILURE(holder->setPayload(TMBValue(TMBMake<TMBObject>())), "Value for 'copy' property does not support NSCopying protocol");
}

TEST(TMBTransactionObject, ParentLinksAndTheirFailures) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    ASSERT_TRUE(root->beginTransaction());
    auto a = TMBExampleNode::nodeWithRootObject(root.get(), "a");
    auto b = TMBExampleNode::nodeWithRootObject(root.get(), "b");
    root->setChild(a);
    EXPECT_EQ(a->owner().get(), root.get());

    ChangeRecorder changes;
    changes.observe(a.get(), "owner", "a.owner");
    changes.observe(b.get(), "owner", "b.owner");
    root->setChild(b);  // unlink the old, link the new, then notify old and new
    EXPECT_EQ(a->owner().get(), nullptr);
    EXPECT_EQ(b->owner().get(), root.get());
    EXPECT_THAT(changes.events, ::testing::ElementsAre("will a.owner", "did a.owner", "will b.owner", "did b.owner"));

    auto other = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto stranger = TMBExampleNode::nodeWithRootObject(other.get(), "stranger");
    // A failed change is not rolled back: each case starts again from the committed state.
    const std::pair<std::function<void()>, std::string> failing[] = {
        {[&] { root->setChild(stranger); }, "Cannot use transaction object with different transaction context"},
        {[&] { root->setChild(b->immutableTwin()); }, "Cannot use immutable object for mutable property value"},
        {[&] { root->setPrimitiveValue(TMBValue(TMBTransactionObject::createWithRootObject<TMBPlainDeclarations>(root.get())), "child"); },
         "Cannot use object of wrong class for property"},
    };
    for (const auto& [change, message] : failing) {
        root->cancelTransaction();
        ASSERT_TRUE(root->beginTransaction());
        EXPECT_FAILURE(change(), message);
    }
    root->cancelTransaction();
    ASSERT_TRUE(root->beginTransaction());
    root->insertObjectInChildrenAtIndex(a, 0);
    EXPECT_EQ(a->parent().get(), root.get());
    EXPECT_FAILURE(b->insertObjectInChildrenAtIndex(a, 0), "Cannot set parent object for child with parent already");
    root->cancelTransaction();
    other->endTransactionWithUndoAction("");
}

TEST(TMBTransactionObject, RemovingAChildFromANonParentFails) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    ASSERT_TRUE(root->beginTransaction());
    auto a = TMBExampleNode::nodeWithRootObject(root.get(), "a");
    auto b = TMBExampleNode::nodeWithRootObject(root.get(), "b");
    root->insertObjectInChildrenAtIndex(a, 0);
    b->insertObjectInChildrenAtIndex(TMBExampleNode::nodeWithRootObject(root.get(), "c"), 0);
    auto c = b->objectInChildrenAtIndex(0);
    root->setPrimitiveValue(TMBValue(TMBValue::Array{TMBValue(a)}), "children");
    EXPECT_FAILURE(root->insertPrimitiveObject(TMBValue(c), "children", 1), "Cannot set parent object for child with parent already");
    EXPECT_FAILURE(TMBto_relinkParentProperty(*TMBto_keyPropertyOfMutableObject(*c, "parent").first,
                                              *TMBto_keyPropertyOfMutableObject(*root, "children").first, false),
                   "Cannot remove parent object of child with different parent");
    EXPECT_FAILURE(TMBto_relinkParentProperty(*TMBto_keyPropertyOfMutableObject(*c, "children").first,
                                              *TMBto_keyPropertyOfMutableObject(*root, "children").first, true),
                   "Child object cannot have collection as parent property");
    EXPECT_FAILURE(TMBto_relinkParentProperty(*TMBto_keyPropertyOfMutableObject(*c, "parent").first,
                                              *TMBto_keyPropertyOfMutableObject(*root, "child").first, false),
                   "Child object inverse does not match parent property name");
    root->cancelTransaction();
}

TEST(TMBTransactionObject, ValuesReachTheirTransactionObjectWhereverItsBaseLies) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    ASSERT_TRUE(root->beginTransaction());
    TMBRef<TMBSecondBaseNode> node = TMBTransactionObject::createWithRootObject<TMBSecondBaseNode>(root.get());
    TMBRef<TMBObject> plain = TMBMake<TMBObject>();
    for (int round = 0; round < 2; ++round) {  // the first round finds each cast, the second answers from memory
        EXPECT_EQ(TMBto_transactionObject(node.get()), static_cast<TMBTransactionObject*>(node.get()));
        EXPECT_EQ(TMBto_transactionObject(node->immutableSelf()), node->immutableSelf());
        EXPECT_EQ(TMBto_transactionObject(root.get()), static_cast<TMBTransactionObject*>(root.get()));
        EXPECT_EQ(TMBto_transactionObject(plain.get()), nullptr);
        EXPECT_EQ(TMBto_transactionObject(nullptr), nullptr);
    }
    root->setChild(node);  // class check, context check and back-link through the cast
    EXPECT_EQ(node->owner().get(), root.get());
    root->endTransactionWithUndoAction("");
    TMBRef<TMBExampleNode> committed = root->immutableTwin()->child();
    EXPECT_EQ(committed.get(), static_cast<TMBExampleNode*>(node->immutableTwin().get()));
    EXPECT_EQ(node->immutableTwin()->tag, 7);
    EXPECT_EQ(committed->owner().get(), root->immutableSelf());
}
