#pragma once
// Root of every reference-counted object in tamber: class name, description, equality, hash and an
// intrusive atomic reference count used by TMBRef.
#include <atomic>
#include <cstddef>
#include <string>

class TMBObject {
public:
    TMBObject() = default;
    TMBObject(const TMBObject&) : refCount_(0) {}
    TMBObject& operator=(const TMBObject&) { return *this; }
    virtual ~TMBObject() = default;

    virtual std::string className() const { return "TMBObject"; }
    virtual std::string description() const;
    virtual bool isEqual(const TMBObject& other) const { return this == &other; }
    virtual std::size_t hash() const { return reinterpret_cast<std::size_t>(this); }
    // True for the twins of transaction objects (which cast by their class, not by RTTI).
    virtual bool isTransactionObject() const { return false; }

    // Virtual so that objects living as a unit (the twins of a transaction object and their views)
    // can share one count.
    virtual void retain() const noexcept { refCount_.fetch_add(1, std::memory_order_relaxed); }
    virtual void release() const noexcept {
        if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    virtual long retainCount() const noexcept { return refCount_.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<long> refCount_{0};
};
