// Fuzzes the transaction archive reader with archives of a small model (TMBArchiveFuzzModel.h). Any
// input must either be refused with an error or give a tree that commits, can be changed (children
// moved between owners), and archives and reads back again. No input may reach a programming-error
// failure, and every object of the tree is gone when its root goes.
// Write a seed archive with TAMBER_ARCHIVE_SEED=<file> before fuzzing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "TMBArchiveFuzzModel.h"
#include "TMBTransactionArchiver.h"
#include "TMBTransactionUnarchiver.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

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

namespace {

void readChangeAndArchiveAgain(const uint8_t* data, std::size_t size) {
    TMBValue::Bytes bytes(data, data + size);
    TMBErrorRef error;
    auto root = TMBCast<FuzzRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(bytes, &error));
    if (!root) {
        check(error != nullptr);
        return;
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    readChangeAndArchiveAgain(data, size);
    check(TMBArchiveFuzzModel::liveInstances == 0);  // refused or read, nothing of the tree stays
    return 0;
}
