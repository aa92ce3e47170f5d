#pragma once
// Small model used by the transaction tests: a root with a to-one child, an array of nodes with
// back-links, a list of plain numbers, a set of tags, a dictionary of nodes, an independent counter
// and a transient cache; nodes hold scalars, structures, their own children and non-owning /
// not-copied references.
#include <atomic>
#include <string>

#include "TMBTransactionRootObject.h"

class TMBExampleNode : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBExampleNode, TMBTransactionObject)
public:
    static TMBRef<TMBExampleNode> nodeWithRootObject(const TMBTransactionObject* root, const std::string& name);

    TMB_PROPERTY(std::string, name, Name)
    TMB_PROPERTY(int32_t, number, Number)
    TMB_PROPERTY(uint32_t, identifier, Identifier)
    TMB_PROPERTY(bool, enabled, Enabled)
    TMB_PROPERTY(double, ratio, Ratio)
    TMB_PROPERTY(TMBRange, range, Range)
    TMB_PROPERTY(TMBSize, size, Size)
    TMB_PROPERTY(TMBPoint, point, Point)
    TMB_PROPERTY(TMBRect, rect, Rect)
    TMB_PROPERTY(TMBValue::Bytes, data, Data)
    TMB_OBJECT_PROPERTY_READONLY(TMBTransactionObject, parent, Parent, TMBProperty::inverse("children"))
    TMB_OBJECT_PROPERTY_READONLY(TMBTransactionObject, owner, Owner, TMBProperty::backLink("child"))
    TMB_OBJECT_PROPERTY_READONLY(TMBTransactionObject, keeper, Keeper)
    TMB_ARRAY_PROPERTY(TMBExampleNode, children, Children, TMBProperty::inverse("parent"))
    TMB_OBJECT_PROPERTY(TMBExampleNode, link, Link, TMBProperty::nonOwning)          // non-owning
    TMB_OBJECT_PROPERTY(TMBExampleNode, shared, Shared, TMBProperty::notCopied)      // owned, not copied
    TMB_PROPERTY(TMBValue, attachment, Attachment)                                     // any value

    int initCount = 0;
    void init() override { ++initCount; }

    // Number of node instances alive (two per pair), to see that trees go away.
    static inline std::atomic<int> liveInstances{0};
    TMBExampleNode() { ++liveInstances; }
    ~TMBExampleNode() override { --liveInstances; }
};

class TMBExampleSubnode : public TMBExampleNode {
    TMB_TRANSACTION_CLASS(TMBExampleSubnode, TMBExampleNode)
public:
    TMB_PROPERTY(uint16_t, level, Level)
};

class TMBExampleRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMBExampleRoot, TMBTransactionRootObject)
public:
    uint32_t transactionObjectVersion() const override { return 3; }
    bool acceptsArchiveVersion(uint32_t version) const override { return version == 3; }

    TMB_PROPERTY(std::string, title, Title)
    TMB_PROPERTY(uint32_t, count, Count)
    TMB_OBJECT_PROPERTY(TMBExampleNode, child, Child, TMBProperty::inverse("owner"))
    TMB_ARRAY_PROPERTY(TMBExampleNode, children, Children, TMBProperty::inverse("parent"))
    TMB_ARRAY_PROPERTY(uint16_t, marks, Marks)
    TMB_SET_PROPERTY(TMBValue, tags, Tags)
    TMB_DICTIONARY_PROPERTY(TMBExampleNode, entries, Entries, TMBProperty::inverse("keeper"))
    TMB_PROPERTY(uint64_t, revision, Revision, TMBProperty::independent)
    TMB_PROPERTY(TMBValue, cache, Cache, TMBProperty::transient)
};
