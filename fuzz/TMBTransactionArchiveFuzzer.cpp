// Fuzzes the transaction archive reader with archives of a small model (a root with an array of
// nodes that have children, a to-one child, a dictionary and a set). Any input must either be
// refused with an error or give a tree that commits, can be changed (children moved between
// owners), and archives and reads back again. No input may reach a programming-error failure.
// Write a seed archive with TAMBER_ARCHIVE_SEED=<file> before fuzzing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "TMBTransactionArchiver.h"
#include "TMBTransactionRootObject.h"
#include "TMBTransactionUnarchiver.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

class FuzzNode : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(FuzzNode, TMBTransactionObject)
public:
    TMB_PROPERTY(uint32_t, number, Number)
    TMB_DECLARE_PROPERTY(TMBRange, range)
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, parent, TMBProperty::inverse("nodes"))
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, owner, TMBProperty::inverse("child"))
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, keeper)
    TMB_ARRAY_PROPERTY(FuzzNode, nodes, Nodes, TMBProperty::inverse("parent"))
    TMB_DECLARE_PROPERTY(TMBValue, link, TMBProperty::nonOwning)
};
TMB_TRANSACTION_CLASS_DEFINE(FuzzNode)

class FuzzRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(FuzzRoot, TMBTransactionRootObject)
public:
    TMB_ARRAY_PROPERTY(FuzzNode, nodes, Nodes, TMBProperty::inverse("parent"))
    TMB_DECLARE_PROPERTY(FuzzNode, child, TMBProperty::inverse("owner"))
    TMB_DECLARE_PROPERTY(TMBValue, entries, TMBProperty::inverse("keeper"))
    TMB_DECLARE_PROPERTY(TMBValue, tags)
    TMB_DECLARE_PROPERTY(TMBValue, title)
};
TMB_TRANSACTION_CLASS_DEFINE(FuzzRoot)

std::shared_ptr<const TMBValue::Bytes> seedArchive() {
    auto root = TMBTransactionRootObject::createRoot<FuzzRoot>();
    root->setPrimitiveValue(TMBValue("title"), "title");
    for (uint32_t i = 0; i < 3; ++i) {
        auto node = TMBTransactionObject::createWithRootObject<FuzzNode>(root.get());
        node->setNumber(i);
        node->insertObjectInNodesAtIndex(TMBTransactionObject::createWithRootObject<FuzzNode>(root.get()), 0);
        root->insertObjectInNodesAtIndex(node, i);
    }
    root->setPrimitiveValue(TMBValue(TMBTransactionObject::createWithRootObject<FuzzNode>(root.get())), "child");
    root->setPrimitiveObject(TMBValue(TMBTransactionObject::createWithRootObject<FuzzNode>(root.get())), TMBValue(1), "entries");
    root->addPrimitiveKeyObjects("tags", TMBValue(TMBValue::Array{TMBValue("a"), TMBValue(2)}));
    root->objectInNodesAtIndex(0)->setPrimitiveValue(TMBValue(root->objectInNodesAtIndex(1)), "link");
    root->endTransactionWithUndoAction("");
    return TMBTransactionArchiver::archivedRootObject(*root);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* path = std::getenv("TAMBER_ARCHIVE_SEED")) {
        auto seed = seedArchive();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(seed->data()), static_cast<std::streamsize>(seed->size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TMBValue::Bytes bytes(data, data + size);
    TMBErrorRef error;
    auto root = TMBCast<FuzzRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(bytes, &error));
    if (!root) {
        check(error != nullptr);
        return 0;
    }
    check(root->endTransactionWithUndoAction(""));
    // Move the first node's children to the last node, then archive and read back.
    check(root->beginTransaction());
    if (root->countOfNodes() >= 2) {
        auto from = root->objectInNodesAtIndex(0), to = root->objectInNodesAtIndex(root->countOfNodes() - 1);
        while (from->countOfNodes() > 0) {
            auto moved = from->objectInNodesAtIndex(0);
            from->removeObjectFromNodesAtIndex(0);
            to->insertObjectInNodesAtIndex(moved, to->countOfNodes());
        }
    }
    check(root->endTransactionWithUndoAction(""));
    auto again = TMBTransactionArchiver::archivedRootObject(*root);
    if (again) {
        auto reread = TMBTransactionUnarchiver::unarchivedRootObjectWithData(*again, nullptr);
        check(reread != nullptr);
        reread->endTransactionWithUndoAction("");
    }
    return 0;
}
