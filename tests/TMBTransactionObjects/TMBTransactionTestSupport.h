#pragma once
// Helpers of the transaction tests: failure messages, a committed example tree, change recorders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TMBExampleModel.h"
#include "TMBKeyValueObserving.h"
#include "TMBNotificationCenter.h"
#include "TestFailures.h"

// A root with title "Root", committed by an unnamed end.
inline TMBRef<TMBExampleRoot> committedRoot() {
    TMBRef<TMBExampleRoot> root = TMBTransactionRootObject::createRoot<TMBExampleRoot>();
    root->setTitle("Root");
    EXPECT_TRUE(root->endTransactionWithUndoAction(""));
    return root;
}

// Records will/did-change notifications ("will name" / "did name") of observed keys.
class ChangeRecorder {
public:
    ~ChangeRecorder() {
        for (uint64_t token : tokens_) TMBKeyValueObserving::shared().removeObserver(token);
    }
    void observe(const TMBObject* object, const std::string& key, const std::string& label) {
        tokens_.push_back(TMBKeyValueObserving::shared().addObserver(
            object, key, [this, label](const TMBObject&, const std::string&, TMBKeyValueObserving::Phase phase) {
                events.push_back((phase == TMBKeyValueObserving::Phase::WillChange ? "will " : "did ") + label);
            }));
    }
    std::vector<std::string> events;

private:
    std::vector<uint64_t> tokens_;
};

// Records the root notifications posted about one tree ("Name mutable" / "Name immutable").
class RootNotificationRecorder {
public:
    explicit RootNotificationRecorder(const TMBRef<TMBExampleRoot>& root) : root_(root.get()) {
        token_ = TMBNotificationCenter::defaultCenter().addObserver("", nullptr, [this](const TMBNotification& n) {
            if (n.name.rfind("TMBTransactionRootObject::", 0) != 0) return;
            std::string side = n.object.get() == root_ ? "mutable" : n.object.get() == root_->immutableSelf() ? "immutable" : "";
            if (!side.empty()) names.push_back(n.name.substr(26) + " " + side);
        });
    }
    ~RootNotificationRecorder() { TMBNotificationCenter::defaultCenter().removeObserver(token_); }
    std::vector<std::string> names;

private:
    TMBExampleRoot* root_;
    uint64_t token_;
};
