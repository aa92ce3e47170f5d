#pragma once
// How a property declaration in a class body becomes its description: the options and inverse a
// declaration adds (TMBProperty::transient, ::independent, ::nonOwning, ::notCopied, ::copy,
// ::inverse("name"), ::backLink("name"), combined with |), the type code and value class derived from the C++ type,
// and the numbered describe functions a class collects its own descriptions from.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "TMBTransactionClass.h"
#include "TMBTransactionPropertyDescription.h"
#include "TMBTransactionPropertyTraits.h"

class TMBTransactionObject;

struct TMBPropertyModifiers {
    uint32_t options = 0;
    const char* inverse = "";
    bool backLink = false;
};
constexpr TMBPropertyModifiers operator|(TMBPropertyModifiers a, TMBPropertyModifiers b) {
    return {a.options | b.options, *b.inverse ? b.inverse : a.inverse, a.backLink || b.backLink};
}

namespace TMBProperty {
// Not archived; an archive read back leaves the initial value.
inline constexpr TMBPropertyModifiers transient{TMBPropertyTransient};
// Committed without undo (independent transactions).
inline constexpr TMBPropertyModifiers independent{TMBPropertyIndependent};
// Values are referenced, not owned: commits, cancels and copies do not descend into them.
inline constexpr TMBPropertyModifiers nonOwning{TMBPropertyNonOwning};
// Owned, but a copy of the owner shares them.
inline constexpr TMBPropertyModifiers notCopied{TMBPropertyNotCopied};
// The setter stores a copy of an object value.
inline constexpr TMBPropertyModifiers copy{TMBPropertyCopy};
// The child's back-link property that points at the owner.
constexpr TMBPropertyModifiers inverse(const char* name) { return {0, name}; }
// This to-one property is the back-link of the owner's to-one property `name`, which names it as its
// inverse: it holds the owner without owning it. Of two to-one properties that name each other,
// this declaration tells which one is the back-link (the child's side of a to-many property, or of a
// to-one that it does not name back, is one anyway).
constexpr TMBPropertyModifiers backLink(const char* name) { return {0, name, true}; }
}  // namespace TMBProperty

// The class a value of type T must belong to: the element class of TMBRef<C> or C for a transaction
// object class C, none for plain values.
template <class T>
struct TMBDeclaredValueClass {
    static const TMBTransactionClass* get() {
        if constexpr (std::is_base_of_v<TMBTransactionObject, T>) return &T::transactionClass();
        else return nullptr;
    }
};
template <class T>
struct TMBDeclaredValueClass<TMBRef<T>> : TMBDeclaredValueClass<T> {};

// The description of a declared property: `Type` is the value type of a to-one property or the
// element type of a to-many one (whose kind bit is in `kind`).
template <class Type, uint32_t Kind>
TMBTransactionPropertyDescription TMBDescribeProperty(const char* name, bool readOnly, TMBPropertyModifiers modifiers) {
    const char* typeCode = "@";
    if constexpr (Kind == 0) typeCode = TMBPropertyTraits<Type>::typeCode;
    uint32_t options = Kind | modifiers.options | (readOnly ? TMBPropertyReadOnly : 0u);
    return TMBTransactionPropertyDescription(name, TMBDeclaredValueClass<Type>::get(), modifiers.inverse, options, typeCode,
                                             modifiers.backLink);
}

// Declarations are numbered from the class's first line on; a class declares fewer than this many.
constexpr int TMBPropertyOrdinalLimit = 96;
template <int N>
struct TMBPropertyOrdinal {};

// The descriptions a class declares itself, from its numbered describe functions (numbers that no
// declaration took describe nothing).
template <class Class>
struct TMBOwnDescriptions {
    static TMBTransactionPropertyDescriptions collect() {
        TMBTransactionPropertyDescriptions list;
        collectOrdinals(list, std::make_integer_sequence<int, TMBPropertyOrdinalLimit>{});
        return list;
    }

private:
    template <int... N>
    static void collectOrdinals(TMBTransactionPropertyDescriptions& list, std::integer_sequence<int, N...>) {
        (Class::tmbDescribe(list, TMBPropertyOrdinal<N>{}), ...);
    }
};

// Inside a class body: numbers one declaration and defines its describe function (a template, so
// that it is compiled only where the class is defined, with the value classes complete).
#define TMB_DESCRIBE_PROPERTY_(Type, name, kind, readOnly, ...)                                                      \
    static constexpr int tmbOrdinal_##name = __COUNTER__ - tmbCounterBase;                                           \
    static_assert(tmbOrdinal_##name < TMBPropertyOrdinalLimit, "Too many property declarations in one class");       \
    static void tmbDescribe(auto& list, TMBPropertyOrdinal<tmbOrdinal_##name>) {                                   \
        list.push_back(TMBDescribeProperty<Type, kind>(#name, readOnly, TMBPropertyModifiers{} __VA_OPT__(| __VA_ARGS__))); \
    }
