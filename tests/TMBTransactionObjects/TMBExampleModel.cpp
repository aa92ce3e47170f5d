#include "TMBExampleModel.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBExampleNode)
TMB_TRANSACTION_CLASS_DEFINE(TMBExampleSubnode)
TMB_TRANSACTION_CLASS_DEFINE(TMBExampleRoot)

TMBTransactionPropertyDescriptions TMBExampleNode::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("name").attributes("T@,C,D"),
        TMBtpd::property("number").attributes("Ti,D"),
        TMBtpd::property("identifier").attributes("TI,D"),
        TMBtpd::property("enabled").attributes("Tc,D"),
        TMBtpd::property("ratio").attributes("Td,D"),
        TMBtpd::property("range").attributes("T{_NSRange=II},D"),
        TMBtpd::property("size").attributes("T{CGSize=ff},D"),
        TMBtpd::property("point").attributes("T{CGPoint=ff},D"),
        TMBtpd::property("rect").attributes("T{CGRect={CGPoint=ff}{CGSize=ff}},D"),
        TMBtpd::property("data").attributes("T@,C,D"),
        TMBtpd::property("parent", "children").attributes("T@,R,D"),
        TMBtpd::property("owner", "child").attributes("T@,R,D"),
        TMBtpd::property("keeper").attributes("T@,R,D"),
        TMBtpd::array("children", "parent", TMBExampleNode::transactionClass()).attributes("T@,D").companion("T@,R,D"),
        TMBtpd::property("link", TMBPropertyNonOwning).attributes("T@,D"),
        TMBtpd::property("shared", TMBPropertyNotCopied).attributes("T@,D"),
    };
}

TMBRef<TMBExampleNode> TMBExampleNode::nodeWithRootObject(const TMBTransactionObject* root, const std::string& name) {
    TMBRef<TMBExampleNode> node = createWithRootObject<TMBExampleNode>(root);
    node->setName(name);
    return node;
}

TMBTransactionPropertyDescriptions TMBExampleSubnode::transactionPropertyDescriptions() {
    return {TMBtpd::property("level").attributes("TS,D")};
}

TMBTransactionPropertyDescriptions TMBExampleRoot::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("title").attributes("T@,C,D"),
        TMBtpd::property("count").attributes("TI,D"),
        TMBtpd::property("child", "owner", TMBExampleNode::transactionClass()).attributes("T@,D"),
        TMBtpd::array("children", "parent", TMBExampleNode::transactionClass()).attributes("T@,D").companion("T@,R,D"),
        TMBtpd::set("tags").attributes("T@,D").companion("T@,R,D"),
        TMBtpd::dictionary("entries", "keeper").attributes("T@,D").companion("T@,R,D"),
        TMBtpd::property("revision", TMBPropertyIndependent).attributes("TQ,D"),
        TMBtpd::property("cache", TMBPropertyTransient).attributes("T@,D"),
    };
}
