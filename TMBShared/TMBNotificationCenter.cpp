/*
 * Keeps observers in a vector guarded by mutex_ and delivers each notification on the main thread.
 * Both post overloads end in deliver, which first collects the matching observers under the lock
 * and then calls them without it, in the order they were added.
 */
#include "TMBNotificationCenter.h"

#include <algorithm>

#include "TMBMainThread.h"

// Never destroyed: objects that outlive main (held by static run loops and timers) still remove their
// observers when they go.
TMBNotificationCenter& TMBNotificationCenter::defaultCenter() {
    static TMBNotificationCenter* center = new TMBNotificationCenter;
    return *center;
}

uint64_t TMBNotificationCenter::addObserver(const std::string& name, const TMBObject* object, Handler handler) {
    std::lock_guard lock(mutex_);
    auto observer = std::make_shared<Observer>(Observer{nextToken_++, name, object, std::move(handler)});
    observers_.push_back(observer);
    return observer->token;
}

void TMBNotificationCenter::removeObserver(uint64_t token) {
    std::lock_guard lock(mutex_);
    // An unknown or already removed token is ignored.
    auto it = std::find_if(observers_.begin(), observers_.end(), [&](const auto& o) { return o->token == token; });
    if (it == observers_.end()) return;
    (*it)->removed = true;
    observers_.erase(it);
}

void TMBNotificationCenter::post(const std::string& name, const TMBRef<TMBObject>& object) {
    // The notification holds its own reference, so the object stays alive until all handlers have
    // run.
    post(TMBNotification{name, object});
}

void TMBNotificationCenter::post(const TMBNotification& notification) {
    TMBMainThread::runAndWait([&] { deliver(notification); });
}

void TMBNotificationCenter::deliver(const TMBNotification& notification) {
    std::vector<std::shared_ptr<Observer>> matching;
    {
        // The lock covers only this block. The mutex is not recursive, so a handler that adds or
        // removes observers or posts again would deadlock if it were still held.
        std::lock_guard lock(mutex_);
        for (const auto& o : observers_)
            if ((o->name.empty() || o->name == notification.name) &&
                (!o->object || o->object == notification.object.get()))
                matching.push_back(o);
    }
    // Observers added by a handler wait for the next notification; those removed by an earlier
    // handler are skipped.
    for (const auto& o : matching)
        if (!o->removed) o->handler(notification);
}
