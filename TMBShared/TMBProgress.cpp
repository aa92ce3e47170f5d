/*
 * Passes requests to start, query and stop operations on to TMBProgressController, and stores what
 * running work reports. Setters write values_ under mutex_ through change(); foreground reports
 * are then mirrored to the displays before the setter returns, while background reports wait for
 * the operation's timer. Stop and cancel requests come back as atomic flags, which work must poll
 * because nothing interrupts it.
 */
#include "TMBProgress.h"

#include "TMBFailure.h"
#include "TMBMainThread.h"
#include "TMBProgressController.h"
#include "TMBProgressOperation.h"

TMBProgress::TMBProgress(TMBProgressOperation* operation, bool inForeground, Values initial, TMBValue context)
    : operation_(operation), inForeground_(inForeground), context_(std::move(context)), values_(std::move(initial)) {}

bool TMBProgress::startBackgroundOperation(Work work, const std::string& name, TMBValue context, TMBErrorRef* error) {
    return startBackgroundOperation(std::move(work), name, TMBProgressOwner::none(), std::move(context), nullptr, error);
}

// True means the group was registered, not that the work ran: if the worker queue refuses the
// work, this still returns true and the error arrives in the group's result.
bool TMBProgress::startBackgroundOperation(Work work, const std::string& name, const TMBProgressOwner& owner, TMBValue context,
                                           Completion result, TMBErrorRef* error) {
    return TMBProgressController::startProgressWithOperation(std::move(work), name, owner, std::move(context), std::move(result),
                                                             true, error) != nullptr;
}

bool TMBProgress::startForegroundOperation(Work work, const std::string& name, TMBValue context, TMBErrorRef* error) {
    return startForegroundOperation(std::move(work), name, TMBProgressOwner::none(), std::move(context), nullptr, error);
}

bool TMBProgress::startForegroundOperation(Work work, const std::string& name, const TMBProgressOwner& owner, TMBValue context,
                                           Completion result, TMBErrorRef* error) {
    return TMBProgressController::startProgressWithOperation(std::move(work), name, owner, std::move(context), std::move(result),
                                                             false, error) != nullptr;
}

bool TMBProgress::hasOperations() { return TMBProgressController::hasOperations(); }
bool TMBProgress::hasOperationsForWindow(const void* window) {
    return TMBProgressController::hasOperationsForOwner(TMBProgressOwner::forWindow(window));
}
bool TMBProgress::hasOperationsForDocument(const void* document) {
    return TMBProgressController::hasOperationsForOwner(TMBProgressOwner::forDocument(document));
}
void TMBProgress::stopOperationsForWindow(const void* window) {
    TMBProgressController::stopOperationsForOwner(TMBProgressOwner::forWindow(window));
}
void TMBProgress::stopOperationsForDocument(const void* document) {
    TMBProgressController::stopOperationsForOwner(TMBProgressOwner::forDocument(document));
}

// Copies everything under one lock. Two getters in a row take two snapshots, so related values
// such as minimum and maximum belong in one values() call.
TMBProgress::Values TMBProgress::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

// Stores a change; foreground work also shows it at once (background work is mirrored by the timer).
template <class Change>
void TMBProgress::change(Change&& change) {
    {
        // The lock must end with this block: progressDidChange() calls values(), which locks the
        // same non-recursive mutex again and would deadlock.
        std::lock_guard lock(mutex_);
        change(values_);
    }
    if (!inForeground_) return;
    if (!TMBMainThread::isMainThread())
        TMB_FAIL(className(), "change", "Foreground progress must be reported on the main thread");
    operation_->progressDidChange();
}

void TMBProgress::setProgressMinimum(double minimum) {
    change([&](Values& v) { v.minimum = minimum; });
}
void TMBProgress::setProgressMaximum(double maximum) {
    change([&](Values& v) { v.maximum = maximum; });
}
void TMBProgress::setProgressCurrent(double current) {
    change([&](Values& v) { v.current = current; });
}
void TMBProgress::setProgressIsIndeterminate(bool indeterminate) {
    change([&](Values& v) { v.indeterminate = indeterminate; });
}
void TMBProgress::setProgressIsCancellable(bool cancellable) {
    change([&](Values& v) { v.cancellable = cancellable; });
}
void TMBProgress::setActionName(const std::string& actionName) {
    change([&](Values& v) { v.actionName = actionName; });
}
void TMBProgress::setOperationName(const std::string& operationName) {
    change([&](Values& v) { v.operationName = operationName; });
}
// In the foreground a new error stops the whole group before this setter returns, so
// progressIsCancelled() is true right after it; in the background this follows on a later timer
// tick.
void TMBProgress::setProgressError(TMBErrorRef error) {
    change([&](Values& v) { v.error = std::move(error); });
}

bool TMBProgress::progressIsCancelled() {
    // Foreground work occupies the main thread, so the displays must handle Cancel input here. The
    // flag is then read again, because handling that input may have stopped the operation.
    if (inForeground_ && !isCancelled_.load(std::memory_order_acquire) && TMBMainThread::isMainThread())
        operation_->processCancelInput();
    return isCancelled_.load(std::memory_order_acquire);
}

// The new values go into the snapshot as well as the operation's mirror; otherwise the next
// mirroring would put the old action name back over the stopping text.
void TMBProgress::markStopped(const std::string& actionName) {
    {
        std::lock_guard lock(mutex_);
        values_.cancellable = false;
        values_.actionName = actionName;
    }
    isCancelled_.store(true, std::memory_order_release);
}
