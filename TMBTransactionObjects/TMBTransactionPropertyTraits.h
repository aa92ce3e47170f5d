/*
 * Selects at compile time, from the C++ type alone, a pair of functions that box a typed value
 * into a TMBValue and unbox it again, plus the type code used in descriptions. To-many elements go
 * through a second set of traits, which forwards plain types to the property traits and wraps
 * everything else in a TMBRef. Both directions must stay in step: a special case added to one box
 * function needs its counterpart in the matching unbox. Nothing here keeps state.
 */
#pragma once
// How the typed accessors convert between a C++ type and the stored value (the value kinds of the
// declared "T" attribute): numbers by width, the four structures (zero / empty range stored as
// absent), plain values and transaction objects. The 32-bit integer kinds keep 0x7FFFFFFF (the
// not-found marker) as the 64-bit maximum.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "TMBObject.h"
#include "TMBPoint.h"
#include "TMBRange.h"
#include "TMBRange64.h"
#include "TMBRect.h"
#include "TMBRef.h"
#include "TMBSize.h"
#include "TMBValue.h"

// Defined with TMBTransactionObject.
template <class T>
T* TMBTransactionCast(const TMBObject* object);

// Equal to the int32_t maximum, so the marker fits both signed and unsigned 32-bit properties with
// the same bits.
constexpr uint32_t TMBNotFound32 = 0x7FFFFFFF;
constexpr int64_t TMBNotFound64 = std::numeric_limits<int64_t>::max();

// The primary template is declared but not defined, so a property of a type without a
// specialisation fails to compile.
template <class T, class Enable = void>
struct TMBPropertyTraits;

template <class T>
struct TMBPropertyNumberTraits {
    // The order of the branches matters: bool is tested first because it is also an unsigned
    // integral type and would otherwise be stored as a number by the last branch.
    static TMBValue box(T v) {
        if constexpr (std::is_same_v<T, bool>) return TMBValue(v);
        else if constexpr (std::is_floating_point_v<T>) return TMBValue(static_cast<double>(v));
        else if constexpr (sizeof(T) == 4) {
            // Widening before the comparison keeps the sign, so an int32_t of -1 does not match. A
            // uint32_t of 2147483647 is stored as 9223372036854775807, which a 64-bit property
            // reads as its own maximum.
            if (static_cast<int64_t>(v) == TMBNotFound32) return TMBValue(static_cast<long long>(TMBNotFound64));
            // Signedness is kept while widening: a uint32_t of 4294967295 is stored as that number
            // and not as -1.
            if constexpr (std::is_signed_v<T>) return TMBValue(static_cast<long long>(v));
            else return TMBValue(static_cast<unsigned long long>(v));
        } else if constexpr (std::is_signed_v<T>) return TMBValue(static_cast<long long>(v));
        else return TMBValue(static_cast<unsigned long long>(v));
    }
    static T unbox(const TMBValue& v) {
        if constexpr (std::is_same_v<T, bool>) return v.boolValue();
        else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(v.doubleValue());
        else if constexpr (sizeof(T) == 4) {
            // The marker must be recognised before narrowing. A plain cast of 9223372036854775807
            // keeps the low 32 bits, all ones, and would give -1 for int32_t or 4294967295 for
            // uint32_t.
            if (v.int64Value() == TMBNotFound64) return static_cast<T>(TMBNotFound32);
            // Other values outside the 32-bit range are cut to their low 32 bits without an error:
            // 4294967296 reads as 0.
            return static_cast<T>(v.int64Value());
        } else if constexpr (std::is_signed_v<T>) return static_cast<T>(v.int64Value());
        else return static_cast<T>(v.uint64Value());
    }
};

#define TMB_NUMBER_TRAITS(Type, code)                                                     \
    template <>                                                                           \
    struct TMBPropertyTraits<Type> : TMBPropertyNumberTraits<Type> {                      \
        static constexpr const char* typeCode = code;                                     \
    };
// The type code does not identify the C++ type on its own: bool and int8_t share "c", yet bool is
// boxed as a boolean and int8_t as a signed integer.
TMB_NUMBER_TRAITS(bool, "c")
TMB_NUMBER_TRAITS(int8_t, "c")
TMB_NUMBER_TRAITS(uint8_t, "C")
TMB_NUMBER_TRAITS(int16_t, "s")
TMB_NUMBER_TRAITS(uint16_t, "S")
TMB_NUMBER_TRAITS(int32_t, "i")
TMB_NUMBER_TRAITS(uint32_t, "I")
TMB_NUMBER_TRAITS(int64_t, "q")
TMB_NUMBER_TRAITS(uint64_t, "Q")
TMB_NUMBER_TRAITS(float, "f")
TMB_NUMBER_TRAITS(double, "d")
#undef TMB_NUMBER_TRAITS

// Structures: the zero value (for ranges {0x7FFFFFFF, 0}) is stored as absent and read back from absent.
template <class S>
struct TMBPropertyStructTraits {
    // A range of {0, 0} differs from this empty value, so it is stored as a real range and keeps
    // its location, while {0x7FFFFFFF, 0} becomes absent. A size of {0, 0} equals S{} and becomes
    // absent.
    static S empty() {
        if constexpr (std::is_same_v<S, TMBRange>) return TMBRange{TMBNotFound32, 0};
        else return S{};
    }
    static TMBValue box(const S& v) { return v == empty() ? TMBValue() : TMBValue(v); }
    // The absent test comes first, so a property that was never set reads as empty() without
    // asking the value for a structure it does not hold.
    static S unbox(const TMBValue& v) {
        if (v.isNone()) return empty();
        if constexpr (std::is_same_v<S, TMBRange>) return v.rangeValue();
        else if constexpr (std::is_same_v<S, TMBSize>) return v.sizeValue();
        else if constexpr (std::is_same_v<S, TMBPoint>) return v.pointValue();
        else return v.rectValue();
    }
};
template <>
struct TMBPropertyTraits<TMBRange> : TMBPropertyStructTraits<TMBRange> {
    static constexpr const char* typeCode = "{_NSRange=II}";
};
template <>
struct TMBPropertyTraits<TMBSize> : TMBPropertyStructTraits<TMBSize> {
    static constexpr const char* typeCode = "{CGSize=ff}";
};
template <>
struct TMBPropertyTraits<TMBPoint> : TMBPropertyStructTraits<TMBPoint> {
    static constexpr const char* typeCode = "{CGPoint=ff}";
};
template <>
struct TMBPropertyTraits<TMBRect> : TMBPropertyStructTraits<TMBRect> {
    static constexpr const char* typeCode = "{CGRect={CGPoint=ff}{CGSize=ff}}";
};

// Object kinds ("@"): any value, strings, byte buffers, 64-bit ranges, index sets, objects.
template <>
struct TMBPropertyTraits<TMBValue> {
    static constexpr const char* typeCode = "@";
    static TMBValue box(const TMBValue& v) { return v; }
    static TMBValue unbox(const TMBValue& v) { return v; }
};
template <>
struct TMBPropertyTraits<std::string> {
    static constexpr const char* typeCode = "@";
    // An empty string is boxed as a string value, not turned into an absent one as the empty
    // structures are.
    static TMBValue box(const std::string& v) { return TMBValue(v); }
    static std::string unbox(const TMBValue& v) { return v.stringValue(); }
};
template <>
struct TMBPropertyTraits<TMBValue::Bytes> {
    static constexpr const char* typeCode = "@";
    static TMBValue box(const TMBValue::Bytes& v) { return TMBValue(v); }
    static TMBValue::Bytes unbox(const TMBValue& v) { return v.dataValue(); }
};
template <>
struct TMBPropertyTraits<std::shared_ptr<const TMBValue::Bytes>> {
    static constexpr const char* typeCode = "@";
    // A null pointer becomes an absent value, whereas a pointer to an empty buffer is still stored
    // as data.
    static TMBValue box(const std::shared_ptr<const TMBValue::Bytes>& v) { return v ? TMBValue(v) : TMBValue(); }
    static std::shared_ptr<const TMBValue::Bytes> unbox(const TMBValue& v) { return v.sharedData(); }
};
template <>
struct TMBPropertyTraits<TMBRange64> {
    static constexpr const char* typeCode = "@";
    // Unlike TMBRange, the 64-bit range has no empty value that maps to absent; whatever it holds
    // is stored.
    static TMBValue box(const TMBRange64& v) { return TMBValue(v); }
    static TMBRange64 unbox(const TMBValue& v) { return v.range64Value(); }
};
template <>
struct TMBPropertyTraits<TMBValue::IndexSet> {
    static constexpr const char* typeCode = "@";
    static TMBValue box(const TMBValue::IndexSet& v) { return TMBValue(v); }
    static TMBValue::IndexSet unbox(const TMBValue& v) { return v.indexSetValue(); }
};
template <class T>
struct TMBPropertyTraits<TMBRef<T>> {
    static constexpr const char* typeCode = "@";
    static TMBValue box(const TMBRef<T>& v) { return TMBValue(v); }
    // Unboxing goes through TMBTransactionCast, which is only declared above, so code that
    // instantiates this needs the definition that comes with TMBTransactionObject.
    static TMBRef<T> unbox(const TMBValue& v) { return TMBRef<T>(TMBTransactionCast<T>(v.objectPointer())); }
};

// Elements of to-many properties: an object class T as TMBRef<T>; numbers and strings as
// themselves, converted as the property traits convert them; TMBValue as it is.
template <class T, class Enable = void>
struct TMBElementTraits {
    using Element = TMBRef<T>;
    // T is the object class itself here, while the property traits are given TMBRef<T>. A type
    // that matches none of the specialisations below is treated as an object class.
    static TMBValue box(const Element& v) { return TMBValue(v); }
    static Element unbox(const TMBValue& v) { return Element(TMBTransactionCast<T>(v.objectPointer())); }
};
template <class T>
struct TMBPlainElementTraits {
    using Element = T;
    // Forwarding keeps elements and single properties consistent, including the not-found marker:
    // an int32_t element of 2147483647 is also stored as the 64-bit maximum.
    static TMBValue box(const T& v) { return TMBPropertyTraits<T>::box(v); }
    static T unbox(const TMBValue& v) { return TMBPropertyTraits<T>::unbox(v); }
};
template <class T>
struct TMBElementTraits<T, std::enable_if_t<std::is_arithmetic_v<T>>> : TMBPlainElementTraits<T> {};
template <>
struct TMBElementTraits<std::string> : TMBPlainElementTraits<std::string> {};
template <>
struct TMBElementTraits<TMBValue> : TMBPlainElementTraits<TMBValue> {};

// Typed elements as the list a storage record keeps.
template <class T>
TMBValue::Array TMBBoxedElements(const std::vector<typename TMBElementTraits<T>::Element>& elements) {
    // Order and duplicates are kept, and an empty vector gives an empty list, not an absent value.
    TMBValue::Array list;
    list.reserve(elements.size());
    for (const auto& element : elements) list.push_back(TMBElementTraits<T>::box(element));
    return list;
}
