#pragma once
// A group of progress operations started together for one owner (a document, a window or nobody): runs
// them in the background at once, or in the foreground one group at a time, collects their last error
// and calls the completion exactly once when the last operation has gone. Holds the process-wide
// bookkeeping (owners, foreground queue, display factory, worker queue). Main thread only.
#include <deque>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBObject.h"
#include "TMBProgress.h"
#include "TMBProgressDisplay.h"
#include "TMBProgressOwner.h"
#include "TMBProgressResult.h"
#include "TMBRef.h"

class TMBProgressOperation;
class TMBWorkerQueue;

class TMBProgressController : public TMBObject {
public:
    // Registers a new group for the owner with one operation and starts it (background: at once;
    // foreground: when every earlier foreground group has completed, on a later pass of the main loop).
    // Fails with the TMBSharedMessage::operationNotStarted error for an owner given as both document and
    // window, an owner that already has a group, or a missing context.
    static TMBRef<TMBProgressController> startProgressWithOperation(TMBProgress::Work work, const std::string& name,
                                                                    const TMBProgressOwner& owner, TMBValue context,
                                                                    TMBProgress::Completion result, bool inBackground,
                                                                    TMBErrorRef* error);
    ~TMBProgressController() override;

    static bool hasOperations();
    static bool hasOperationsForOwner(const TMBProgressOwner& owner);
    // Stops every operation of the owner's group; the owner must be exactly one document or one window.
    static void stopOperationsForOwner(const TMBProgressOwner& owner);

    // Where groups are shown (none installed: nowhere) and where background work runs (none: the shared
    // worker queue).
    static void setDisplayFactory(TMBProgressDisplayFactory factory);
    static void setWorkerQueue(TMBWorkerQueue* workerQueue);

    // Adds another operation to this group; it runs like the first one.
    TMBRef<TMBProgressOperation> addProgressOperation(TMBProgress::Work work, const std::string& name);
    void stopAllOperations();

    const void* document() const { return owner_.document; }
    const void* window() const { return owner_.window; }
    bool isInBackground() const { return inBackground_; }
    const TMBErrorRef& lastError() const { return lastError_; }
    const TMBValue& context() const { return context_; }
    // Set when the group completes.
    const TMBRef<TMBProgressResult>& progressResult() const { return progressResult_; }
    const std::vector<TMBRef<TMBProgressOperation>>& progressOperations() const { return operations_; }
    const std::vector<TMBProgressDisplayRef>& progressDisplays() const { return displays_; }

    std::string className() const override { return "TMBProgressController"; }

private:
    friend class TMBProgressOperation;
    TMBProgressController(const TMBProgressOwner& owner, TMBValue context, TMBProgress::Completion completion, bool inBackground);

    void scheduleForegroundStart();
    void startNextForegroundOperation();
    void operationReportedError(const TMBErrorRef& error);
    void operationWasRemoved(TMBProgressOperation& operation);
    void complete();

    TMBProgressOwner owner_;
    TMBValue context_;
    TMBProgress::Completion completion_;
    bool inBackground_;
    TMBErrorRef lastError_;
    TMBRef<TMBProgressResult> progressResult_;
    std::vector<TMBRef<TMBProgressOperation>> operations_;
    std::vector<TMBProgressDisplayRef> displays_;
    bool completed_ = false;
};
