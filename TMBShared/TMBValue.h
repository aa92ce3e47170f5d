/*
 * Wraps a variant behind implicit constructors, typed readers and copy-on-write accessors. The
 * index of the active alternative doubles as the type tag, so the two cannot fall out of step.
 * Small kinds sit in the variant by value, while bytes and collections sit behind shared pointers,
 * so copying a large collection costs one pointer until a copy is changed. Set and Dictionary use
 * the class itself as key, which ties operator== and hash() together: a change to one usually
 * needs a change to the other.
 */
#pragma once
// The one dynamic value of tamber: what storage records, archives, dictionaries and error entries
// hold. Numbers of different widths with equal values are equal (and hash alike), so they serve as
// dictionary keys whatever width wrote them. Collections are shared and copied on write.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "TMBObject.h"
#include "TMBPoint.h"
#include "TMBRange.h"
#include "TMBRange64.h"
#include "TMBRect.h"
#include "TMBRef.h"
#include "TMBSize.h"

class TMBValue;
// Comes ahead of the class because the Set and Dictionary aliases inside it name this type.
struct TMBValueHash {
    std::size_t operator()(const TMBValue& v) const;
};

class TMBValue {
public:
    // The order must match the alternatives of storage_ one for one, since type() casts the
    // variant's index to this enum. A new kind goes at the same position in both.
    enum class Type { None, Number, String, Data, Point, Size, Rect, Range, Range64, Date, IndexSet, Array, Set, Dictionary, Object };

    // kind tells which field counts: s for Bool and Signed, u for Unsigned, f for Floating. A
    // defaulted comparison would look at all fields and separate Signed 1 from Unsigned 1, hence
    // the operator of its own.
    struct Number {
        enum class Kind { Bool, Signed, Unsigned, Floating } kind = Kind::Signed;
        int64_t s = 0;
        uint64_t u = 0;
        double f = 0;
        bool operator==(const Number& other) const;
    };
    // A type of its own, so a date does not equal a plain number with the same seconds: operator==
    // compares types first.
    struct Date {
        double secondsSince1970 = 0;
        bool operator==(const Date&) const = default;
    };
    using Bytes = std::vector<uint8_t>;
    using IndexSet = std::set<uint64_t>;
    using Array = std::vector<TMBValue>;
    using Set = std::unordered_set<TMBValue, TMBValueHash>;
    using Dictionary = std::unordered_map<TMBValue, TMBValue, TMBValueHash>;

    TMBValue() = default;
    // An exact match for nullptr, giving None. Otherwise the const char* constructor would take it
    // and build a string from a null pointer.
    TMBValue(std::nullptr_t) {}
    TMBValue(bool v);
    // The narrower widths need their own overloads: an int converts equally well to bool, long
    // long or double, and the call would be ambiguous.
    TMBValue(int v) : TMBValue(static_cast<long long>(v)) {}
    TMBValue(long v) : TMBValue(static_cast<long long>(v)) {}
    TMBValue(long long v);
    TMBValue(unsigned v) : TMBValue(static_cast<unsigned long long>(v)) {}
    TMBValue(unsigned long v) : TMBValue(static_cast<unsigned long long>(v)) {}
    TMBValue(unsigned long long v);
    TMBValue(double v);
    TMBValue(float v) : TMBValue(static_cast<double>(v)) {}
    // Keeps string literals from the bool constructor, which a pointer would prefer over the
    // conversion to std::string. The pointer must not be null.
    TMBValue(const char* v) : storage_(std::string(v)) {}
    TMBValue(std::string v) : storage_(std::move(v)) {}
    TMBValue(std::string_view v) : storage_(std::string(v)) {}
    // Held as const and shared by copies. There is no mutable accessor for bytes, so changing them
    // means building a new value.
    TMBValue(Bytes v) : storage_(std::make_shared<const Bytes>(std::move(v))) {}
    TMBValue(std::shared_ptr<const Bytes> v) : storage_(std::move(v)) {}
    TMBValue(TMBPoint v) : storage_(v) {}
    TMBValue(TMBSize v) : storage_(v) {}
    TMBValue(TMBRect v) : storage_(v) {}
    TMBValue(TMBRange v) : storage_(v) {}
    TMBValue(TMBRange64 v) : storage_(v) {}
    TMBValue(Date v) : storage_(v) {}
    TMBValue(IndexSet v) : storage_(std::make_shared<IndexSet>(std::move(v))) {}
    TMBValue(Array v) : storage_(std::make_shared<Array>(std::move(v))) {}
    TMBValue(Set v) : storage_(std::make_shared<Set>(std::move(v))) {}
    TMBValue(Dictionary v) : storage_(std::make_shared<Dictionary>(std::move(v))) {}
    // A null reference leaves the value None instead of an empty Object; operator==, hash() and
    // description() dereference the object without a test and depend on this.
    template <class T>
    TMBValue(const TMBRef<T>& object) {
        if (object) storage_ = TMBRef<TMBObject>(object.get());
    }
    // Limited to TMBObject and classes derived from it, so unrelated pointers are not taken for
    // objects.
    template <class T, class = std::enable_if_t<std::is_base_of_v<TMBObject, T>>>
    TMBValue(T* object) : TMBValue(TMBRef<T>(object)) {}

    Type type() const { return static_cast<Type>(storage_.index()); }
    bool isNone() const { return type() == Type::None; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isObject() const { return type() == Type::Object; }
    // Tells presence, not truth: a value holding 0 or false converts to true here. Use boolValue()
    // for the content.
    explicit operator bool() const { return !isNone(); }

    // Readers answer a neutral value (0, "", empty) when the value has another type.
    const Number* number() const { return std::get_if<Number>(&storage_); }
    int64_t int64Value() const;
    uint64_t uint64Value() const;
    double doubleValue() const;
    // The second test catches fractions: 0.5 truncates to 0 as an integer but is not 0 as a
    // double. Values that are not numbers read as false, the string "1" included.
    bool boolValue() const { return int64Value() != 0 || doubleValue() != 0; }
    const std::string& stringValue() const;
    const Bytes& dataValue() const;
    std::shared_ptr<const Bytes> sharedData() const;
    TMBPoint pointValue() const { return getOr<TMBPoint>(); }
    TMBSize sizeValue() const { return getOr<TMBSize>(); }
    TMBRect rectValue() const { return getOr<TMBRect>(); }
    TMBRange rangeValue() const { return getOr<TMBRange>(); }
    TMBRange64 range64Value() const { return getOr<TMBRange64>(); }
    Date dateValue() const { return getOr<Date>(); }
    const IndexSet& indexSetValue() const;
    const Array& arrayValue() const;
    const Set& setValue() const;
    const Dictionary& dictionaryValue() const;
    TMBRef<TMBObject> objectValue() const;
    // The object without taking a reference to it (null for other types): for hot loops.
    TMBObject* objectPointer() const noexcept {
        const auto* p = std::get_if<TMBRef<TMBObject>>(&storage_);
        return p ? p->get() : nullptr;
    }
    template <class T>
    TMBRef<T> object() const { return TMBCast<T>(objectValue()); }

    // Mutable access to a collection (copy on write; a value of another type becomes an empty one).
    Array& mutableArray() { return mutableCollection<Array>(); }
    Set& mutableSet() { return mutableCollection<Set>(); }
    Dictionary& mutableDictionary() { return mutableCollection<Dictionary>(); }
    IndexSet& mutableIndexSet() { return mutableCollection<IndexSet>(); }

    // Dictionary conveniences: absent keys give a None value.
    const TMBValue& operator[](const TMBValue& key) const;
    void set(const TMBValue& key, TMBValue value);
    std::size_t count() const;

    bool operator==(const TMBValue& other) const;
    std::size_t hash() const;
    std::string description() const;

private:
    template <class T>
    T getOr() const {
        const T* p = std::get_if<T>(&storage_);
        return p ? *p : T{};
    }
    // A value of another type is replaced by an empty C, a shared collection is cloned first, and
    // a sole owner is changed in place. The clone is one level deep: nested collections stay
    // shared until they are written themselves. Do not keep the reference across a copy of this
    // value, because the copy shares the collection and later writes through the reference would
    // show in both.
    template <class C>
    C& mutableCollection() {
        auto* p = std::get_if<std::shared_ptr<C>>(&storage_);
        if (!p) {
            storage_ = std::make_shared<C>();
            p = std::get_if<std::shared_ptr<C>>(&storage_);
        } else if (p->use_count() > 1) {
            *p = std::make_shared<C>(**p);
        }
        return **p;
    }

    // Collections sit behind pointers because they contain TMBValue, which is still incomplete
    // here and cannot hold itself by value.
    std::variant<std::monostate, Number, std::string, std::shared_ptr<const Bytes>, TMBPoint, TMBSize, TMBRect, TMBRange,
                 TMBRange64, Date, std::shared_ptr<IndexSet>, std::shared_ptr<Array>, std::shared_ptr<Set>,
                 std::shared_ptr<Dictionary>, TMBRef<TMBObject>>
        storage_;
};
