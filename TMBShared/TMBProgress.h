#pragma once
// The progress object handed to long work: the work reports values, action and errors through it and
// polls it for cancellation. Background work writes it from a worker thread while a main-thread timer
// reads it, so every value lives behind a lock and is read as one snapshot.
// Also the entry point for starting progress operations (main thread only).
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "TMBError.h"
#include "TMBObject.h"
#include "TMBProgressOwner.h"
#include "TMBValue.h"

class TMBProgressOperation;
class TMBProgressResult;

class TMBProgress : public TMBObject {
public:
    using Work = std::function<void(TMBProgress& progress)>;
    using Completion = std::function<void(const TMBProgressResult& result)>;

    // The values the work reports, as one consistent snapshot.
    struct Values {
        std::string actionName;
        std::string operationName;
        TMBErrorRef error;
        double minimum = 0;
        double maximum = 1.0;
        double current = 0;
        bool cancellable = true;
        bool indeterminate = false;
    };

    // Starting (main thread). The work gets the progress object; the completion, when given, gets the
    // group's result on the main thread once every operation of the group is gone. A context is required.
    // Failures (an owner that already has operations, both a document and a window, no context) give the
    // error TMBSharedMessage::operationNotStarted of the shared string table.
    static bool startBackgroundOperation(Work work, const std::string& name, TMBValue context, TMBErrorRef* error);
    static bool startBackgroundOperation(Work work, const std::string& name, const TMBProgressOwner& owner, TMBValue context,
                                         Completion result, TMBErrorRef* error);
    static bool startForegroundOperation(Work work, const std::string& name, TMBValue context, TMBErrorRef* error);
    static bool startForegroundOperation(Work work, const std::string& name, const TMBProgressOwner& owner, TMBValue context,
                                         Completion result, TMBErrorRef* error);
    static bool hasOperations();
    static bool hasOperationsForWindow(const void* window);
    static bool hasOperationsForDocument(const void* document);
    static void stopOperationsForWindow(const void* window);
    static void stopOperationsForDocument(const void* document);

    // For the work (any thread for background work, the main thread for foreground work).
    void setProgressMinimum(double minimum);
    void setProgressMaximum(double maximum);
    void setProgressCurrent(double current);
    void setProgressIsIndeterminate(bool indeterminate);
    void setProgressIsCancellable(bool cancellable);
    void setActionName(const std::string& actionName);
    void setOperationName(const std::string& operationName);
    void setProgressError(TMBErrorRef error);

    double progressMinimum() const { return values().minimum; }
    double progressMaximum() const { return values().maximum; }
    double progressCurrent() const { return values().current; }
    bool progressIsIndeterminate() const { return values().indeterminate; }
    bool progressIsCancellable() const { return values().cancellable; }
    std::string actionName() const { return values().actionName; }
    std::string operationName() const { return values().operationName; }
    TMBErrorRef progressError() const { return values().error; }
    Values values() const;

    // The user asked to cancel (Cancel button).
    bool progressShouldCancel() const { return shouldCancel_.load(std::memory_order_acquire); }
    // The operation was stopped. Foreground work that asks and is not cancelled first lets the progress
    // display deliver its Cancel input.
    bool progressIsCancelled();
    const TMBValue& context() const { return context_; }
    // The operation this progress belongs to (main thread only).
    TMBProgressOperation* operation() const { return operation_; }

    std::string className() const override { return "TMBProgress"; }

private:
    friend class TMBProgressOperation;
    TMBProgress(TMBProgressOperation* operation, bool inForeground, Values initial, TMBValue context);

    template <class Change>
    void change(Change&& change);
    // Used by the operation.
    void setShouldCancel(bool shouldCancel) { shouldCancel_.store(shouldCancel, std::memory_order_release); }
    void markStopped(const std::string& actionName);
    void markWorkEnded() { workEnded_.store(true, std::memory_order_release); }
    bool workEnded() const { return workEnded_.load(std::memory_order_acquire); }

    TMBProgressOperation* const operation_;
    const bool inForeground_;
    const TMBValue context_;
    mutable std::mutex mutex_;
    Values values_;
    std::atomic<bool> isCancelled_{false};
    std::atomic<bool> shouldCancel_{false};
    std::atomic<bool> workEnded_{false};
};
