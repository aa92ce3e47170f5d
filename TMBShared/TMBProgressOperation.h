#pragma once
// One unit of long work on the main thread's side: runs the work in the background (on the worker queue,
// mirrored by a 0.1-second timer) or in the foreground, keeps main-thread copies of the progress values
// for the displays, and finishes, shows its error or goes away. Main thread only.
#include <optional>
#include <string>

#include "TMBError.h"
#include "TMBObject.h"
#include "TMBProgress.h"
#include "TMBProgressController.h"
#include "TMBRef.h"
#include "TMBTimer.h"
#include "TMBWorkerQueue.h"

class TMBProgressOperation : public TMBObject {
public:
    static constexpr double mirrorInterval = 0.1;

    // Names of the change notifications sent to the displays.
    static constexpr const char* actionNameKey = "actionName";
    static constexpr const char* operationNameKey = "operationName";
    static constexpr const char* progressMinimumKey = "progressMinimum";
    static constexpr const char* progressMaximumKey = "progressMaximum";
    static constexpr const char* progressCurrentKey = "progressCurrent";
    static constexpr const char* progressIsIndeterminateKey = "progressIsIndeterminate";
    static constexpr const char* progressIsCancellableKey = "progressIsCancellable";
    static constexpr const char* progressErrorKey = "progressError";
    static constexpr const char* progressIsCancelledKey = "progressIsCancelled";
    static constexpr const char* progressShouldCancelKey = "progressShouldCancel";

    ~TMBProgressOperation() override;

    const std::string& actionName() const { return values_.actionName; }
    const std::string& operationName() const { return values_.operationName; }
    double progressMinimum() const { return values_.minimum; }
    double progressMaximum() const { return values_.maximum; }
    double progressCurrent() const { return values_.current; }
    bool progressIsIndeterminate() const { return values_.indeterminate; }
    bool progressIsCancellable() const { return values_.cancellable; }
    // The error the operation keeps and shows (never the user-cancelled error).
    const TMBErrorRef& progressError() const { return values_.error; }
    bool progressIsCancelled() const { return isCancelled_; }
    bool progressShouldCancel() const { return shouldCancel_; }

    bool isStarted() const { return isStarted_; }
    bool isFinished() const { return isFinished_; }
    bool isRunningInBackground() const { return isRunningInBackground_; }
    const TMBValue& context() const { return progress_->context(); }
    TMBProgressController* controller() const { return controller_.get(); }
    TMBProgress& progress() const { return *progress_; }

    // The Cancel button: passes the request to the work; a job still waiting for a worker never runs, an
    // operation that never started goes away at once.
    void setProgressShouldCancel(bool shouldCancel);
    // The error view was dismissed.
    void dismissError();
    // Stops the operation: a waiting job never runs; running work is marked cancelled
    // (TMBSharedMessage::stopping); a shown error stays; anything else goes away.
    void stopOperation();
    // Takes the operation off its displays and its controller; it must not be running.
    void removeOperation();

    std::string className() const override { return "TMBProgressOperation"; }

private:
    friend class TMBProgress;
    friend class TMBProgressController;
    TMBProgressOperation(TMBProgressController* controller, TMBProgress::Work work, const std::string& name,
                         TMBValue context, bool inBackground);

    void start(TMBWorkerQueue& workerQueue);
    void startInBackground(TMBWorkerQueue& workerQueue);
    void runInForeground();
    void timeOperation();
    void progressDidChange();
    void processCancelInput();
    void mirror(const TMBProgress::Values& values);
    void takeOverError(const TMBErrorRef& error);
    void finish();

    template <class T>
    void update(T& field, const T& value, const char* key);
    void notify(const char* key);

    TMBRef<TMBProgressController> controller_;
    TMBProgress::Work work_;
    bool inBackground_;
    TMBRef<TMBProgress> progress_;
    TMBProgress::Values values_;
    TMBErrorRef lastTakenError_;
    bool isCancelled_ = false;
    bool shouldCancel_ = false;
    bool isStarted_ = false;
    bool isFinished_ = false;
    bool isRunningInBackground_ = false;
    bool isRemoved_ = false;
    TMBTimerRef timer_;
    TMBWorkerQueue* workerQueue_ = nullptr;
    std::optional<TMBWorkerQueue::Ticket> ticket_;
};
