#pragma once
// Reads an archive written by TMBTransactionArchiver into a new tree: checks the description
// version, the saved class descriptions against the current ones and the root's object version,
// rebuilds every object (known classes only) with its saved values as working values, checks the
// parent back-links, and leaves the tree inside its first, open transaction for the caller to end.
// The archive is untrusted: every type, count, index and link is checked, nesting and sizes are
// bounded, and any fault ends in the TMBTransactionObjectsMessage::unreadableDocument error (version
// faults TMBTransactionObjectsMessage::unreadableVersion); nothing throws.
// May run on a worker thread.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBCBORReader.h"
#include "TMBRef.h"
#include "TMBValue.h"

class TMBTransactionContext;
class TMBTransactionObject;
class TMBTransactionObjectProperty;
class TMBTransactionProperty;
class TMBTransactionRootObject;

class TMBTransactionUnarchiver {
public:
    // The new root's mutable twin with its transaction open, or null with the error.
    static TMBRef<TMBTransactionRootObject> unarchivedRootObjectWithData(const TMBValue::Bytes& data, TMBErrorRef* error);

    bool initForReadingWithData(const TMBValue::Bytes& data, TMBErrorRef* error);
    TMBTransactionContext* transactionContext() const;
    const TMBRef<TMBTransactionRootObject>& rootObject() const { return root_; }
    bool hasVersionError() const { return hasVersionError_; }
    bool hasDecodingError() const { return hasDecodingError_; }

    static constexpr std::size_t maximumArchiveSize = std::size_t(1) << 31;

private:
    using Item = TMBCBORReader::Item;
    struct SavedDescription {
        std::string name;
        uint32_t options = 0;
        std::string inverse;
        TMBValue attributes;  // one-letter keys to strings
    };
    bool read(const TMBValue::Bytes& data);
    bool readContext(const Item& context);
    // savedValues: each object's map of saved values, in the order of the object table.
    bool createObjects(const Item& classes, const Item& objects, std::vector<Item>& savedValues);
    bool checkCompatibility();
    bool decodeValues(const std::vector<Item>& savedValues);
    bool checkParentLinks();
    static bool isBackLinkOf(const TMBTransactionObjectProperty& link, const TMBTransactionProperty& ownerRecord);
    void holdBackLinksWithoutOwning();
    bool fail(bool versionError);

    TMBRef<TMBTransactionRootObject> root_;
    std::vector<TMBRef<TMBTransactionObject>> objects_;
    std::vector<TMBTransactionObjectProperty*> backLinks_;  // claimed links that do not own their owner
    uint32_t objectVersion_ = 0;
    std::map<std::string, std::vector<SavedDescription>> saved_;
    bool hasVersionError_ = false, hasDecodingError_ = false;
};
