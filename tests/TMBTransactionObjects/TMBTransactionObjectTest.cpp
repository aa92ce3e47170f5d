#include <gtest/gtest.h>

#include "TMBExampleModel.h"

TEST(TMBTransactionObject, SmokeCreateCommitRead) {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    root->setTitle("Job");
    TMBRef<TMBExampleNode> node = TMBExampleNode::nodeWithRootObject(root.get(), "first");
    root->insertObjectInChildrenAtIndex(node, 0);
    ASSERT_TRUE(root->endTransactionWithUndoAction(""));
    TMBRef<TMBExampleRoot> committed = root->immutableTwin();
    EXPECT_EQ(committed->title(), "Job");
    ASSERT_EQ(committed->countOfChildren(), 1u);
    EXPECT_EQ(committed->objectInChildrenAtIndex(0)->name(), "first");
    EXPECT_EQ(committed->objectInChildrenAtIndex(0).get(), node->immutableSelf());
    EXPECT_EQ(node->parent().get(), root.get());
}
