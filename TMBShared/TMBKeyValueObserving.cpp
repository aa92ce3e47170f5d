/*
 * Observers are kept as shared records in a multimap keyed by the object's address, guarded by
 * mutex_, while observerCount_ mirrors its size so that the header's will/did methods can return
 * early without locking. A change goes through notify, which copies the matching records under the
 * lock, releases it, and then runs the handlers on the main thread. Handlers may therefore add or
 * remove observers themselves. Because the address is the key, an observer has to be removed
 * before its object dies, or a new object at the same address would match it.
 */
#include "TMBKeyValueObserving.h"

#include <algorithm>

#include "TMBKeyValueDependencies.h"
#include "TMBMainThread.h"

TMBKeyValueObserving& TMBKeyValueObserving::shared() {
    static TMBKeyValueObserving registry;
    return registry;
}

// The key followed by every key it is derived from, each once.
std::vector<std::string> TMBKeyValueObserving::keyWithAffectingKeys(const TMBObject* object, const std::string& key) {
    std::vector<std::string> keys = {key};
    auto dependencies = dynamic_cast<const TMBKeyValueDependencies*>(object);
    if (!dependencies) return keys;
    // The list grows while it is walked, which follows dependencies of dependencies: if c depends
    // on b and b on a, asking for c gives c, b, a. Indexes are used because push_back may move the
    // elements. A cycle ends, since keys already listed are not added again.
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::string& affecting : dependencies->keyPathsForValuesAffectingValueForKey(keys[i]))
            if (std::find(keys.begin(), keys.end(), affecting) == keys.end()) keys.push_back(std::move(affecting));
    return keys;
}

uint64_t TMBKeyValueObserving::addObserver(const TMBObject* object, const std::string& key, Handler handler) {
    // Done before locking, so the object's own dependency method runs without the mutex, which is
    // not recursive.
    std::vector<std::string> keys = keyWithAffectingKeys(object, key);
    std::lock_guard lock(mutex_);
    uint64_t token = nextToken_++;
    observers_.emplace(object, std::make_shared<Observer>(Observer{token, object, key, handler, {}}));
    // Index 0 is the key itself, registered above. The entries for the affecting keys share its
    // token, so one removeObserver call drops them all.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // The wrapper replaces the key that really changed with the derived key the caller asked
        // about.
        Handler asDerived = [handler, key](const TMBObject& changed, const std::string&, Phase phase) { handler(changed, key, phase); };
        observers_.emplace(object, std::make_shared<Observer>(Observer{token, object, keys[i], std::move(asDerived), {}}));
    }
    // Counts entries, not tokens: a key with two affecting keys adds 3.
    observerCount_.store(observers_.size(), std::memory_order_release);
    return token;
}

uint64_t TMBKeyValueObserving::addCollectionObserver(const TMBObject* object, const std::string& key, ChangeHandler handler) {
    std::lock_guard lock(mutex_);
    uint64_t token = nextToken_++;
    // The plain handler stays empty, which is how notify tells the two sorts apart. Dependencies
    // are not followed for collection observers.
    observers_.emplace(object, std::make_shared<Observer>(Observer{token, object, key, {}, std::move(handler)}));
    observerCount_.store(observers_.size(), std::memory_order_release);
    return token;
}

void TMBKeyValueObserving::removeObserver(uint64_t token) {
    std::lock_guard lock(mutex_);
    // The map is ordered by object, not token, and a token can have several entries, so the whole
    // map is walked.
    for (auto it = observers_.begin(); it != observers_.end();) {
        if (it->second->token != token) {
            ++it;
            continue;
        }
        // A notify in progress may hold its own copy of this record; the flag makes it skip an
        // observer that an earlier handler removed.
        it->second->removed = true;
        it = observers_.erase(it);
    }
    observerCount_.store(observers_.size(), std::memory_order_release);
}

bool TMBKeyValueObserving::isObserved(const TMBObject& object, const std::string& key) const {
    return !observersOf(object, key).empty();
}

bool TMBKeyValueObserving::isObservedWithChanges(const TMBObject& object, const std::string& key) const {
    if (observerCount_.load(std::memory_order_acquire) == 0) return false;
    for (const auto& o : observersOf(object, key))
        if (o->changeHandler) return true;
    return false;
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

void TMBKeyValueObserving::notify(const TMBObject& object, const std::string& key, Phase phase, const TMBKeyValueChange* change) {
    std::vector<std::shared_ptr<Observer>> found = observersOf(object, key);
    // A call with a change keeps the collection observers and one without keeps the plain ones, so
    // neither kind hears the other's calls.
    std::erase_if(found, [change](const auto& o) { return change ? !o->changeHandler : !o->handler; });
    if (found.empty()) return;
    // The calling thread waits here, which keeps the captured references valid. It must not hold a
    // lock that a handler needs. An exception from a handler ends the round, so later observers
    // are not called.
    TMBMainThread::runAndWait([&] {
        for (const auto& o : found) {
            if (o->removed) continue;
            if (change) o->changeHandler(object, key, phase, *change);
            else o->handler(object, key, phase);
        }
    });
}
