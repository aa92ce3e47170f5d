#pragma once
// Named notifications with an object, delivered to their observers on the main thread. A post from
// another thread is forwarded to the main thread and waits until every observer has run.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TMBNotification.h"

class TMBNotificationCenter {
public:
    using Handler = std::function<void(const TMBNotification&)>;

    static TMBNotificationCenter& defaultCenter();

    // Observes notifications of the name (empty = every name) about the object (null = any object).
    // The object is compared by identity and not retained. Answers a token for removeObserver.
    uint64_t addObserver(const std::string& name, const TMBObject* object, Handler handler);
    void removeObserver(uint64_t token);

    void post(const std::string& name, const TMBRef<TMBObject>& object);
    void post(const TMBNotification& notification);

private:
    struct Observer {
        uint64_t token;
        std::string name;
        const TMBObject* object;
        Handler handler;
        bool removed = false;
    };
    void deliver(const TMBNotification& notification);

    std::mutex mutex_;
    uint64_t nextToken_ = 1;
    std::vector<std::shared_ptr<Observer>> observers_;
};
