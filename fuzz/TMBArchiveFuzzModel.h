#pragma once
// The small model the archive fuzzer reads archives of (a root with an array of nodes that have
// children, a to-one child, a dictionary and a set), shared with the tests that replay its findings.
// Every twin of either class is counted while it lives.
#include <atomic>

#include "TMBTransactionRootObject.h"
#include "TMBtpd.h"

struct TMBArchiveFuzzModel {
    static inline std::atomic<int> liveInstances{0};
};

class FuzzNode : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(FuzzNode, TMBTransactionObject)
public:
    static TMBTransactionPropertyDescriptions transactionPropertyDescriptions() {
        return {TMBtpd::property("number").attributes("TI,D"), TMBtpd::property("range").attributes("T{_NSRange=II},D"),
                TMBtpd::property("parent", "nodes").attributes("T@,R,D"), TMBtpd::property("owner", "child").attributes("T@,R,D"),
                TMBtpd::property("keeper").attributes("T@,R,D"),
                TMBtpd::array("nodes", "parent", FuzzNode::transactionClass()).attributes("T@,D"),
                TMBtpd::property("link", TMBPropertyNonOwning).attributes("T@,D")};
    }
    TMB_PROPERTY(uint32_t, number, Number)
    TMB_ARRAY_PROPERTY(FuzzNode, nodes, Nodes)

    FuzzNode() { ++TMBArchiveFuzzModel::liveInstances; }
    ~FuzzNode() override { --TMBArchiveFuzzModel::liveInstances; }
};

class FuzzRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(FuzzRoot, TMBTransactionRootObject)
public:
    static TMBTransactionPropertyDescriptions transactionPropertyDescriptions() {
        return {TMBtpd::array("nodes", "parent", FuzzNode::transactionClass()).attributes("T@,D"),
                TMBtpd::property("child", "owner", FuzzNode::transactionClass()).attributes("T@,D"),
                TMBtpd::dictionary("entries", "keeper").attributes("T@,D"), TMBtpd::set("tags").attributes("T@,D"),
                TMBtpd::property("title").attributes("T@,D")};
    }
    TMB_ARRAY_PROPERTY(FuzzNode, nodes, Nodes)

    FuzzRoot() { ++TMBArchiveFuzzModel::liveInstances; }
    ~FuzzRoot() override { --TMBArchiveFuzzModel::liveInstances; }
};
