#include "TMBKeyValueObserving.h"

#include "TMBMainThread.h"

TMBKeyValueObserving& TMBKeyValueObserving::shared() {
    static TMBKeyValueObserving registry;
    return registry;
}

uint64_t TMBKeyValueObserving::addObserver(const TMBObject* object, const std::string& key, Handler handler) {
    std::lock_guard lock(mutex_);
    auto observer = std::make_shared<Observer>(Observer{nextToken_++, object, key, std::move(handler)});
    observers_.emplace(object, observer);
    return observer->token;
}

void TMBKeyValueObserving::removeObserver(uint64_t token) {
    std::lock_guard lock(mutex_);
    for (auto it = observers_.begin(); it != observers_.end(); ++it)
        if (it->second->token == token) {
            it->second->removed = true;
            observers_.erase(it);
            return;
        }
}

bool TMBKeyValueObserving::isObserved(const TMBObject& object, const std::string& key) const {
    return !observersOf(object, key).empty();
}

std::vector<std::shared_ptr<TMBKeyValueObserving::Observer>> TMBKeyValueObserving::observersOf(const TMBObject& object,
                                                                                                const std::string& key) const {
    std::vector<std::shared_ptr<Observer>> found;
    std::lock_guard lock(mutex_);
    if (observers_.empty()) return found;
    auto [first, last] = observers_.equal_range(&object);
    for (auto it = first; it != last; ++it)
        if (it->second->key == key) found.push_back(it->second);
    return found;
}

void TMBKeyValueObserving::notify(const TMBObject& object, const std::string& key, Phase phase) {
    std::vector<std::shared_ptr<Observer>> found = observersOf(object, key);
    if (found.empty()) return;
    TMBMainThread::runAndWait([&] {
        for (const auto& o : found)
            if (!o->removed) o->handler(object, key, phase);
    });
}
