#pragma once
// The small model the archive fuzzer reads archives of (a root with an array of nodes that have
// children, a to-one child, a dictionary and a set), shared with the tests that replay its findings.
// Every twin of either class is counted while it lives.
#include <atomic>

#include "TMBTransactionRootObject.h"

struct TMBArchiveFuzzModel {
    static inline std::atomic<int> liveInstances{0};
};

class FuzzNode : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(FuzzNode, TMBTransactionObject)
public:
    TMB_PROPERTY(uint32_t, number, Number)
    TMB_DECLARE_PROPERTY(TMBRange, range)
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, parent, TMBProperty::inverse("nodes"))
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, owner, TMBProperty::backLink("child"))
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, keeper)
    TMB_ARRAY_PROPERTY(FuzzNode, nodes, Nodes, TMBProperty::inverse("parent"))
    TMB_DECLARE_PROPERTY(TMBValue, link, TMBProperty::nonOwning)

    FuzzNode() { ++TMBArchiveFuzzModel::liveInstances; }
    ~FuzzNode() override { --TMBArchiveFuzzModel::liveInstances; }
};

class FuzzRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(FuzzRoot, TMBTransactionRootObject)
public:
    TMB_ARRAY_PROPERTY(FuzzNode, nodes, Nodes, TMBProperty::inverse("parent"))
    TMB_OBJECT_PROPERTY(FuzzNode, child, Child, TMBProperty::inverse("owner"))
    TMB_DICTIONARY_PROPERTY(TMBValue, entries, Entries, TMBProperty::inverse("keeper"))
    TMB_SET_PROPERTY(TMBValue, tags, Tags)
    TMB_PROPERTY(TMBValue, title, Title)

    FuzzRoot() { ++TMBArchiveFuzzModel::liveInstances; }
    ~FuzzRoot() override { --TMBArchiveFuzzModel::liveInstances; }
};
