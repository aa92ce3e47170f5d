#pragma once
// Registry of key-value observers: will-change and did-change of a key on an object reach the
// observers of that (object, key) pair on the main thread. Changes on other threads are forwarded
// to the main thread only when somebody observes the pair, so unobserved changes cost one lookup,
// and while nothing at all is observed one read of the observer count.
// Observers of a key that an object derives from other keys (TMBKeyValueDependencies) are also
// told, under the derived key, of the changes of those keys. Collection observers of a key hear,
// besides, what changed in the collection: its kind and indexes (TMBKeyValueChange).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TMBObject.h"
#include "TMBValue.h"

// One change of a collection: insertion and removal indexes are positions in the collection after
// and before the change; a setting replaces the collection as a whole (no indexes).
struct TMBKeyValueChange {
    enum class Kind { Setting, Insertion, Removal, Replacement };
    Kind kind = Kind::Setting;
    TMBValue::IndexSet indexes;
    bool operator==(const TMBKeyValueChange&) const = default;
};

class TMBKeyValueObserving {
public:
    enum class Phase { WillChange, DidChange };
    using Handler = std::function<void(const TMBObject& object, const std::string& key, Phase phase)>;
    using ChangeHandler = std::function<void(const TMBObject& object, const std::string& key, Phase phase, const TMBKeyValueChange& change)>;

    static TMBKeyValueObserving& shared();

    // Observes changes of the key on the object (identity; not retained), and of the keys the object
    // declares the key to depend on, directly or through other derived keys. Answers a token.
    uint64_t addObserver(const TMBObject* object, const std::string& key, Handler handler);
    // Observes the changes of a collection key on the object, with their kinds and indexes.
    uint64_t addCollectionObserver(const TMBObject* object, const std::string& key, ChangeHandler handler);
    void removeObserver(uint64_t token);

    void willChangeValueForKey(const TMBObject& object, const std::string& key) {
        if (observerCount_.load(std::memory_order_acquire) != 0) notify(object, key, Phase::WillChange);
    }
    void didChangeValueForKey(const TMBObject& object, const std::string& key) {
        if (observerCount_.load(std::memory_order_acquire) != 0) notify(object, key, Phase::DidChange);
    }
    void willChangeCollection(const TMBObject& object, const std::string& key, const TMBKeyValueChange& change) {
        if (observerCount_.load(std::memory_order_acquire) != 0) notify(object, key, Phase::WillChange, &change);
    }
    void didChangeCollection(const TMBObject& object, const std::string& key, const TMBKeyValueChange& change) {
        if (observerCount_.load(std::memory_order_acquire) != 0) notify(object, key, Phase::DidChange, &change);
    }
    bool isObserved(const TMBObject& object, const std::string& key) const;
    // Whether a collection observer observes the key on the object.
    bool isObservedWithChanges(const TMBObject& object, const std::string& key) const;

private:
    struct Observer {
        uint64_t token;
        const TMBObject* object;
        std::string key;
        Handler handler;           // for plain observers
        ChangeHandler changeHandler;  // for collection observers
        bool removed = false;
    };
    // Plain observers hear changes without detail (change null), collection observers those with one.
    void notify(const TMBObject& object, const std::string& key, Phase phase, const TMBKeyValueChange* change = nullptr);
    std::vector<std::shared_ptr<Observer>> observersOf(const TMBObject& object, const std::string& key) const;
    static std::vector<std::string> keyWithAffectingKeys(const TMBObject* object, const std::string& key);

    mutable std::mutex mutex_;
    uint64_t nextToken_ = 1;
    std::unordered_multimap<const TMBObject*, std::shared_ptr<Observer>> observers_;
    std::atomic<std::size_t> observerCount_{0};  // entries of observers_
};
