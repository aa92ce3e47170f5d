// Declared properties, storage rules, write checks and parent links of single objects.
#include <functional>

#include "TMBCopying.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionTestSupport.h"
#include "TMBTransactionClassProperties.h"

namespace {

// The class compiles and registers like any other. The clash with the inherited `name` is reported
// only when an instance is created, which is why the "duplicate" case can catch it as a failure.
class TMBDuplicateNameNode : public TMBExampleNode {
    TMB_TRANSACTION_CLASS(TMBDuplicateNameNode, TMBExampleNode)
public:
    TMB_DECLARE_PROPERTY(TMBValue, name)
};
TMB_TRANSACTION_CLASS_DEFINE(TMBDuplicateNameNode)

class TMBUnknownOptionNode : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBUnknownOptionNode, TMBTransactionObject)
public:
    // The modifier carries an option bit that property declarations don't accept. Nothing
    // complains here; creating the first instance does.
    TMB_DECLARE_PROPERTY(uint32_t, x, TMBPropertyModifiers{0x8})
};
TMB_TRANSACTION_CLASS_DEFINE(TMBUnknownOptionNode)

class TMBCopyableThing : public TMBObject, public TMBCopying {
public:
    int value = 0;
    // Returns a separate object with the same value, so a test can tell a stored copy from the
    // original both by address and by a later change to the original.
    TMBRef<TMBObject> copyObject() const override {
        auto copy = TMBMake<TMBCopyableThing>();
        copy->value = value;
        return copy;
    }
};

class TMBCopyingHolder : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBCopyingHolder, TMBTransactionObject)
public:
    // The property takes any TMBValue, so even an object that cannot be copied gets past the C++
    // type and has to be refused at run time by the setter.
    TMB_PROPERTY(TMBValue, payload, Payload, TMBProperty::copy)
};
TMB_TRANSACTION_CLASS_DEFINE(TMBCopyingHolder)

// A class whose instances need a stricter alignment than allocations give.
class TMBOverAligned : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBOverAligned, TMBTransactionObject)
public:
    // The aligned member raises the alignment of the whole class to 64 bytes, since a class is at
    // least as strictly aligned as its strictest member.
    alignas(64) unsigned char line[64] = {};
};
TMB_TRANSACTION_CLASS_DEFINE(TMBOverAligned)

// A class whose transaction object base does not start the object: an unrelated base comes first.
struct TMBFirstBase {
    virtual ~TMBFirstBase() = default;
    // The field takes up room ahead of the node base, and its value of 7 lets a test see that this
    // part of an instance was constructed and left intact.
    long tag = 7;
};
// Converting a pointer from this class to TMBExampleNode has to shift the address past
// TMBFirstBase. Code that treated the object's start as its transaction object would land on the
// wrong base.
class TMBSecondBaseNode : public TMBFirstBase, public TMBExampleNode {
    // Only the transaction superclass is named to the macro; TMBFirstBase stays outside the
    // property system.
    TMB_TRANSACTION_CLASS(TMBSecondBaseNode, TMBExampleNode)
};
TMB_TRANSACTION_CLASS_DEFINE(TMBSecondBaseNode)

const TMBValue& workingRaw(const TMBTransactionObject& object, const char* key) {
    // Reads the slot of the working side as it is stored, without the conversions of the getters.
    // The key must be a declared property, because its index is cast to unsigned without a check.
    // The result is a reference into the object, so the object must outlive its use.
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
        // Creation is wrapped in a function so that it runs inside EXPECT_FAILURE and not while
        // the table is being built.
        std::function<void()> create;
        std::string message;
    };
    const TMBTransactionObject* r = root.get();
    // The first three cases fail because of the class declaration, the last two because of where
    // the object is to be created: in no context at all, or as a second root inside a tree that
    // has one.
    const Case cases[] = {
        {"unknown option", [&] { TMBTransactionObject::createWithRootObject<TMBUnknownOptionNode>(r); },
         "Unknown option for property “x” of class “TMBUnknownOptionNode”"},
        {"duplicate", [&] { TMBTransactionObject::createWithRootObject<TMBDuplicateNameNode>(r); },
         "Property “name” of class “TMBDuplicateNameNode” duplicates property in superclass “TMBExampleNode”"},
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

// Each class sorts its own properties, and the superclass's list goes in front; the two are not
// sorted together. So `level` comes after `name`, at the last index, 17 of 0 to 17, although it
// precedes it in the alphabet.
TEST(TMBTransactionObject, MergedDescriptionsAreSortedInheritedFirstAndSharedByTheClass) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto node = TMBTransactionObject::createWithRootObject<TMBExampleSubnode>(root.get());
    const auto& descriptions = node->transactionObjectReference()->classProperties().descriptions;
    ASSERT_EQ(descriptions.size(), 18u);
    EXPECT_EQ(descriptions.front().propertyName(), "attachment");  // sorted own list of the superclass first
    EXPECT_EQ(descriptions.back().propertyName(), "level");
    EXPECT_EQ(node->transactionObjectReference()->indexOfName("level"), 17);
    // A second tree shows that the table belongs to the class and not to a tree: both nodes and
    // the class itself give the same address, so an index found through one instance holds for the
    // others.
    TMBRef<TMBExampleRoot> otherTree = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto other = TMBTransactionObject::createWithRootObject<TMBExampleSubnode>(otherTree.get());
    EXPECT_EQ(&node->transactionObjectReference()->classProperties(), &other->transactionObjectReference()->classProperties());
    EXPECT_EQ(&node->transactionObjectReference()->classProperties(), &TMBExampleSubnode::transactionClass().properties());
    // No beginTransaction is needed here: a root fresh from createRoot already has a transaction
    // open, and objects created in its tree can be written at once.
    node->setLevel(3);
    node->setName("inherited accessor");
    EXPECT_EQ(node->level(), 3);
    EXPECT_EQ(node->name(), "inherited accessor");
}

// The description of each property follows from its one declaration: C++ type, kind, read-only
// form and modifiers.
TEST(TMBTransactionObject, DescriptionsAreDerivedFromDeclarations) {
    const TMBTransactionClassProperties& node = TMBExampleNode::transactionClass().properties();
    const TMBTransactionClassProperties& rootProperties = TMBExampleRoot::transactionClass().properties();
    auto find = [](const TMBTransactionClassProperties& properties, const char* name) -> const TMBTransactionPropertyDescription& {
        // at() checks the range: a negative index, which the cast turns into a huge one, would
        // throw instead of reading outside the list.
        return properties.descriptions.at(static_cast<std::size_t>(properties.indexOfName(name)));
    };
    // Builds the full expected dictionary. It is compared as a whole, so a surplus attribute fails
    // the test as surely as a missing one.
    auto attributes = [](std::initializer_list<std::pair<const char*, const char*>> entries) {
        TMBValue dictionary(TMBValue::Dictionary{});
        for (const auto& [key, value] : entries) dictionary.set(TMBValue(key), TMBValue(value));
        return dictionary;
    };
    struct Case {
        const TMBTransactionClassProperties& properties;
        const char* name;
        const char* type;
        // Compared for equality, not tested bit by bit: an extra option on a property is an error
        // too.
        uint32_t options;
        const char* inverse;
        // Null where the declaration names no transaction class, as for the scalars, the
        // structures, `name` and `tags`.
        const TMBTransactionClass* valueClass;
    };
    // The types are Objective-C type encodings, and everything held as an object, collections
    // included, is "@". `parent` expects the base class TMBTransactionObject because its holder
    // may be a node or a root, while `children` names the node class exactly.
    const Case cases[] = {
        {node, "identifier", "I", 0, "", nullptr},
        {node, "enabled", "c", 0, "", nullptr},
        {node, "ratio", "d", 0, "", nullptr},
        {node, "range", "{_NSRange=II}", 0, "", nullptr},
        {node, "rect", "{CGRect={CGPoint=ff}{CGSize=ff}}", 0, "", nullptr},
        {node, "name", "@", 0, "", nullptr},
        {node, "parent", "@", TMBPropertyReadOnly, "children", &TMBTransactionObject::transactionClass()},
        {node, "children", "@", TMBPropertyArray, "parent", &TMBExampleNode::transactionClass()},
        {node, "link", "@", TMBPropertyNonOwning, "", &TMBExampleNode::transactionClass()},
        {node, "shared", "@", TMBPropertyNotCopied, "", &TMBExampleNode::transactionClass()},
        {rootProperties, "tags", "@", TMBPropertySet, "", nullptr},
        {rootProperties, "entries", "@", TMBPropertyDictionary, "keeper", &TMBExampleNode::transactionClass()},
        {rootProperties, "revision", "Q", TMBPropertyIndependent, "", nullptr},
        {rootProperties, "cache", "@", TMBPropertyTransient, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMBTransactionPropertyDescription& d = find(c.properties, c.name);
        EXPECT_EQ(d.propertyEncodedType(), c.type);
        EXPECT_EQ(d.propertyOptions(), c.options);
        EXPECT_EQ(d.inversePropertyName(), c.inverse);
        EXPECT_EQ(d.valueClass(), c.valueClass);
        // Only read-only shows up in the attributes, as an "R" with an empty value. The other
        // options, such as array, set or transient, must leave no trace there, although
        // propertyOptions() reports them.
        if (c.options & TMBPropertyReadOnly) EXPECT_EQ(d.propertyAttributes(), attributes({{"T", c.type}, {"R", ""}, {"D", ""}}));
        else EXPECT_EQ(d.propertyAttributes(), attributes({{"T", c.type}, {"D", ""}}));
    }
}

TEST(TMBTransactionObject, StorageRulesForNotFoundAndZeroStructures) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto node = TMBExampleNode::nodeWithRootObject(root.get(), "n");
    // The stored form of "not found" is the 64-bit maximum, whatever the width of the property,
    // while callers see the 32-bit maximum 0x7FFFFFFF.
    const TMBValue max64(static_cast<long long>(0x7FFFFFFFFFFFFFFF));

    // The typed setter widens 0x7FFFFFFF to the 64-bit maximum and the getter narrows it back, so
    // the caller never notices the stored form.
    node->setIdentifier(0x7FFFFFFF);
    EXPECT_EQ(workingRaw(*node, "identifier"), max64);
    EXPECT_EQ(node->identifier(), 0x7FFFFFFFu);
    node->setNumber(0x7FFFFFFF);
    EXPECT_EQ(workingRaw(*node, "number"), max64);
    EXPECT_EQ(node->number(), 0x7FFFFFFF);
    // The by-name setters differ: the unsigned one stores 0x7FFFFFFF as given, the integer one
    // below widens it as the typed setters do. Swapping one for the other changes what is stored.
    node->setPrimitiveUnsignedInt(0x7FFFFFFF, "identifier");
    EXPECT_EQ(workingRaw(*node, "identifier"), TMBValue(0x7FFFFFFFu));
    node->setPrimitiveInteger(0x7FFFFFFF, "number");
    EXPECT_EQ(workingRaw(*node, "number"), max64);
    EXPECT_EQ(node->primitiveIntegerForKey("number"), 0x7FFFFFFF);

    // A range at "not found" with length 0 is stored as no value, and the getter turns the absence
    // back into that same range.
    node->setRange(TMBRange{0x7FFFFFFF, 0});
    EXPECT_TRUE(workingRaw(*node, "range").isNone());
    EXPECT_EQ(node->range(), (TMBRange{0x7FFFFFFF, 0}));
    // A range of {0, 0} is a real position and must be stored, unlike the zero size, point and
    // rect below, which are stored as no value and read back as zeros.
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
    // The slot holds {0, 0} since the last setRange, so this reads a stored value, whereas the
    // point above is read from an empty slot.
    EXPECT_EQ(node->primitiveRangeForKey("range"), (TMBRange{0, 0}));
    EXPECT_EQ(TMBExampleNode::nodeWithRootObject(root.get(), "fresh")->number(), 0);  // absent number reads 0
}

// By-name reads answer what the typed getters answer, not the stored form.
TEST(TMBTransactionObject, ByNameReadsApplyTheDeclaredTypesConversions) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto node = TMBExampleNode::nodeWithRootObject(root.get(), "n");
    node->setNumber(0x7FFFFFFF);
    node->setRange(TMBRange{0x7FFFFFFF, 0});
    node->setRatio(0.5);
    // Each expected value is the getter's answer: `identifier` was never set and still gives 0,
    // and the "not found" range comes back whole although its slot is empty. Only an absent object
    // such as `link` gives an empty value.
    const std::pair<const char*, TMBValue> cases[] = {
        {"identifier", TMBValue(0)},                       // absent number
        {"number", TMBValue(0x7FFFFFFF)},                  // stored as the 64-bit maximum
        {"range", TMBValue(TMBRange{0x7FFFFFFF, 0})},      // stored as absent
        {"size", TMBValue(TMBSize{})},
        {"rect", TMBValue(TMBRect{})},
        {"ratio", TMBValue(0.5)},
        {"name", TMBValue("n")},
        {"link", TMBValue()},                              // absent object
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(node->valueForKey(key), expected);
    }
    // The primitive read skips the conversion and shows the empty slot, for the same key that
    // valueForKey answered with a range.
    EXPECT_TRUE(node->primitiveValueForKey("range").isNone());
    // A to-many property answers with a proxy object and not with the stored array.
    EXPECT_EQ(node->valueForKey("children").objectValue()->className(), "TMBTransactionArrayProxy");
    EXPECT_FAILURE(node->valueForKey("nothing"), "No primitive property for key");
}

TEST(TMBTransactionObject, WriteChecksAndTwinReads) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    // The pointer is taken once and used until after the commit: ending a transaction updates this
    // same twin in place and does not replace it.
    TMBExampleRoot* immutableRoot = root->immutableTwin().get();
    EXPECT_FAILURE(root->setTitle("outside"), "Cannot change primitive property outside transaction");
    ASSERT_TRUE(root->beginTransaction());
    // An open transaction makes only the mutable side writable. The twin refuses the write through
    // the typed setter and through the by-name one alike.
    EXPECT_FAILURE(immutableRoot->setTitle("x"), "Cannot change primitive property from immutable object");
    EXPECT_FAILURE(immutableRoot->setPrimitiveValue(TMBValue("x"), "title"), "Cannot change primitive property from immutable object");
    EXPECT_FAILURE(root->setPrimitiveValue(TMBValue(1), "nothing"), "No primitive property for key");
    EXPECT_FAILURE(root->primitiveValueForKey("nothing"), "No primitive property for key");
    EXPECT_FAILURE(TMBto_keyPropertyOfMutableObject(*immutableRoot, "title"),
                   "Failure in [TMBTransactionObjects TMBto_keyPropertyOfMutableObject]");
    // Until the transaction ends the two sides disagree: the mutable one reads "changed", the twin
    // still "Root". The end carries the new title over.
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
    // Changing the original after the set is what proves the copy: a stored reference would now
    // read 2 instead of 1.
    thing->value = 2;
    auto stored = holder->payload().object<TMBCopyableThing>();
    ASSERT_TRUE(stored);
    EXPECT_NE(stored.get(), thing.get());
    EXPECT_EQ(stored->value, 1);
    // A plain TMBObject does not implement TMBCopying. The setter fails rather than falling back
    // to sharing the object.
    EXPECT_FAILURE(holder->setPayload(TMBValue(TMBMake<TMBObject>())), "Value for 'copy' property does not support NSCopying protocol");
}

TEST(TMBTransactionObject, ParentLinksAndTheirFailures) {
    TMBRef<TMBExampleRoot> root = committedRoot();
    ASSERT_TRUE(root->beginTransaction());
    auto a = TMBExampleNode::nodeWithRootObject(root.get(), "a");
    auto b = TMBExampleNode::nodeWithRootObject(root.get(), "b");
    root->setChild(a);
    EXPECT_EQ(a->owner().get(), root.get());

    // Observation starts after `a` was linked, so the recorder sees only the events of the
    // replacement below.
    ChangeRecorder changes;
    changes.observe(a.get(), "owner", "a.owner");
    changes.observe(b.get(), "owner", "b.owner");
    root->setChild(b);  // unlink the old, link the new, then notify old and new
    EXPECT_EQ(a->owner().get(), nullptr);
    EXPECT_EQ(b->owner().get(), root.get());
    // ElementsAre checks order and count: one will/did pair for each child, the old child's pair
    // complete before the new one's begins.
    EXPECT_THAT(changes.events, ::testing::ElementsAre("will a.owner", "did a.owner", "will b.owner", "did b.owner"));

    // This tree stays in the transaction it was created with, which is why nothing begins it here
    // and the last line of the test ends it.
    auto other = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto stranger = TMBExampleNode::nodeWithRootObject(other.get(), "stranger");
    // A failed change is not rolled back: each case starts again from the committed state.
    const std::pair<std::function<void()>, std::string> failing[] = {
        {[&] { root->setChild(stranger); }, "Cannot use transaction object with different transaction context"},
        {[&] { root->setChild(b->immutableTwin()); }, "Cannot use immutable object for mutable property value"},
        {[&] { root->setPrimitiveValue(TMBValue(TMBTransactionObject::createWithRootObject<TMBCopyingHolder>(root.get())), "child"); },
         "Cannot use object of wrong class for property"},
    };
    for (const auto& [change, message] : failing) {
        // The first pass cancels the transaction opened at the top of the test, later passes the
        // one of the case before. The last case leaves its own open for the cancel after the loop.
        root->cancelTransaction();
        ASSERT_TRUE(root->beginTransaction());
        EXPECT_FAILURE(change(), message);
    }
    root->cancelTransaction();
    ASSERT_TRUE(root->beginTransaction());
    root->insertObjectInChildrenAtIndex(a, 0);
    EXPECT_EQ(a->parent().get(), root.get());
    // Inserting does not move a child: `a` still belongs to the root and would have to be removed
    // there first.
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
    // `c` now has `b` as its parent, which the checks below rely on: to the root it is someone
    // else's child.
    auto c = b->objectInChildrenAtIndex(0);
    root->setPrimitiveValue(TMBValue(TMBValue::Array{TMBValue(a)}), "children");
    // The array just set holds one object, so index 1 is a valid place to append, and the failure
    // comes from the parent of `c` and not from the index.
    EXPECT_FAILURE(root->insertPrimitiveObject(TMBValue(c), "children", 1), "Cannot set parent object for child with parent already");
    // Calls the relinking step directly with the child's back-link, the holder's property, and
    // false for unlinking. The root asks to release `c`, whose parent is `b`, so the link must not
    // be cleared.
    EXPECT_FAILURE(TMBto_relinkParentProperty(*TMBto_keyPropertyOfMutableObject(*c, "parent").first,
                                              *TMBto_keyPropertyOfMutableObject(*root, "children").first, false),
                   "Cannot remove parent object of child with different parent");
    // Here the back-link passed in is the `children` array of `c`. A back-link names a single
    // parent, so a collection cannot serve as one.
    EXPECT_FAILURE(TMBto_relinkParentProperty(*TMBto_keyPropertyOfMutableObject(*c, "children").first,
                                              *TMBto_keyPropertyOfMutableObject(*root, "children").first, true),
                   "Child object cannot have collection as parent property");
    // The inverse of the root's `child` is `owner`, not `parent`, so the two properties do not
    // form a pair.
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
        // static_cast applies the base offset known to the compiler, so it gives the address that
        // the run-time lookup has to reach.
        EXPECT_EQ(TMBto_transactionObject(node.get()), static_cast<TMBTransactionObject*>(node.get()));
        EXPECT_EQ(TMBto_transactionObject(node->immutableSelf()), node->immutableSelf());
        EXPECT_EQ(TMBto_transactionObject(root.get()), static_cast<TMBTransactionObject*>(root.get()));
        // An object that is no transaction object must give null in both rounds, so a remembered
        // answer may not turn a miss into a hit.
        EXPECT_EQ(TMBto_transactionObject(plain.get()), nullptr);
        EXPECT_EQ(TMBto_transactionObject(nullptr), nullptr);
    }
    root->setChild(node);  // class check, context check and back-link through the cast
    EXPECT_EQ(node->owner().get(), root.get());
    root->endTransactionWithUndoAction("");
    TMBRef<TMBExampleNode> committed = root->immutableTwin()->child();
    // The committed child is the twin of `node`, seen through its TMBExampleNode base. The cast is
    // needed for the addresses to match, because that base does not start the object.
    EXPECT_EQ(committed.get(), static_cast<TMBExampleNode*>(node->immutableTwin().get()));
    EXPECT_EQ(node->immutableTwin()->tag, 7);
    // On the committed side the back-link leads to the immutable root, while the mutable node
    // points at the mutable one: links stay within their own side.
    EXPECT_EQ(committed->owner().get(), root->immutableSelf());
}
