#pragma once
// The main thread's executor on the Qt event loop: posted tasks and timers run as Qt events of the
// thread that installed it, so model notifications reach the windows between user events.
#include <QObject>

#include "TMBExecutor.h"

class TMBQtExecutor : public QObject, public TMBExecutor {
    Q_OBJECT
public:
    // Makes the calling thread (the one running QApplication) the main thread with this executor.
    static TMBQtExecutor& installOnCurrentThread();

    void post(std::function<void()> task) override;
    void schedule(const TMBTimerRef& timer) override;

private:
    void startTimer(const TMBTimerRef& timer);
};
