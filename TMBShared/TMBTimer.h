#pragma once
// A one-shot or repeating timer fired on the main thread by the installed executor.
#include <atomic>
#include <chrono>
#include <functional>

#include "TMBObject.h"
#include "TMBRef.h"

class TMBTimer : public TMBObject {
public:
    using Clock = std::chrono::steady_clock;

    TMBTimer(double interval, bool repeats, std::function<void(TMBTimer&)> action)
        : interval_(interval), repeats_(repeats), action_(std::move(action)) {}

    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    bool isValid() const { return valid_.load(); }
    void invalidate() { valid_.store(false); }
    // Runs the action (main thread only); a one-shot timer is invalid afterwards.
    void fire();

    std::string className() const override { return "TMBTimer"; }

private:
    double interval_;
    bool repeats_;
    std::function<void(TMBTimer&)> action_;
    std::atomic<bool> valid_{true};
};

using TMBTimerRef = TMBRef<TMBTimer>;
