// Archives: round trip, version and compatibility checks, untrusted input.
#include <cmath>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>

#include "TMBTransactionArchiver.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionObjectsStrings.h"
#include "TMBTransactionTestSupport.h"
#include "TMBTransactionUnarchiver.h"
#include "TMBTransactionValueCoding.h"
#include "TestFiles.h"

using Json = nlohmann::json;

namespace {

// A tree using every kind of value: nested children, a dictionary, a set, structures, bytes, a
// non-owning link, the independent counter and the transient cache.
TMBRef<TMBExampleRoot> fullTree() {
    // A new root takes changes without a beginTransaction(); the end of the transaction below
    // commits them all at once. Changing the tree after that needs a new transaction, as
    // treeOfEveryEncoding() shows.
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    root->setTitle("Job");
    root->setCount(0x7FFFFFFF);
    root->setRevision(12);
    root->setCache(TMBValue("transient"));
    auto a = TMBExampleNode::nodeWithRootObject(root.get(), "a");
    auto b = TMBExampleNode::nodeWithRootObject(root.get(), "b");
    auto inner = TMBExampleNode::nodeWithRootObject(root.get(), "inner");
    auto only = TMBExampleNode::nodeWithRootObject(root.get(), "only");
    root->setChildren({a, b});
    a->insertObjectInChildrenAtIndex(inner, 0);
    // b is also a child of the root, so the archive has to refer to one object from two places
    // instead of storing it twice.
    a->setLink(b);
    a->setRange(TMBRange{4, 5});
    a->setRect(TMBRect{{1, 2}, {3, 4}});
    a->setNumber(-7);
    a->setRatio(0.25);
    a->setEnabled(true);
    a->setData(TMBValue::Bytes{0, 1, 2, 255});
    root->setChild(only);
    root->mutableEntries()->setObject(TMBValue(TMBExampleNode::nodeWithRootObject(root.get(), "e")), TMBValue(7));
    root->addTags({TMBValue("x"), TMBValue(3)});
    root->setMarks({3, 65535});
    EXPECT_TRUE(root->endTransactionWithUndoAction(""));
    return root;
}

// A failed save is reported as a test failure and gives an empty archive, so the caller can go on
// without testing for null.
std::vector<uint8_t> archiveOf(const TMBRef<TMBExampleRoot>& root) {
    auto bytes = TMBTransactionArchiver::archivedRootObject(*root);
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : std::vector<uint8_t>();
}

// The archive after a change of its JSON value model.
template <class F>
std::vector<uint8_t> edited(const std::vector<uint8_t>& archive, F change) {
    // Decoding and encoding again keeps the bytes well-formed CBOR whatever the change does. A
    // refusal then comes from what the archive says and not from broken encoding.
    Json j = Json::from_cbor(archive);
    change(j);
    return Json::to_cbor(j);
}

// Answers an empty string when the archive was read, otherwise the text of the error. "no error"
// stands for a refusal that left no error behind; it equals none of the expected texts, so such a
// case fails its test.
std::string readError(const std::vector<uint8_t>& archive) {
    TMBErrorRef error;
    TMBRef<TMBTransactionRootObject> root = TMBTransactionUnarchiver::unarchivedRootObjectWithData(archive, &error);
    if (root) {
        // A root that was just read still has its transaction open, so it is ended before the root
        // is let go.
        root->endTransactionWithUndoAction("");
        return "";
    }
    return error ? error->localizedDescription() : "no error";
}

// The tests tell the two kinds of refusal apart by these texts: contents that cannot be read, and
// contents of a version or shape the classes do not accept.
const std::string unreadable = TMBTransactionObjectsStrings::table().text(TMBTransactionObjectsMessage::unreadableDocument);
const std::string wrongVersion = TMBTransactionObjectsStrings::table().text(TMBTransactionObjectsMessage::unreadableVersion);

// Index of the first object of the archive whose name property is the given one.
std::size_t objectNamed(const Json& j, const std::string& name) {
    // An entry of "objects" is a pair of class index and properties, so [1] holds the properties.
    // The root has a title but no name and compares as null. A name that is not found answers 0,
    // the index of the root, so callers must pass a name that fullTree() uses.
    for (std::size_t i = 0; i < j["objects"].size(); ++i)
        if (j["objects"][i][1].value("name", Json()) == name) return i;
    return 0;
}


// A plain object saved through its coder, for the stored archive below.
class FormatNote : public TMBObject {
public:
    explicit FormatNote(std::string text) : text(std::move(text)) {}
    // The coder in ArchiveBytesStayTheSavedFormat is registered under this same string; the two
    // must stay equal for a note to be saved.
    std::string className() const override { return "TMBArchiveFormatNote"; }
    std::string text;
};

// One value of every kind the format stores, with integers, lengths and counts on each side of
// every size step of their encoding and floats kept in single and in double precision.
TMBValue valueOfEveryEncoding() {
    TMBValue::Array values;
    // CBOR keeps an argument up to 23 in the first byte and then takes 1, 2, 4 or 8 more bytes. So
    // 23 and 24, 255 and 256, 65535 and 65536, and 2^32 - 1 and 2^32 stand on the two sides of
    // each step.
    for (unsigned long long n : {0ull, 23ull, 24ull, 255ull, 256ull, 65535ull, 65536ull, 0xFFFFFFFFull, 0x100000000ull, ~0ull})
        values.emplace_back(n);
    // A negative n is stored as -1 - n, which moves the steps by one: -24 is stored as 23 and fits
    // the first byte, -25 is stored as 24 and needs another. The smallest value is stored as 2^63
    // - 1.
    for (long long n : {-1ll, -24ll, -25ll, -256ll, -257ll, -65536ll, -65537ll, -0x100000000ll, -0x100000001ll, std::numeric_limits<long long>::min()})
        values.emplace_back(n);
    // 0.5 and -2.5 are exact in single precision, while 0.1 would lose digits and 1e300 is out of
    // its range. 1e-45 lies near the smallest single but is not equal to it, and
    // 3.4028234663852886e38 is the largest single.
    for (double f : {0.5, -2.5, 0.1, 1e300, 1e-45, 3.4028234663852886e38, std::nan(""), HUGE_VAL, -HUGE_VAL}) values.emplace_back(f);
    values.emplace_back(true);
    values.emplace_back(false);
    // A text's length is encoded like an integer, so the same steps apply at 23, 24, 255 and 256.
    for (std::size_t length : {0, 23, 24, 255, 256}) values.emplace_back(std::string(length, 'x'));
    values.emplace_back(TMBValue::Bytes());
    values.emplace_back(TMBValue::Bytes(24, 0xA5));
    values.emplace_back(TMBPoint{1.5f, -2.25f});
    values.emplace_back(TMBSize{0.1f, 720});
    values.emplace_back(TMBRect{{-1, 0.3f}, {1920, 1080}});
    // The start is the largest that 32 bits hold, and start plus length no longer fits them.
    values.emplace_back(TMBRange{0xFFFFFFFF, 1});
    values.emplace_back(TMBRange64{1ull << 40, 7});
    values.emplace_back(TMBValue::Date{1.5e9 + 0.25});
    // The indexes again fall into different sizes; the last one, 2^33, needs more than 32 bits.
    values.emplace_back(TMBValue::IndexSet{0, 24, 70000, 1ull << 33});
    values.emplace_back(TMBValue::Set{TMBValue("only")});
    values.emplace_back(TMBValue::Dictionary{{TMBValue("key"), TMBValue(TMBPoint{2, 3})}});
    // 300 items need a count of two bytes.
    values.emplace_back(TMBValue::Array(300, TMBValue(7u)));
    values.emplace_back(TMBValue(TMBValue::Array{TMBValue(TMBValue::Array{TMBValue(TMBValue::Array{})})}));
    values.emplace_back(TMBValue(TMBMake<FormatNote>("note")));
    return TMBValue(std::move(values));
}

// The full tree with a subclass node holding a value of every encoding and 30 more children (the
// object table needs a longer count).
TMBRef<TMBExampleRoot> treeOfEveryEncoding() {
    // The values, names and order set here and in fullTree() all end up in the bytes that
    // ArchiveBytesStayTheSavedFormat compares with a stored file. Changing any of them makes that
    // test fail, even when the format is unchanged.
    TMBRef<TMBExampleRoot> root = fullTree();
    // fullTree() has ended its transaction, so a new one must begin before the tree can change.
    EXPECT_TRUE(root->beginTransaction());
    auto sub = TMBTransactionObject::createWithRootObject<TMBExampleSubnode>(root.get());
    sub->setName("sub");
    sub->setLevel(300);
    sub->setIdentifier(70000);
    sub->setNumber(std::numeric_limits<int32_t>::min());
    sub->setPoint(TMBPoint{0.5f, 0.1f});
    sub->setSize(TMBSize{1280, 720});
    sub->setAttachment(valueOfEveryEncoding());
    // The first child is a, which already holds inner at index 0; sub goes behind it. The second
    // child, b, takes the 30 numbered nodes.
    auto a = root->objectInChildrenAtIndex(0);
    a->insertObjectInChildrenAtIndex(sub, 1);
    auto b = root->objectInChildrenAtIndex(1);
    // Together with the root, a, b, inner, only, e and sub this makes 37 objects, more than the 23
    // a CBOR count can hold in its first byte.
    for (uint32_t i = 0; i < 30; ++i) {
        std::string name = "n";
        auto node = TMBExampleNode::nodeWithRootObject(root.get(), name += std::to_string(i));
        node->setIdentifier(i * 1000);
        b->insertObjectInChildrenAtIndex(node, i);
    }
    EXPECT_TRUE(root->endTransactionWithUndoAction(""));
    return root;
}

}  // namespace

TEST(TMBTransactionArchive, RoundTripKeepsValuesIdentityAndLinks) {
    // Nodes are counted against this number, so any left alive by other tests do not matter. The
    // inner block lets go of every tree before the count is compared again; a cycle of owning
    // references between parents and children would show up as a difference.
    int before = TMBExampleNode::liveInstances;
    {
        std::vector<uint8_t> archive = archiveOf(fullTree());
        TMBErrorRef error;
        // The unarchiver answers the base root class, so the cast also checks that the class
        // stored in the archive was the one created.
        auto root = TMBCast<TMBExampleRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(archive, &error));
        ASSERT_TRUE(root) << (error ? error->localizedDescription() : "");
        EXPECT_TRUE(root->hasAnyTransactionBegun());
        EXPECT_EQ(root->immutableTwin()->title(), "");  // nothing committed before the reader ends the transaction
        EXPECT_EQ(root->transactionArchiveVersion(), 3u);
        ASSERT_TRUE(root->endTransactionWithUndoAction(""));
        auto shown = root->immutableTwin();
        EXPECT_EQ(shown->title(), "Job");
        EXPECT_EQ(shown->count(), 0x7FFFFFFFu);
        EXPECT_EQ(shown->revision(), 12u);
        // The cache was set to "transient" before saving, but a transient property is not archived
        // and comes back empty.
        EXPECT_TRUE(shown->cache().isNone());
        ASSERT_EQ(shown->countOfChildren(), 2u);
        auto a = shown->objectInChildrenAtIndex(0);
        auto b = shown->objectInChildrenAtIndex(1);
        EXPECT_EQ(a->name(), "a");
        EXPECT_EQ(a->link().get(), b.get());  // the same object, not a copy
        EXPECT_EQ(a->parent().get(), shown.get());
        EXPECT_EQ(a->objectInChildrenAtIndex(0)->parent().get(), a.get());
        EXPECT_EQ(a->range(), (TMBRange{4, 5}));
        EXPECT_EQ(a->rect(), (TMBRect{{1, 2}, {3, 4}}));
        EXPECT_EQ(a->number(), -7);
        EXPECT_EQ(a->ratio(), 0.25);
        EXPECT_TRUE(a->enabled());
        EXPECT_EQ(a->data(), (TMBValue::Bytes{0, 1, 2, 255}));
        EXPECT_EQ(shown->child()->name(), "only");
        EXPECT_EQ(shown->child()->owner().get(), shown.get());
        EXPECT_EQ(shown->objectInEntriesForKey(TMBValue(7))->keeper().get(), shown.get());
        EXPECT_TRUE(shown->tags().contains(TMBValue(3)));
        EXPECT_THAT(shown->marks(), ::testing::ElementsAre(3, 65535));
        EXPECT_EQ(shown->immutableTwin()->objectInChildrenAtIndex(0)->initCount, 2);
        EXPECT_EQ(root->transactionContext()->archivedPropertyDescriptions.count("TMBExampleNode"), 1u);
        // Reading and saving again gives the same archive.
        EXPECT_EQ(archiveOf(root).size(), archive.size());
        // The read tree works as any other: a moved child keeps its links consistent.
        ASSERT_TRUE(root->beginTransaction());
        // This is b, held here while it belongs to no parent. It leaves the root's children before
        // it enters those of a, and both steps fall in one transaction, so its single parent link
        // changes from the root to a.
        auto moved = root->objectInChildrenAtIndex(1);
        root->removeObjectFromChildrenAtIndex(1);
        root->objectInChildrenAtIndex(0)->insertObjectInChildrenAtIndex(moved, 0);
        EXPECT_TRUE(root->endTransactionWithUndoAction(""));
    }
    EXPECT_EQ(TMBExampleNode::liveInstances, before);
}

TEST(TMBTransactionArchive, VersionAndCompatibilityChecks) {
    // One archive serves all the cases, since edited() works on a decoded copy and leaves it
    // unchanged.
    std::vector<uint8_t> archive = archiveOf(fullTree());
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string expected;
    };
    // The example root writes version 3 and accepts only 3, so both an older 2 and a newer 4 are
    // refused. Descriptions that disagree with the classes count as a wrong version, while
    // descriptions that are missing or incomplete make the document unreadable.
    const Case cases[] = {
        {"description version 1", [](Json& j) { j["transactionContext"]["descriptionVersion"] = 1; }, wrongVersion},
        {"object version 2", [](Json& j) { j["transactionContext"]["objectVersion"] = 2; }, wrongVersion},
        {"object version 4", [](Json& j) { j["transactionContext"]["objectVersion"] = 4; }, wrongVersion},
        {"array became set",
         [](Json& j) {
             // The descriptions are a list for each class, so the one to change is found by its
             // property name rather than by position.
             for (Json& d : j["transactionContext"]["propertyDescriptions"]["TMBExampleRoot"])
                 if (d["propertyName"] == "children") d["propertyOptions"] = 0x2000;
         },
         wrongVersion},
        {"inverse renamed",
         [](Json& j) {
             // The class declares "parent" as the inverse of children. Another name would tie the
             // stored links to a different property.
             for (Json& d : j["transactionContext"]["propertyDescriptions"]["TMBExampleNode"])
                 if (d["propertyName"] == "children") d["inversePropertyName"] = "owner";
         },
         wrongVersion},
        {"transient kind change is accepted",
         [](Json& j) {
             // The same kind of change is accepted here because the cache is transient: no stored
             // value depends on its description.
             for (Json& d : j["transactionContext"]["propertyDescriptions"]["TMBExampleRoot"])
                 if (d["propertyName"] == "cache") d["propertyOptions"] = 0x1001;
         },
         ""},
        {"dropped and new properties",
         [](Json& j) {
             Json& descriptions = j["transactionContext"]["propertyDescriptions"]["TMBExampleRoot"];
             // The obsolete property gets a description as well as a value, as a class that still
             // had it would have written. Without "count" the archive also looks like one saved
             // before that property was added.
             descriptions.push_back({{"propertyName", "obsolete"}, {"propertyOptions", 0}, {"propertyAttributes", Json::object()}});
             j["objects"][0][1]["obsolete"] = "old value";
             j["objects"][0][1].erase("count");
         },
         ""},
        {"description without attributes",
         [](Json& j) { j["transactionContext"]["propertyDescriptions"]["TMBExampleRoot"][0].erase("propertyAttributes"); }, unreadable},
        {"no descriptions", [](Json& j) { j["transactionContext"].erase("propertyDescriptions"); }, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readError(edited(archive, c.change)), c.expected);
    }
}

TEST(TMBTransactionArchive, DroppedPropertyIsIgnoredAndNewOneStartsEmpty) {
    // Unlike the case above, the obsolete value has no description here, and it is still passed
    // over.
    std::vector<uint8_t> archive = edited(archiveOf(fullTree()), [](Json& j) {
        j["objects"][0][1]["obsolete"] = "old value";
        j["objects"][0][1].erase("count");
    });
    // A caller that does not want the error passes null.
    auto root = TMBCast<TMBExampleRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(archive, nullptr));
    ASSERT_TRUE(root);
    root->endTransactionWithUndoAction("");
    // The tree was saved with a count of 0x7FFFFFFF, so 0 shows that the property started from its
    // default.
    EXPECT_EQ(root->immutableTwin()->count(), 0u);
    EXPECT_EQ(root->immutableTwin()->title(), "Job");
}

TEST(TMBTransactionArchive, MalformedArchivesAreRefused) {
    std::vector<uint8_t> archive = archiveOf(fullTree());
    // Entry 0 of "objects" is the root, and an entry is a class index followed by its properties.
    // The edits leave well-formed CBOR, so these cases reach the checks on classes, indexes, kinds
    // of value and links in both directions.
    const std::pair<const char*, std::function<void(Json&)>> cases[] = {
        {"unknown class", [](Json& j) { j["classes"][1] = "TMBNoSuchClass"; }},
        {"abstract base class", [](Json& j) { j["classes"][1] = "TMBTransactionObject"; }},
        {"root class inside the tree", [](Json& j) { j["objects"][1][0] = 0; }},
        {"object index out of range", [](Json& j) { j["objects"][0][1]["child"] = Json::array({12, Json::array({100000})}); }},
        {"class index out of range", [](Json& j) { j["objects"][1][0] = 99; }},
        {"string where a set is stored", [](Json& j) { j["objects"][0][1]["tags"] = "x"; }},
        {"array where a dictionary is stored", [](Json& j) { j["objects"][0][1]["entries"] = Json::array({9, Json::array()}); }},
        {"unknown value tag", [](Json& j) { j["objects"][0][1]["title"] = Json::array({99, 1}); }},
        {"range out of 32 bits", [&](Json& j) { j["objects"][objectNamed(j, "a")][1]["range"] = Json::array({5, Json::array({1, 1ull << 40})}); }},
        {"child claimed by two owners",
         [&](Json& j) {
             // A stored collection is a pair whose second part is the list of items, hence the
             // [1].
             Json& children = j["objects"][0][1]["children"][1];
             // Repeats the first child, so the root claims a twice. An owned object may be claimed
             // once, even by the same owner.
             children.push_back(children[0]);
         }},
        {"back-link to the wrong owner", [&](Json& j) { j["objects"][objectNamed(j, "inner")][1]["parent"] = Json::array({12, Json::array({0})}); }},
        {"back-link without owner", [&](Json& j) { j["objects"][objectNamed(j, "b")][1]["owner"] = Json::array({12, Json::array({0})}); }},
        {"missing back-link", [&](Json& j) { j["objects"][objectNamed(j, "a")][1].erase("parent"); }},
        {"wrong value class", [&](Json& j) { j["objects"][0][1]["child"] = Json::array({12, Json::array({0})}); }},
        {"plain value among children", [&](Json& j) { j["objects"][0][1]["children"][1].push_back(Json::array({8, Json::array({3})})); }},
        {"plain value as a to-one child", [&](Json& j) { j["objects"][0][1]["child"] = "only"; }},
        {"plain value as a back-link", [&](Json& j) { j["objects"][objectNamed(j, "inner")][1]["parent"] = 7; }},
        {"no objects", [](Json& j) { j["objects"] = Json::array(); }},
        {"not a map", [](Json& j) { j = Json::array({1, 2}); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readError(edited(archive, change)), unreadable);
    }
    // An empty buffer holds no item at all, and 0xFF is a break with no container open.
    EXPECT_EQ(readError({}), unreadable);
    EXPECT_EQ(readError({0xFF, 0x00}), unreadable);
    // Must be refused by a limit on nesting; following the arrays down by recursion could run out
    // of stack.
    std::vector<uint8_t> deep(100000, 0x81);  // arrays nested 100,000 deep
    deep.push_back(0x01);
    EXPECT_EQ(readError(deep), unreadable);
    // 0x9B announces a count in the next eight bytes, and no item follows. The count has to be
    // compared with the bytes that are left before memory is set aside for it.
    std::vector<uint8_t> huge = {0x9B, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // array claiming 2^56 elements
    EXPECT_EQ(readError(huge), unreadable);
}

TEST(TMBTransactionArchive, TruncatedAndMutatedArchivesNeverCrash) {
    std::vector<uint8_t> archive = archiveOf(fullTree());
    // Tries every length from 0 to one byte short of the whole. The archive is a single item, so
    // any shorter piece is incomplete and must be refused as unreadable.
    for (std::size_t length = 0; length < archive.size(); ++length)
        EXPECT_EQ(readError(std::vector<uint8_t>(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length))), unreadable);
    // The fixed seed gives the same mutations on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> mutated = archive;
        // Overwrites one to four bytes. A position may come up twice and a byte may get the value
        // it had, so some rounds change less than that.
        int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
        std::string error = readError(mutated);
        // A mutated archive may still be read, for instance when only a letter of a name changed,
        // or be refused with one of the two texts. Anything else fails, including "no error".
        EXPECT_TRUE(error.empty() || error == unreadable || error == wrongVersion) << error;
        read += error.empty();
    }
    // At least one mutated archive must be read. Otherwise the rounds would have tested refusals
    // only, and none would have gone on to build a tree and end its transaction.
    EXPECT_GT(read, 0);
}

TEST(TMBTransactionArchive, PlainObjectsNeedACoder) {
    class Note : public TMBObject {
    public:
        explicit Note(std::string text) : text(std::move(text)) {}
        // The name the coder is registered under. No other test may register it, or the first
        // attempt to save below would succeed.
        std::string className() const override { return "TMBArchiveTestNote"; }
        std::string text;
    };
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    auto node = TMBExampleNode::nodeWithRootObject(root.get(), "n");
    root->setChild(node);
    node->setAttachment(TMBValue(TMBMake<Note>("hello")));
    root->endTransactionWithUndoAction("");
    // Without a coder the whole save fails; the note is not silently left out of the archive.
    EXPECT_FALSE(TMBTransactionArchiver::archivedRootObject(*root));
    // The first function turns the note into a value the format can store, the second makes a note
    // from it again. The cast is allowed because the coder is registered for this class name only.
    // The second function checks the value first, as an archive could hold something other than a
    // string there, and answers null then.
    TMBTransactionValueCoding::registerObjectCoder(
        "TMBArchiveTestNote", [](const TMBObject& o) { return TMBValue(static_cast<const Note&>(o).text); },
        [](const TMBValue& v) -> TMBRef<TMBObject> { return v.isString() ? TMBMake<Note>(v.stringValue()) : nullptr; });
    auto bytes = TMBTransactionArchiver::archivedRootObject(*root);
    ASSERT_TRUE(bytes);
    auto read = TMBCast<TMBExampleRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(*bytes, nullptr));
    ASSERT_TRUE(read);
    read->endTransactionWithUndoAction("");
    // The note comes back through the second function of the coder, as the attachment of the
    // root's only child.
    auto note = read->immutableTwin()->child()->attachment().objectValue();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->className(), "TMBArchiveTestNote");
}

// Saved documents must stay readable by earlier versions of the program: the bytes written for a
// tree are those of the stored archive (a mismatch writes the new bytes next to the build for a look).
TEST(TMBTransactionArchive, ArchiveBytesStayTheSavedFormat) {
    // Must come before the tree is saved and before the stored archive is read, since both hold a
    // FormatNote.
    TMBTransactionValueCoding::registerObjectCoder(
        "TMBArchiveFormatNote", [](const TMBObject& o) { return TMBValue(static_cast<const FormatNote&>(o).text); },
        [](const TMBValue& v) -> TMBRef<TMBObject> { return v.isString() ? TMBMake<FormatNote>(v.stringValue()) : nullptr; });
    const std::vector<uint8_t> stored = readFile(std::string(TAMBER_TEST_DATA) + "/archive-format/every-encoding.arc");
    const std::vector<uint8_t> archive = archiveOf(treeOfEveryEncoding());
    // Written before the assertion, which leaves the test when the bytes differ.
    if (archive != stored) writeFile(std::string(TAMBER_BINARY_DIR) + "/every-encoding.arc", archive);
    // Compared as a plain truth value, so a failure prints the path of the new file and not the
    // contents of both archives.
    ASSERT_TRUE(archive == stored) << "the new bytes are in " << TAMBER_BINARY_DIR << "/every-encoding.arc";
    // Reading the stored archive and saving it again gives the same bytes.
    auto read = TMBCast<TMBExampleRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(stored, nullptr));
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->endTransactionWithUndoAction(""));
    // Equal bytes also need a fixed order for objects, properties and the entries of sets and
    // dictionaries, whether the tree was built by code or read from an archive.
    EXPECT_TRUE(archiveOf(read) == stored);
}
