// Save and close rules of transaction documents.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TMBProgressController.h"
#include "TMBRunLoop.h"
#include "TMBTransactionDocumentRules.h"
#include "TMBTransactionEditing.h"
#include "TMBTransactionObjectsStrings.h"

namespace {
class Editor : public TMBTransactionEditing {
public:
    explicit Editor(bool commits) : commits_(commits) {}
    bool commitEditing() override {
        // Counted before answering, so a refusal shows up as well.
        ++asked;
        return commits_;
    }
    void discardEditing() override { ++discarded; }
    int asked = 0, discarded = 0;

private:
    bool commits_;
};
}  // namespace

TEST(TMBTransactionDocumentRules, SaveStartsOnlyWhenEveryEditorCommits) {
    Editor good(true), bad(false);
    bool saved = false;
    // The editor that agrees comes first, so its consent alone must not start the save. The one
    // refusal makes the call answer false and the callback is not run.
    EXPECT_FALSE(TMBTransactionDocumentRules::saveAfterCommittingEditing({&good, &bad}, [&] { saved = true; }));
    EXPECT_FALSE(saved);
    EXPECT_EQ(good.asked, 1);
    EXPECT_EQ(bad.asked, 1);
    EXPECT_TRUE(TMBTransactionDocumentRules::saveAfterCommittingEditing({&good}, [&] { saved = true; }));
    // Checked right after the call: the save runs before the function returns.
    EXPECT_TRUE(saved);
    TMBTransactionDocumentRules::discardEditing({&good, &bad});
    EXPECT_EQ(good.discarded + bad.discarded, 2);
}

TEST(TMBTransactionDocumentRules, DocumentDoesNotCloseWhileItsOperationsRun) {
    // Only the address matters: it identifies the document the operation belongs to.
    int document = 0;
    std::atomic<bool> started{false}, stopped{false};
    bool completed = false;
    TMBErrorRef error;
    // The operation has no end of its own. It polls for cancellation each millisecond, so it is
    // still running until the test stops it.
    auto controller = TMBProgressController::startProgressWithOperation(
        [&](TMBProgress& progress) {
            started = true;
            while (!progress.progressShouldCancel() && !progress.progressIsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stopped = true;
        },
        "Work", TMBProgressOwner::forDocument(&document), TMBValue("context"), [&](const TMBProgressResult&) { completed = true; }, true,
        &error);
    ASSERT_TRUE(controller) << (error ? error->localizedDescription() : "");
    // Refused from the moment the operation is started, even if its body has not run yet.
    EXPECT_FALSE(TMBTransactionDocumentRules::documentShouldClose(&document));
    // Waiting for the start makes sure that the stop below meets a running loop.
    ASSERT_TRUE(TMBRunLoop::main().runUntil([&] { return started.load(); }, 10));
    auto alert = TMBTransactionDocumentRules::closeAlert();
    EXPECT_EQ(alert.stopButton, TMBTransactionObjectsStrings::table().text(TMBTransactionObjectsMessage::stopOperations));
    EXPECT_EQ(alert.message, TMBTransactionObjectsStrings::table().text(TMBTransactionObjectsMessage::closeWhileRunning));
    TMBTransactionDocumentRules::stopOperations(&document);
    // Stopping is a request that the loop notices at its next poll, so both the end of the work
    // and the completion callback are awaited before asking again.
    EXPECT_TRUE(TMBRunLoop::main().runUntil([&] { return completed && stopped; }, 10));
    EXPECT_TRUE(TMBTransactionDocumentRules::documentShouldClose(&document));
}
