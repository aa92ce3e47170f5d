/*
 * Runs one piece of work and keeps values_, a main-thread mirror of what the work reports, telling
 * the displays about each change. Background work goes to a worker queue and a timer copies its
 * snapshots; foreground work runs inside start() and is mirrored at each report. Both ways end in
 * finish(), which removes the operation or leaves its error on display until dismissError(). The
 * state moves from started to finished to removed, though an operation that never started can be
 * removed directly.
 */
#include "TMBProgressOperation.h"

#include "TMBFailure.h"
#include "TMBMainThread.h"
#include "TMBProgressController.h"
#include "TMBProgressDisplay.h"
#include "TMBShared.h"
#include "TMBSharedStrings.h"

namespace {
void requireMainThread(const char* operation) {
    if (!TMBMainThread::isMainThread())
        TMB_FAIL("TMBProgressOperation", operation, "Progress operations must be handled on the main thread");
}

// Fills both the progress object and the mirror, so they begin equal and the first mirroring
// reports only real changes.
TMBProgress::Values initialValues(const std::string& name) {
    TMBProgress::Values values;
    values.operationName = name;
    values.actionName = TMBSharedStrings::table().text(TMBSharedMessage::waitingToStart);
    return values;
}
}  // namespace

TMBProgressOperation::TMBProgressOperation(TMBProgressController* controller, TMBProgress::Work work, const std::string& name,
                                           TMBValue context, bool inBackground)
    : controller_(controller),
      work_(std::move(work)),
      inBackground_(inBackground),
      progress_(new TMBProgress(this, !inBackground, initialValues(name), std::move(context))),
      values_(initialValues(name)) {}

TMBProgressOperation::~TMBProgressOperation() {
    if (timer_) timer_->invalidate();
}

template <class T>
void TMBProgressOperation::update(T& field, const T& value, const char* key) {
    if (field == value) return;
    // Stored before the displays are told, so a display that reads the operation back sees the new
    // value.
    field = value;
    notify(key);
}

void TMBProgressOperation::notify(const char* key) {
    if (isRemoved_) return;
    for (const TMBProgressDisplayRef& display : controller_->progressDisplays()) display->progressOperationDidChange(*this, key);
}

void TMBProgressOperation::start(TMBWorkerQueue& workerQueue) {
    requireMainThread("start");
    if (isStarted_) return;
    isStarted_ = true;
    if (inBackground_)
        startInBackground(workerQueue);
    else
        runInForeground();
}

void TMBProgressOperation::startInBackground(TMBWorkerQueue& workerQueue) {
    isRunningInBackground_ = true;
    TMBRef<TMBProgressOperation> self(this);
    // The timer's closure holds a reference to the operation, which keeps it alive while the work
    // runs; finish() invalidates the timer to let go of it.
    timer_ = TMBMainThread::scheduleTimer(mirrorInterval, true, [self](TMBTimer&) { self->timeOperation(); });
    workerQueue_ = &workerQueue;
    TMBRef<TMBProgress> progress = progress_;
    // The worker gets the progress object and not the operation, so it stays away from main-thread
    // state. The end is marked after the work returns, which publishes everything stored before
    // it.
    ticket_ = workerQueue.enqueue([progress, work = std::move(work_)] {
        work(*progress);
        progress->markWorkEnded();
    });
    // A refused enqueue is reported like an error of the work: the next timer tick takes it over
    // and finishes the operation.
    if (!ticket_) {
        progress_->setProgressError(TMBShared::appError(TMBSharedStrings::table().format(TMBSharedMessage::operationNotStarted, values_.operationName)));
        progress_->markWorkEnded();
    }
}

void TMBProgressOperation::runInForeground() {
    TMBRef<TMBProgressOperation> self(this);
    TMBProgress::Work work = std::move(work_);
    work(*progress_);
    progress_->markWorkEnded();
    // No error needs to be collected here, since foreground setters have already passed it on
    // through progressDidChange().
    finish();
}

// The mirroring timer: picks up what the worker stored since the last tick. The end of the work is read
// first, so that everything the work stored before it ended is in the snapshot.
void TMBProgressOperation::timeOperation() {
    bool workEnded = progress_->workEnded();
    TMBProgress::Values values = progress_->values();
    if (workEnded) {
        // Must come before finish(), which looks at values_.error to decide between showing the
        // error and removing the operation.
        takeOverError(values.error);
        finish();
    } else {
        mirror(values);
    }
}

void TMBProgressOperation::progressDidChange() { mirror(progress_->values()); }

void TMBProgressOperation::processCancelInput() {
    for (const TMBProgressDisplayRef& display : controller_->progressDisplays()) display->processCancelInput();
}

void TMBProgressOperation::mirror(const TMBProgress::Values& values) {
    TMBRef<TMBProgressOperation> self(this);
    update(values_.actionName, values.actionName, actionNameKey);
    update(values_.operationName, values.operationName, operationNameKey);
    update(values_.cancellable, values.cancellable, progressIsCancellableKey);
    update(values_.indeterminate, values.indeterminate, progressIsIndeterminateKey);
    update(values_.minimum, values.minimum, progressMinimumKey);
    update(values_.maximum, values.maximum, progressMaximumKey);
    update(values_.current, values.current, progressCurrentKey);
    // Comes last because it can stop the group and set the stopping text; the updates above would
    // overwrite that with values from the older snapshot.
    takeOverError(values.error);
}

// A new error of the work: a real error is kept and shown; either kind stops the whole group.
void TMBProgressOperation::takeOverError(const TMBErrorRef& error) {
    // The same error stays in the snapshot on later ticks and must stop the group only once.
    if (!error || error == lastTakenError_) return;
    lastTakenError_ = error;
    if (!error->isCancel()) update(values_.error, error, progressErrorKey);
    controller_->operationReportedError(error);
}

void TMBProgressOperation::finish() {
    if (isFinished_) return;
    TMBRef<TMBProgressOperation> self(this);
    isFinished_ = true;
    isRunningInBackground_ = false;
    ticket_.reset();
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    update(values_.cancellable, false, progressIsCancellableKey);
    // Makes the bar end full: with a mirrored maximum of 50 and current 30, current becomes 50.
    update(values_.current, values_.maximum, progressCurrentKey);
    update(values_.actionName, std::string(), actionNameKey);
    // A shown error keeps the operation in its group, so the group's completion waits for
    // dismissError(). With no displays it is removed at once, and the error still reaches the
    // result through the controller.
    if (values_.error && !controller_->progressDisplays().empty()) {
        for (const TMBProgressDisplayRef& display : controller_->progressDisplays()) display->showProgressError(*this);
    } else {
        removeOperation();
    }
}

void TMBProgressOperation::setProgressShouldCancel(bool shouldCancel) {
    requireMainThread("setProgressShouldCancel");
    TMBRef<TMBProgressOperation> self(this);
    progress_->setShouldCancel(shouldCancel);
    update(shouldCancel_, shouldCancel, progressShouldCancelKey);
    if (!shouldCancel) return;
    // Withdrawn work will not run and so cannot mark its own end; marking it here lets the next
    // timer tick finish the operation.
    if (ticket_ && workerQueue_->withdraw(*ticket_)) progress_->markWorkEnded();
    if (!isStarted_) removeOperation();
}

void TMBProgressOperation::dismissError() {
    requireMainThread("dismissError");
    removeOperation();
}

// Started work is only marked as stopped and stays in the group until it returns. An operation
// that has not started is removed at once, and one finished with an error is left for the user to
// dismiss.
void TMBProgressOperation::stopOperation() {
    requireMainThread("stopOperation");
    TMBRef<TMBProgressOperation> self(this);
    if (ticket_ && workerQueue_->withdraw(*ticket_)) progress_->markWorkEnded();
    if (isStarted_ && !isFinished_) {
        std::string stopping = TMBSharedStrings::table().text(TMBSharedMessage::stopping);
        progress_->markStopped(stopping);
        update(values_.cancellable, false, progressIsCancellableKey);
        update(values_.actionName, stopping, actionNameKey);
        update(isCancelled_, true, progressIsCancelledKey);
    } else if (!(isFinished_ && values_.error)) {
        removeOperation();
    }
}

void TMBProgressOperation::removeOperation() {
    requireMainThread("removeOperation");
    if (isRemoved_) return;
    if (isStarted_ && !isFinished_) TMB_FAIL(className(), "removeOperation", "Cannot remove unfinished progress operation");
    TMBRef<TMBProgressOperation> self(this);
    // Set before the displays are told, so a nested removal returns early and notify() stays
    // silent. The controller comes last, as it may complete the group and end those displays.
    isRemoved_ = true;
    for (const TMBProgressDisplayRef& display : controller_->progressDisplays()) display->removeProgressOperation(*this);
    controller_->operationWasRemoved(*this);
}
