#pragma once
// Intrusive smart pointer to a TMBObject: the counterpart of retain/release.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

template <class T>
class TMBRef {
public:
    TMBRef() noexcept = default;
    TMBRef(std::nullptr_t) noexcept {}
    TMBRef(T* p) noexcept : p_(p) { if (p_) p_->retain(); }
    TMBRef(const TMBRef& o) noexcept : p_(o.p_) { if (p_) p_->retain(); }
    TMBRef(TMBRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    TMBRef(const TMBRef<U>& o) noexcept : p_(o.get()) { if (p_) p_->retain(); }
    ~TMBRef() { if (p_) p_->release(); }

    TMBRef& operator=(TMBRef o) noexcept { std::swap(p_, o.p_); return *this; }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept { TMBRef().swap(*this); }
    void swap(TMBRef& o) noexcept { std::swap(p_, o.p_); }

    friend bool operator==(const TMBRef& a, const TMBRef& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const TMBRef& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Creates a new object and returns the first reference to it.
template <class T, class... Args>
TMBRef<T> TMBMake(Args&&... args) {
    return TMBRef<T>(new T(std::forward<Args>(args)...));
}

// Downcast of a reference; empty when the object is not a T.
template <class T, class U>
TMBRef<T> TMBCast(const TMBRef<U>& ref) noexcept {
    return TMBRef<T>(dynamic_cast<T*>(ref.get()));
}

template <class T>
struct std::hash<TMBRef<T>> {
    std::size_t operator()(const TMBRef<T>& r) const noexcept { return std::hash<T*>()(r.get()); }
};
