/*
 * Registers groups of operations, starts them and keeps them registered until their last operation
 * is removed. Background operations start as soon as they are added; foreground groups wait in a
 * queue and start from blocks posted to the main loop. Operations report back through
 * operationReportedError(), which stops the group, and operationWasRemoved(), which starts the
 * next foreground operation or ends in complete(). That unregisters the group, delivers its result
 * and lets the next foreground group start.
 */
#include "TMBProgressController.h"

#include <algorithm>
#include <unordered_map>

#include "TMBFailure.h"
#include "TMBMainThread.h"
#include "TMBProgressOperation.h"
#include "TMBShared.h"
#include "TMBSharedStrings.h"
#include "TMBWorkerQueue.h"

namespace {
// Process-wide bookkeeping, touched on the main thread only.
struct Registry {
    // An entry here is what makes a second start for the same owner fail; complete() erases it.
    std::unordered_map<const void*, TMBRef<TMBProgressController>> owners;
    std::vector<TMBRef<TMBProgressController>> live;
    // The front group is the one running or scheduled, and it stays at the front until it
    // completes.
    std::deque<TMBRef<TMBProgressController>> foregroundQueue;
    TMBProgressDisplayFactory displayFactory;
    TMBWorkerQueue* workerQueue = nullptr;
};

Registry& registry() {
    static Registry registry;
    return registry;
}

// An operation keeps a pointer to the queue it started on, to withdraw its work later, so an
// installed queue must outlive those operations.
TMBWorkerQueue& workerQueue() {
    TMBWorkerQueue* queue = registry().workerQueue;
    return queue ? *queue : TMBWorkerQueue::shared();
}

void requireMainThread(const char* operation) {
    if (!TMBMainThread::isMainThread())
        TMB_FAIL("TMBProgressController", operation, "Progress operations must be handled on the main thread");
}
}  // namespace

TMBProgressController::TMBProgressController(const TMBProgressOwner& owner, TMBValue context,
                                             TMBProgress::Completion completion, bool inBackground)
    : owner_(owner), context_(std::move(context)), completion_(std::move(completion)), inBackground_(inBackground) {}

TMBProgressController::~TMBProgressController() = default;

void TMBProgressController::setDisplayFactory(TMBProgressDisplayFactory factory) {
    requireMainThread("setDisplayFactory");
    registry().displayFactory = std::move(factory);
}

void TMBProgressController::setWorkerQueue(TMBWorkerQueue* queue) {
    requireMainThread("setWorkerQueue");
    registry().workerQueue = queue;
}

TMBRef<TMBProgressController> TMBProgressController::startProgressWithOperation(TMBProgress::Work work, const std::string& name,
                                                                                const TMBProgressOwner& owner, TMBValue context,
                                                                                TMBProgress::Completion result, bool inBackground,
                                                                                TMBErrorRef* error) {
    requireMainThread("startProgressWithOperation");
    Registry& shared = registry();
    // Groups without an owner skip the busy check, so several of them can exist at once.
    bool refused = (owner.document && owner.window) || (!owner.isNone() && shared.owners.count(owner.identity())) ||
                   context.isNone();
    if (refused) {
        TMBShared::returnError(error, TMBSharedStrings::table().format(TMBSharedMessage::operationNotStarted, name));
        return nullptr;
    }
    TMBRef<TMBProgressController> controller(new TMBProgressController(owner, std::move(context), std::move(result), inBackground));
    if (!owner.isNone()) shared.owners[owner.identity()] = controller;
    shared.live.push_back(controller);
    // The displays are fetched once per group and before the first operation is added, since
    // addProgressOperation() announces it to them.
    if (shared.displayFactory) controller->displays_ = shared.displayFactory(owner);
    if (!inBackground) shared.foregroundQueue.push_back(controller);
    controller->addProgressOperation(std::move(work), name);
    // Only a group with nothing ahead of it is scheduled here. If A is running when B arrives, the
    // size is 2 and B waits until A's complete() schedules it.
    if (!inBackground && shared.foregroundQueue.size() == 1) controller->scheduleForegroundStart();
    return controller;
}

bool TMBProgressController::hasOperations() {
    requireMainThread("hasOperations");
    return !registry().live.empty();
}

bool TMBProgressController::hasOperationsForOwner(const TMBProgressOwner& owner) {
    requireMainThread("hasOperationsForOwner");
    return !owner.isNone() && registry().owners.count(owner.identity()) > 0;
}

void TMBProgressController::stopOperationsForOwner(const TMBProgressOwner& owner) {
    requireMainThread("stopOperationsForOwner");
    if (owner.document && owner.window)
        TMB_FAIL("TMBProgressController", "stopOperationsForOwner",
                 "Cannot specify both document and window for progress operation status");
    if (owner.isNone())
        TMB_FAIL("TMBProgressController", "stopOperationsForOwner", "Must specify document or window for progress operation status");
    auto found = registry().owners.find(owner.identity());
    if (found == registry().owners.end()) return;
    // Stopping can complete the group and erase its map entry, so this reference keeps the
    // controller alive and the iterator is not used again.
    TMBRef<TMBProgressController> controller = found->second;
    controller->stopAllOperations();
}

TMBRef<TMBProgressOperation> TMBProgressController::addProgressOperation(TMBProgress::Work work, const std::string& name) {
    requireMainThread("addProgressOperation");
    if (completed_) TMB_FAIL(className(), "addProgressOperation", "Cannot add an operation to a completed progress group");
    TMBRef<TMBProgressOperation> operation(new TMBProgressOperation(this, std::move(work), name, context_, inBackground_));
    operations_.push_back(operation);
    for (const TMBProgressDisplayRef& display : displays_) display->addProgressOperation(*operation);
    // Foreground work is not started here, because start() would run it to its end inside this
    // call; startNextForegroundOperation() picks it up in the order added.
    if (inBackground_) operation->start(workerQueue());
    return operation;
}

void TMBProgressController::stopAllOperations() {
    requireMainThread("stopAllOperations");
    // Works on a copy, because stopping an operation that has not started removes it from
    // operations_ during the loop.
    std::vector<TMBRef<TMBProgressOperation>> operations = operations_;
    for (const TMBRef<TMBProgressOperation>& operation : operations) operation->stopOperation();
}

void TMBProgressController::scheduleForegroundStart() {
    TMBRef<TMBProgressController> self(this);
    TMBMainThread::post([self] { self->startNextForegroundOperation(); });
}

// Foreground operations run one after the other on the main thread.
void TMBProgressController::startNextForegroundOperation() {
    // The group may have completed between posting and this call, for example when it was stopped
    // while waiting.
    if (completed_) return;
    for (const TMBRef<TMBProgressOperation>& operation : operations_)
        if (operation->isStarted() && !operation->isFinished()) return;
    for (const TMBRef<TMBProgressOperation>& operation : operations_) {
        if (!operation->isStarted()) {
            // start() runs foreground work to its end and may erase the operation from
            // operations_. The copy keeps it alive, and the return avoids going on with an invalid
            // iterator.
            TMBRef<TMBProgressOperation> next = operation;
            next->start(workerQueue());
            return;
        }
    }
}

void TMBProgressController::operationReportedError(const TMBErrorRef& error) {
    // A real error replaces whatever was kept, while a cancel is kept only if nothing came before
    // it: error E then cancel leaves E, cancel then E also leaves E.
    if (!error->isCancel() || !lastError_) lastError_ = error;
    stopAllOperations();
}

void TMBProgressController::operationWasRemoved(TMBProgressOperation& operation) {
    // complete() drops the registry's references to this group, so one is held until the method
    // returns.
    TMBRef<TMBProgressController> self(this);
    std::erase_if(operations_, [&](const TMBRef<TMBProgressOperation>& each) { return each.get() == &operation; });
    if (operations_.empty())
        complete();
    else if (!inBackground_)
        scheduleForegroundStart();
}

void TMBProgressController::complete() {
    if (completed_) return;
    completed_ = true;
    TMBRef<TMBProgressController> self(this);
    Registry& shared = registry();
    progressResult_ = TMBMake<TMBProgressResult>(context_, lastError_);
    // Unregistering comes before the completion call, so the completion can start a new group for
    // the same owner.
    if (!owner_.isNone()) shared.owners.erase(owner_.identity());
    std::erase_if(shared.live, [&](const TMBRef<TMBProgressController>& each) { return each.get() == this; });
    if (completion_) completion_(*progressResult_);
    for (const TMBProgressDisplayRef& display : displays_) display->endProgressDisplay(*this);
    if (inBackground_) return;
    // A group stopped while still waiting must not schedule the front group a second time. A
    // foreground group started by the completion above is queued behind this one, so it is not
    // scheduled there but by the last line here.
    bool wasRunning = !shared.foregroundQueue.empty() && shared.foregroundQueue.front().get() == this;
    std::erase_if(shared.foregroundQueue, [&](const TMBRef<TMBProgressController>& each) { return each.get() == this; });
    if (wasRunning && !shared.foregroundQueue.empty()) shared.foregroundQueue.front()->scheduleForegroundStart();
}
