/*
 * Generates a property's description, its slot and its typed accessors from one macro line in the
 * class body. An accessor asks the static slot for the record in its own object, then boxes or
 * unboxes through TMBPropertyTraits or TMBElementTraits. Getters pass isMutable() along so that
 * the record answers for the twin that was asked, while setters reach the record through
 * mutableProperty and its writability check. A slot holds just a name and an index, no object
 * data, so one slot serves many objects.
 */
#pragma once
// Property declarations: one line in the class body declares a property, its description (derived
// from the C++ type and the modifiers, see TMBTransactionPropertyDeclaration.h) and its typed
// accessors, which find their storage record's index once and then reach it by index:
//   TMB_PROPERTY(uint32_t, count, Count)                  count(), setCount()
//   TMB_PROPERTY_READONLY(uint32_t, pid, Pid)             pid(); setPrimitivePid() for the class
//   TMB_OBJECT_PROPERTY(TMDTitle, title, Title, TMBProperty::inverse("owner"))
//                                                         TMBRef<TMDTitle> title(), setTitle()
//   TMB_OBJECT_PROPERTY_READONLY(TMDContent, content, Content)   a back-link
//   TMB_ARRAY_PROPERTY(TMDItem, items, Items)             items() typed range, countOfItems(), objectInItemsAtIndex(),
//                                                         mutableItems(), setItems(vector) and the six mutators
//   TMB_SET_PROPERTY(TMBValue, tags, Tags, TMBProperty::transient)   tags(), countOfTags(), addTagsObject(), ...
//   TMB_DICTIONARY_PROPERTY(TMDButton, buttons, Buttons)  buttons(), objectInButtonsForKey(), mutableButtons(), setButtons()
// Lists and sets read as typed ranges of their element type (TMBRef<C> for a class C, numbers and
// strings as themselves, TMBValue for any plain values) and are set from vectors of it.
#include <atomic>
#include <cstddef>

#include <vector>

#include "TMBTransactionArrayProperty.h"
#include "TMBTransactionArrayRange.h"
#include "TMBTransactionDictionaryMutator.h"
#include "TMBTransactionDictionaryProperty.h"
#include "TMBTransactionDictionaryProxy.h"
#include "TMBTransactionMutableArrayView.h"
#include "TMBTransactionMutableSetView.h"
#include "TMBTransactionObjectProperty.h"
#include "TMBTransactionPropertyDeclaration.h"
#include "TMBTransactionPropertyTraits.h"
#include "TMBTransactionSetProperty.h"
#include "TMBTransactionSetRange.h"

class TMBTransactionObject;

// Maps one property name to its position among an object's records and remembers it after the
// first lookup. Use a slot only with objects of the declaring class or its subclasses: the cached
// index is not checked against the object's class, so in an unrelated class it would select some
// other record.
class TMBTransactionPropertySlot {
public:
    // Keeps the pointer and not a copy, so the string must outlive the slot; TMB_PROPERTY_SLOT_
    // passes a string literal.
    explicit TMBTransactionPropertySlot(const char* name) : name_(name) {}

    // The record for reading through either twin.
    TMBTransactionProperty& property(const TMBTransactionObject& object) const;
    // The record for writing: the object must be the mutable twin and a transaction must have begun.
    TMBTransactionProperty& mutableProperty(const TMBTransactionObject& object) const;

    // The downcast has no check at run time, so Record must fit the kind of property that was
    // declared. The macros below keep the two in step, for example TMBPropertySet in the
    // description with TMBTransactionSetProperty here.
    template <class Record>
    Record& record(const TMBTransactionObject& object) const { return static_cast<Record&>(property(object)); }
    // The same unchecked downcast, made after mutableProperty has run the writability check. The
    // single-element and index-based mutators below all come this way, so none of them needs a
    // check of its own.
    template <class Record>
    Record& mutableRecord(const TMBTransactionObject& object) const { return static_cast<Record&>(mutableProperty(object)); }

    // The mutating view of a to-many property (through the mutable twin only).
    TMBRef<TMBObject> mutatorValue(const TMBTransactionObject& object) const;
    // Setter: stores a copy of an object value when the property is declared with TMBProperty::copy.
    void setValue(const TMBTransactionObject& object, const TMBValue& value) const;

private:
    // The index is the same in the declaring class and all its subclasses (inherited descriptions come first).
    int resolve(const TMBTransactionObject& object) const;
    // Zero is a valid index, so only a negative value means that the name has not been looked up
    // yet. Once it is resolved, a call costs one atomic load and no search by name.
    int index(const TMBTransactionObject& object) const {
        int i = index_.load(std::memory_order_relaxed);
        return i >= 0 ? i : resolve(object);
    }
    const char* name_;
    // Starts unresolved. It is mutable because const lookups fill it in, and atomic because a slot
    // is a function-local static that several threads may use at once.
    mutable std::atomic<int> index_{-1};
};

// The function-local static is built on the first call, which the language makes thread-safe, and
// needs no definition outside the class. For count this yields countPropertySlot() with the name
// "count"; the name must match the one in the property's description, since resolve searches by
// it.
#define TMB_PROPERTY_SLOT_(name)                                                                                   \
    static const TMBTransactionPropertySlot& name##PropertySlot() {                                              \
        static const TMBTransactionPropertySlot slot(#name);                                                     \
        return slot;                                                                                              \
    }

// Shared by writable and read-only properties. setPrimitive stores the boxed value straight into
// the record, so it still needs a writable object but does not apply TMBProperty::copy, which is
// handled in the slot's setValue. A class that wants a copy stored from its own code must use the
// setter or make the copy itself.
#define TMB_PROPERTY_GETTER_(Type, name, Name)                                                                     \
    TMB_PROPERTY_SLOT_(name)                                                                                      \
    Type name() const {                                                                                           \
        return TMBPropertyTraits<Type>::unbox(name##PropertySlot().property(*this).valueForMutability(isMutable())); \
    }                                                                                                             \
    void setPrimitive##Name(const Type& value) {                                                                  \
        name##PropertySlot().mutableProperty(*this).setMutableValue(TMBPropertyTraits<Type>::box(value));          \
    }

// The setter differs from setPrimitive by going through the slot's setValue, where the copy option
// takes effect. __VA_OPT__ adds the comma only when there are modifiers, so TMB_PROPERTY(uint32_t,
// count, Count) hands exactly four arguments to TMB_DESCRIBE_PROPERTY_. A Type with a comma
// outside parentheses, such as std::pair<int, int>, would be split into two macro arguments and
// needs an alias.
#define TMB_PROPERTY(Type, name, Name, ...)                                                                        \
    TMB_DESCRIBE_PROPERTY_(Type, name, 0u, false __VA_OPT__(, __VA_ARGS__))                                       \
    TMB_PROPERTY_GETTER_(Type, name, Name)                                                                        \
    void set##Name(const Type& value) { name##PropertySlot().setValue(*this, TMBPropertyTraits<Type>::box(value)); }

// Passes true as the read-only flag of the description and generates no plain setter. setPrimitive
// remains, and is the one generated accessor that writes.
#define TMB_PROPERTY_READONLY(Type, name, Name, ...)                                                               \
    TMB_DESCRIBE_PROPERTY_(Type, name, 0u, true __VA_OPT__(, __VA_ARGS__))                                        \
    TMB_PROPERTY_GETTER_(Type, name, Name)
// An object property is an ordinary property whose Type is TMBRef<Class>, so the getter returns a
// reference, the setter takes one, and TMBProperty::copy works through the same setValue path.
#define TMB_OBJECT_PROPERTY(Class, name, Name, ...) TMB_PROPERTY(TMBRef<Class>, name, Name __VA_OPT__(, __VA_ARGS__))
#define TMB_OBJECT_PROPERTY_READONLY(Class, name, Name, ...) \
    TMB_PROPERTY_READONLY(TMBRef<Class>, name, Name __VA_OPT__(, __VA_ARGS__))

// The public macro and TMB_ARRAY_PROPERTY differ in the flag they pass to the shared macro below,
// so a change to the reading accessors there reaches both.
#define TMB_ARRAY_PROPERTY_READONLY(Type, name, Name, ...) \
    TMB_ARRAY_PROPERTY_READONLY_(Type, name, Name, true __VA_OPT__(, __VA_ARGS__))
// The trailing underscore marks the shared body, which takes the read-only flag as an argument.
// The range is built from the record's value, while the count and the single element come from the
// array record itself, each for the twin that was asked. The mutable view is reached from a const
// method, but mutatorValue refuses an immutable object. setPrimitive replaces the whole list and
// exists for read-only arrays too, as the class's own way to fill them.
#define TMB_ARRAY_PROPERTY_READONLY_(Type, name, Name, readOnly, ...) \
    TMB_DESCRIBE_PROPERTY_(Type, name, TMBPropertyArray, readOnly __VA_OPT__(, __VA_ARGS__)) \
    TMB_PROPERTY_SLOT_(name) \
    TMBTransactionArrayRange<Type> name() const {                                                                 \
        return TMBTransactionArrayRange<Type>(name##PropertySlot().property(*this).valueForMutability(isMutable())); \
    }                                                                                                             \
    std::size_t countOf##Name() const {                                                                           \
        return name##PropertySlot().record<TMBTransactionArrayProperty>(*this).arrayFromMutability(isMutable()).size(); \
    }                                                                                                             \
    TMBElementTraits<Type>::Element objectIn##Name##AtIndex(std::size_t index) const {                            \
        return TMBElementTraits<Type>::unbox(                                                                     \
            name##PropertySlot().record<TMBTransactionArrayProperty>(*this).objectAtIndex(index, isMutable()));   \
    }                                                                                                             \
    TMBRef<TMBTransactionMutableArrayView> mutable##Name() const {                                                \
        return TMBCast<TMBTransactionMutableArrayView>(name##PropertySlot().mutatorValue(*this));                  \
    }                                                                                                             \
    void setPrimitive##Name(const std::vector<TMBElementTraits<Type>::Element>& objects) {                        \
        name##PropertySlot().mutableProperty(*this).setMutableValue(TMBValue(TMBBoxedElements<Type>(objects)));    \
    }

// The setter forwards to setPrimitive, so it replaces the whole list and does not go through the
// copy handling in the slot's setValue. The other mutators change the list in place through
// mutableRecord, boxing elements on the way. Mind the argument order: insertObjectInItemsAtIndex
// takes the object first and replaceObjectInItemsAtIndex takes the index first. With an integer
// element type both orders compile, so (5, 0) inserts 5 at index 0 but replaces the element at
// index 5 with 0.
#define TMB_ARRAY_PROPERTY(Type, name, Name, ...) \
    TMB_ARRAY_PROPERTY_READONLY_(Type, name, Name, false __VA_OPT__(, __VA_ARGS__)) \
    void set##Name(const std::vector<TMBElementTraits<Type>::Element>& objects) { setPrimitive##Name(objects); }  \
    void insertObjectIn##Name##AtIndex(const TMBElementTraits<Type>::Element& object, std::size_t index) {        \
        name##PropertySlot().mutableRecord<TMBTransactionArrayProperty>(*this).insertMutableObject(TMBElementTraits<Type>::box(object), index); \
    }                                                                                                             \
    void insert##Name##AtIndexes(const std::vector<TMBElementTraits<Type>::Element>& objects, const TMBValue::IndexSet& indexes) { \
        name##PropertySlot().mutableRecord<TMBTransactionArrayProperty>(*this).insertMutableObjects(TMBBoxedElements<Type>(objects), indexes); \
    }                                                                                                             \
    void removeObjectFrom##Name##AtIndex(std::size_t index) {                                                     \
        name##PropertySlot().mutableRecord<TMBTransactionArrayProperty>(*this).removeMutableObjectAtIndex(index); \
    }                                                                                                             \
    void remove##Name##AtIndexes(const TMBValue::IndexSet& indexes) {                                             \
        name##PropertySlot().mutableRecord<TMBTransactionArrayProperty>(*this).removeMutableObjectsAtIndexes(indexes); \
    }                                                                                                             \
    void replaceObjectIn##Name##AtIndex(std::size_t index, const TMBElementTraits<Type>::Element& object) {       \
        name##PropertySlot().mutableRecord<TMBTransactionArrayProperty>(*this).replaceMutableObjectAtIndex(index, TMBElementTraits<Type>::box(object)); \
    }                                                                                                             \
    void replace##Name##AtIndexes(const TMBValue::IndexSet& indexes, const std::vector<TMBElementTraits<Type>::Element>& objects) { \
        name##PropertySlot().mutableRecord<TMBTransactionArrayProperty>(*this).replaceMutableObjectsAtIndexes(indexes, TMBBoxedElements<Type>(objects)); \
    }

// As for arrays, just the flag differs from the writable form; the reading accessors come from the
// shared macro.
#define TMB_SET_PROPERTY_READONLY(Type, name, Name, ...) \
    TMB_SET_PROPERTY_READONLY_(Type, name, Name, true __VA_OPT__(, __VA_ARGS__))
// Unlike the array form, this defines no setPrimitive accessor, so a class fills a read-only set
// through the mutable view or through the slot. memberOf boxes its argument, asks the record for
// the member seen by this twin and unboxes the answer; what a missing member yields is therefore
// up to the record and the element traits.
#define TMB_SET_PROPERTY_READONLY_(Type, name, Name, readOnly, ...) \
    TMB_DESCRIBE_PROPERTY_(Type, name, TMBPropertySet, readOnly __VA_OPT__(, __VA_ARGS__)) \
    TMB_PROPERTY_SLOT_(name) \
    TMBTransactionSetRange<Type> name() const {                                                                   \
        return TMBTransactionSetRange<Type>(name##PropertySlot().property(*this).valueForMutability(isMutable()));   \
    }                                                                                                             \
    std::size_t countOf##Name() const {                                                                           \
        return name##PropertySlot().record<TMBTransactionSetProperty>(*this).setFromMutability(isMutable()).size(); \
    }                                                                                                             \
    TMBElementTraits<Type>::Element memberOf##Name(const TMBElementTraits<Type>::Element& object) const {         \
        return TMBElementTraits<Type>::unbox(name##PropertySlot().record<TMBTransactionSetProperty>(*this).member( \
            TMBElementTraits<Type>::box(object), isMutable()));                                                   \
    }                                                                                                             \
    TMBRef<TMBTransactionMutableSetView> mutable##Name() const {                                                  \
        return TMBCast<TMBTransactionMutableSetView>(name##PropertySlot().mutatorValue(*this));                    \
    }

// Names tell one element from many: addTagsObject() takes a single element and addTags() a vector,
// and the remove pair works alike. The vector forms wrap the boxed elements in one TMBValue, where
// the array mutators pass them unwrapped. The setter replaces the whole set and, like the array
// setter, bypasses the slot's setValue.
#define TMB_SET_PROPERTY(Type, name, Name, ...) \
    TMB_SET_PROPERTY_READONLY_(Type, name, Name, false __VA_OPT__(, __VA_ARGS__)) \
    void set##Name(const std::vector<TMBElementTraits<Type>::Element>& objects) {                                 \
        name##PropertySlot().mutableProperty(*this).setMutableValue(TMBValue(TMBBoxedElements<Type>(objects)));    \
    }                                                                                                             \
    void add##Name##Object(const TMBElementTraits<Type>::Element& object) {                                       \
        name##PropertySlot().mutableRecord<TMBTransactionSetProperty>(*this).addMutableObject(TMBElementTraits<Type>::box(object)); \
    }                                                                                                             \
    void add##Name(const std::vector<TMBElementTraits<Type>::Element>& objects) {                                 \
        name##PropertySlot().mutableRecord<TMBTransactionSetProperty>(*this).addMutableObjects(TMBValue(TMBBoxedElements<Type>(objects))); \
    }                                                                                                             \
    void remove##Name##Object(const TMBElementTraits<Type>::Element& object) {                                    \
        name##PropertySlot().mutableRecord<TMBTransactionSetProperty>(*this).removeMutableObject(TMBElementTraits<Type>::box(object)); \
    }                                                                                                             \
    void remove##Name(const std::vector<TMBElementTraits<Type>::Element>& objects) {                              \
        name##PropertySlot().mutableRecord<TMBTransactionSetProperty>(*this).removeMutableObjects(TMBValue(TMBBoxedElements<Type>(objects))); \
    }                                                                                                             \
    void intersect##Name(const std::vector<TMBElementTraits<Type>::Element>& objects) {                           \
        name##PropertySlot().mutableRecord<TMBTransactionSetProperty>(*this).intersectMutableObjects(TMBValue(TMBBoxedElements<Type>(objects))); \
    }

// Keeps to the pattern of arrays and sets: a public name that fixes the flag and leaves the rest
// to the shared macro.
#define TMB_DICTIONARY_PROPERTY_READONLY(Type, name, Name, ...) \
    TMB_DICTIONARY_PROPERTY_READONLY_(Type, name, Name, true __VA_OPT__(, __VA_ARGS__))
// The getter returns a proxy object and not a typed range. It therefore takes the object out of
// valueFromMutability and casts it to TMBTransactionDictionaryProxy, while the range getters start
// from valueForMutability. Keys are TMBValue whatever Type is; Type governs the element that
// objectIn...ForKey unboxes. As with sets, there is no setPrimitive accessor.
#define TMB_DICTIONARY_PROPERTY_READONLY_(Type, name, Name, readOnly, ...) \
    TMB_DESCRIBE_PROPERTY_(Type, name, TMBPropertyDictionary, readOnly __VA_OPT__(, __VA_ARGS__)) \
    TMB_PROPERTY_SLOT_(name) \
    TMBRef<TMBTransactionDictionaryProxy> name() const {                                                          \
        return TMBCast<TMBTransactionDictionaryProxy>(name##PropertySlot().property(*this).valueFromMutability(isMutable()).objectValue()); \
    }                                                                                                             \
    std::size_t countOf##Name() const {                                                                           \
        return name##PropertySlot().record<TMBTransactionDictionaryProperty>(*this).dictionaryFromMutability(isMutable()).size(); \
    }                                                                                                             \
    TMBElementTraits<Type>::Element objectIn##Name##ForKey(const TMBValue& key) const {                           \
        return TMBElementTraits<Type>::unbox(                                                                     \
            name##PropertySlot().record<TMBTransactionDictionaryProperty>(*this).objectForKey(key, isMutable())); \
    }                                                                                                             \
    TMBRef<TMBTransactionDictionaryMutator> mutable##Name() const {                                               \
        return TMBCast<TMBTransactionDictionaryMutator>(name##PropertySlot().mutatorValue(*this));                 \
    }

// Adds one setter, which replaces the whole dictionary; single entries are changed through the
// mutator from the mutable accessor. The entries are plain TMBValues, so the caller boxes elements
// itself, unlike the setters of arrays and sets.
#define TMB_DICTIONARY_PROPERTY(Type, name, Name, ...) \
    TMB_DICTIONARY_PROPERTY_READONLY_(Type, name, Name, false __VA_OPT__(, __VA_ARGS__)) \
    void set##Name(const TMBValue::Dictionary& entries) { name##PropertySlot().mutableProperty(*this).setMutableValue(TMBValue(entries)); }

// A property whose accessors the class writes itself (through the primitive operations): the
// declaration only.
#define TMB_DECLARE_PROPERTY(Type, name, ...) TMB_DESCRIBE_PROPERTY_(Type, name, 0u, false __VA_OPT__(, __VA_ARGS__))
// No slot is generated here either, so handwritten accessors that want the cached index must add
// TMB_PROPERTY_SLOT_ themselves.
#define TMB_DECLARE_PROPERTY_READONLY(Type, name, ...) TMB_DESCRIBE_PROPERTY_(Type, name, 0u, true __VA_OPT__(, __VA_ARGS__))
// Type is the element type, as in TMB_ARRAY_PROPERTY, and not the type of the whole list.
#define TMB_DECLARE_ARRAY_PROPERTY(Type, name, ...) \
    TMB_DESCRIBE_PROPERTY_(Type, name, TMBPropertyArray, false __VA_OPT__(, __VA_ARGS__))
