#pragma once
// Base of every model class: an object that exists as a twin pair (immutable twin showing committed
// values, mutable twin showing and changing working values) sharing one object reference, with its
// state in declared properties. Declare a class with TMB_TRANSACTION_CLASS and its typed accessors
// with the macros of TMBTransactionAccessors.h; see notes/transaction-api.md for a full example.
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBTransactionClass.h"
#include "TMBTransactionObjectReference.h"
#include "TMBTransactionPropertyDeclaration.h"
#include "TMBTransactionPropertyDescription.h"
#include "TMBValue.h"

class TMBTransactionContext;
class TMBTransactionRootObject;

class TMBTransactionObject : public TMBObject {
public:
    ~TMBTransactionObject() override = default;

    static const TMBTransactionClass& transactionClass();
    virtual const TMBTransactionClass& objectTransactionClass() const { return transactionClass(); }
    std::string className() const override { return objectTransactionClass().name(); }
    bool isTransactionObject() const override { return true; }

    // initWithTransactionRootObject: creates the twin pair of a T in the tree of `root` (any object
    // of the tree will do) and answers the mutable twin. With a null root, T must be a root class:
    // a new context is made whose root is the new object, with its first transaction open.
    template <class T>
    static TMBRef<T> createWithRootObject(const TMBTransactionObject* root) {
        return TMBRef<T>(static_cast<T*>(makeTwinPair(T::transactionClass(), root ? root->transactionContext() : nullptr, true)));
    }
    // initWithTransactionObjectContext:
    template <class T>
    static TMBRef<T> createWithContext(TMBTransactionContext* context) {
        return TMBRef<T>(static_cast<T*>(makeTwinPair(T::transactionClass(), context, false)));
    }
    // Sent to the immutable twin when a pair has been created (also for copies and decoded objects).
    virtual void init() {}
    // Asked of the mutable twin of an object read from an archive, before init: whether its working
    // values are ones the class can work with (for values the declarations do not describe, such as
    // the kind of plain objects in a collection). False refuses the archive.
    virtual bool acceptsDecodedValues() const { return true; }

    // Twin navigation.
    TMBTransactionObjectReference* transactionObjectReference() const { return reference_; }
    TMBTransactionObject* mutableSelf() const { return reference_->mutableObject(); }
    TMBTransactionObject* immutableSelf() const { return reference_->immutableObject(); }
    bool isMutable() const { return reference_->mutableObject() == this; }
    bool isImmutable() const { return reference_->immutableObject() == this; }
    TMBTransactionContext* transactionContext() const { return reference_ ? reference_->transactionContext() : nullptr; }
    TMBTransactionRootObject* mutableRootObject() const;
    TMBTransactionRootObject* immutableRootObject() const;

    // Deep copy within the tree (immutable twins other than the root's only); answers the copy's
    // mutable twin, or null.
    TMBRef<TMBTransactionObject> copy() const;

    // By-name read for views and generic tools: the value the typed getter of the declared type
    // answers (a 32-bit number stored as not-found reads 0x7FFFFFFF, an absent number 0, an absent
    // structure its empty value, a range {0x7FFFFFFF, 0}); to-many properties answer their view.
    TMBValue valueForKey(std::string_view key) const;

    // Primitive access by property name (reading through either twin).
    TMBValue primitiveValueForKey(std::string_view key) const;
    bool primitiveBoolForKey(std::string_view key) const { return primitiveValueForKey(key).boolValue(); }
    int8_t primitiveCharForKey(std::string_view key) const { return static_cast<int8_t>(primitiveValueForKey(key).int64Value()); }
    uint8_t primitiveUnsignedCharForKey(std::string_view key) const { return static_cast<uint8_t>(primitiveValueForKey(key).uint64Value()); }
    int16_t primitiveShortForKey(std::string_view key) const { return static_cast<int16_t>(primitiveValueForKey(key).int64Value()); }
    uint16_t primitiveUnsignedShortForKey(std::string_view key) const { return static_cast<uint16_t>(primitiveValueForKey(key).uint64Value()); }
    int32_t primitiveIntForKey(std::string_view key) const { return static_cast<int32_t>(primitiveValueForKey(key).int64Value()); }
    uint32_t primitiveUnsignedIntForKey(std::string_view key) const { return static_cast<uint32_t>(primitiveValueForKey(key).uint64Value()); }
    int64_t primitiveLongForKey(std::string_view key) const { return primitiveValueForKey(key).int64Value(); }
    uint64_t primitiveUnsignedLongForKey(std::string_view key) const { return primitiveValueForKey(key).uint64Value(); }
    int64_t primitiveLongLongForKey(std::string_view key) const { return primitiveValueForKey(key).int64Value(); }
    uint64_t primitiveUnsignedLongLongForKey(std::string_view key) const { return primitiveValueForKey(key).uint64Value(); }
    int64_t primitiveIntegerForKey(std::string_view key) const;
    uint64_t primitiveUnsignedIntegerForKey(std::string_view key) const;
    float primitiveFloatForKey(std::string_view key) const { return static_cast<float>(primitiveValueForKey(key).doubleValue()); }
    double primitiveDoubleForKey(std::string_view key) const { return primitiveValueForKey(key).doubleValue(); }
    TMBRange primitiveRangeForKey(std::string_view key) const;
    TMBSize primitiveSizeForKey(std::string_view key) const;
    TMBPoint primitivePointForKey(std::string_view key) const;
    TMBRect primitiveRectForKey(std::string_view key) const;
    template <class T>
    TMBRef<T> primitiveObjectForKey(std::string_view key) const { return TMBRef<T>(TMBTransactionCast<T>(primitiveValueForKey(key).objectPointer())); }

    // Primitive collection reads.
    std::size_t primitiveCountOfKey(std::string_view key) const;
    TMBValue primitiveObjectInKey(std::string_view key, std::size_t index) const;
    TMBValue::Array primitiveObjectsInKey(std::string_view key, const TMBValue::IndexSet& indexes) const;
    TMBValue::Array getPrimitiveKey(std::string_view key, TMBRange range) const;
    TMBValue primitiveMember(const TMBValue& object, std::string_view key) const;
    TMBValue::Array primitiveEnumeratorOfKey(std::string_view key) const;      // the members
    TMBValue primitiveObjectForKey(const TMBValue& dictionaryKey, std::string_view key) const;
    TMBValue::Array primitiveKeyEnumeratorOfKey(std::string_view key) const;   // the keys

    // Primitive writes (mutable twin, inside a transaction).
    void setPrimitiveValue(const TMBValue& value, std::string_view key);
    void setPrimitiveBool(bool v, std::string_view key) { setPrimitiveValue(TMBValue(v), key); }
    void setPrimitiveChar(int8_t v, std::string_view key) { setPrimitiveValue(TMBValue(static_cast<int>(v)), key); }
    void setPrimitiveUnsignedChar(uint8_t v, std::string_view key) { setPrimitiveValue(TMBValue(static_cast<unsigned>(v)), key); }
    void setPrimitiveShort(int16_t v, std::string_view key) { setPrimitiveValue(TMBValue(static_cast<int>(v)), key); }
    void setPrimitiveUnsignedShort(uint16_t v, std::string_view key) { setPrimitiveValue(TMBValue(static_cast<unsigned>(v)), key); }
    void setPrimitiveInt(int32_t v, std::string_view key) { setPrimitiveValue(TMBValue(static_cast<int>(v)), key); }
    void setPrimitiveUnsignedInt(uint32_t v, std::string_view key) { setPrimitiveValue(TMBValue(static_cast<unsigned>(v)), key); }
    void setPrimitiveLong(int64_t v, std::string_view key) { setPrimitiveValue(TMBValue(static_cast<long long>(v)), key); }
    void setPrimitiveUnsignedLong(uint64_t v, std::string_view key) { setPrimitiveValue(TMBValue(static_cast<unsigned long long>(v)), key); }
    void setPrimitiveLongLong(int64_t v, std::string_view key) { setPrimitiveLong(v, key); }
    void setPrimitiveUnsignedLongLong(uint64_t v, std::string_view key) { setPrimitiveUnsignedLong(v, key); }
    void setPrimitiveInteger(int64_t v, std::string_view key);
    void setPrimitiveUnsignedInteger(uint64_t v, std::string_view key);
    void setPrimitiveFloat(float v, std::string_view key) { setPrimitiveValue(TMBValue(static_cast<double>(v)), key); }
    void setPrimitiveDouble(double v, std::string_view key) { setPrimitiveValue(TMBValue(v), key); }
    void setPrimitiveRange(TMBRange v, std::string_view key);
    void setPrimitiveSize(TMBSize v, std::string_view key);
    void setPrimitivePoint(TMBPoint v, std::string_view key);
    void setPrimitiveRect(TMBRect v, std::string_view key);

    // Primitive collection writes.
    void insertPrimitiveObject(const TMBValue& object, std::string_view key, std::size_t index);
    void insertPrimitiveKey(std::string_view key, const TMBValue::Array& objects, const TMBValue::IndexSet& indexes);
    void removePrimitiveObjectFromKey(std::string_view key, std::size_t index);
    void removePrimitiveKey(std::string_view key, const TMBValue::IndexSet& indexes);
    void replacePrimitiveObjectInKey(std::string_view key, std::size_t index, const TMBValue& object);
    void replacePrimitiveKey(std::string_view key, const TMBValue::IndexSet& indexes, const TMBValue::Array& objects);
    void addPrimitiveKeyObject(std::string_view key, const TMBValue& object);
    void addPrimitiveKeyObjects(std::string_view key, const TMBValue& objects);
    void removePrimitiveKeyObject(std::string_view key, const TMBValue& object);
    void removePrimitiveKeyObjects(std::string_view key, const TMBValue& objects);
    void intersectPrimitiveKey(std::string_view key, const TMBValue& objects);
    void setPrimitiveObject(const TMBValue& object, const TMBValue& dictionaryKey, std::string_view key);
    void removePrimitiveObjectForKey(const TMBValue& dictionaryKey, std::string_view key);
    // The mutating view of a to-many property's working collection.
    TMBRef<TMBObject> primitiveMutatorForKey(std::string_view key);

    // Lists whose changes the class makes through its own operations, to keep something in step
    // (numbers, marks): the mutating views call the three operations below for them (mutable twin,
    // inside a transaction). By default they change the list itself.
    virtual bool hasOwnListOperations(std::string_view key) const { return false; }
    virtual void insertListObject(std::string_view key, const TMBValue& object, std::size_t index) {
        insertPrimitiveObject(object, key, index);
    }
    virtual void removeListObject(std::string_view key, std::size_t index) { removePrimitiveObjectFromKey(key, index); }
    virtual void replaceListObject(std::string_view key, std::size_t index, const TMBValue& object) {
        replacePrimitiveObjectInKey(key, index, object);
    }

    // The pair is retained and released as a unit.
    void retain() const noexcept override;
    void release() const noexcept override;
    long retainCount() const noexcept override;

protected:
    TMBTransactionObject() = default;
    TMBTransactionObject(const TMBTransactionObject&) = delete;
    TMBTransactionObject& operator=(const TMBTransactionObject&) = delete;

private:
    friend class TMBTransactionObjectReference;
    friend class TMBTransactionContext;
    friend class TMBTransactionUnarchiver;
    // Builds both twins of the class and their reference (one block) and answers the mutable twin.
    static TMBTransactionObject* makeTwinPair(const TMBTransactionClass& objectClass, TMBTransactionContext* context, bool mayCreateRoot);

    TMBTransactionObjectReference* reference_ = nullptr;
};

using TMBTransactionObjectRef = TMBRef<TMBTransactionObject>;

// In the body of every transaction object class (first line): class metadata, typed twins and the
// numbering of its property declarations.
#define TMB_TRANSACTION_CLASS(Class, Superclass)                                                                   \
public:                                                                                                           \
    using TMBSuperclass = Superclass;                                                                             \
    static const TMBTransactionClass& transactionClass();                                                         \
    const TMBTransactionClass& objectTransactionClass() const override { return Class::transactionClass(); }      \
    TMBRef<Class> mutableTwin() const { return TMBRef<Class>(static_cast<Class*>(mutableSelf())); }               \
    TMBRef<Class> immutableTwin() const { return TMBRef<Class>(static_cast<Class*>(immutableSelf())); }           \
    static constexpr int tmbCounterBase = __COUNTER__ + 1;                                                        \
    template <int N>                                                                                              \
    static void tmbDescribe(auto&, TMBPropertyOrdinal<N>) {}                                                     \
                                                                                                                  \
private:                                                                                                          \
    friend class TMBTransactionObject;                                                                            \
    friend struct TMBTransactionClassAllocator<Class>;                                                            \
    friend struct TMBOwnDescriptions<Class>;                                                                      \
                                                                                                                  \
public:

template <class T>
struct TMBTransactionClassAllocator {
    static TMBTransactionObject* construct(void* where) {
        if constexpr (std::is_abstract_v<T>) return nullptr;
        else return new (where) T();
    }
};

// In the class's source file: defines transactionClass() and registers the class by name.
#define TMB_TRANSACTION_CLASS_DEFINE(Class)                                                                        \
    const TMBTransactionClass& Class::transactionClass() {                                                        \
        static const TMBTransactionClass info(                                                                    \
            #Class, &TMBSuperclass::transactionClass(), sizeof(Class), alignof(Class),                            \
            std::is_abstract_v<Class> ? nullptr : &TMBTransactionClassAllocator<Class>::construct,                \
            &TMBOwnDescriptions<Class>::collect);                                                                 \
        return info;                                                                                              \
    }                                                                                                             \
    [[maybe_unused]] static const TMBTransactionClass& Class##RegisteredTransactionClass = Class::transactionClass();

// The object as a T, or null when it is none: transaction object classes are told apart by their
// class description, other classes by RTTI.
template <class T>
T* TMBTransactionCast(const TMBObject* object) {
    if (!object) return nullptr;
    if constexpr (std::is_base_of_v<TMBTransactionObject, T>) {
        if (!object->isTransactionObject()) return nullptr;
        auto* transactionObject = static_cast<const TMBTransactionObject*>(object);
        if (!transactionObject->objectTransactionClass().isSubclassOf(T::transactionClass())) return nullptr;
        return const_cast<T*>(static_cast<const T*>(transactionObject));
    } else {
        return const_cast<T*>(dynamic_cast<const T*>(object));
    }
}

#include "TMBTransactionAccessors.h"
// Roots are used wherever objects are (mutableRootObject() answers one).
#include "TMBTransactionRootObject.h"
