/*
 * Turns posted tasks and timers into queued events of the thread that owns the executor.
 */
#include "TMBQtExecutor.h"

#include <QTimer>
#include <cmath>

#include "TMBMainThread.h"

TMBQtExecutor& TMBQtExecutor::installOnCurrentThread() {
    static TMBQtExecutor executor;
    TMBMainThread::install(&executor);
    return executor;
}

void TMBQtExecutor::post(std::function<void()> task) {
    QMetaObject::invokeMethod(this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void TMBQtExecutor::schedule(const TMBTimerRef& timer) {
    // Queued so that the QTimer is created on the executor's own thread, as its parent requires.
    QMetaObject::invokeMethod(this, [this, timer] { startTimer(timer); }, Qt::QueuedConnection);
}

// The Qt timer ends (and lets the timer and what its action holds go) once the timer is invalid.
void TMBQtExecutor::startTimer(const TMBTimerRef& timer) {
    if (!timer->isValid()) return;
    auto* qtTimer = new QTimer(this);
    // Seconds become whole milliseconds: 0.25 gives 250, and a negative interval gives 0.
    qtTimer->setInterval(static_cast<int>(std::lround(std::max(0.0, timer->interval()) * 1000)));
    qtTimer->setSingleShot(!timer->repeats());
    connect(qtTimer, &QTimer::timeout, qtTimer, [qtTimer, timer] {
        if (timer->isValid()) timer->fire();
        // Checked again because the action may have invalidated the timer while it fired.
        if (timer->isValid() && timer->repeats()) return;
        qtTimer->stop();
        // Deletion is deferred because this lambda, owned by the timer's connection, is still
        // running.
        qtTimer->deleteLater();
    });
    qtTimer->start();
}
