/*
 * Defines the transaction classes of the example model and makes named nodes belonging to a given
 * root's tree.
 */
#include "TMBExampleModel.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBExampleNode)
TMB_TRANSACTION_CLASS_DEFINE(TMBExampleSubnode)
TMB_TRANSACTION_CLASS_DEFINE(TMBExampleRoot)

TMBRef<TMBExampleNode> TMBExampleNode::nodeWithRootObject(const TMBTransactionObject* root, const std::string& name) {
    TMBRef<TMBExampleNode> node = createWithRootObject<TMBExampleNode>(root);
    node->setName(name);
    return node;
}
