/*
 * Creates twin pairs and gives access to their properties by name. A pair is an immutable and a
 * mutable object that share one reference, which holds the property records and does the retain
 * counting for both. A primitive accessor finds the record for its key and then works on the
 * committed or the working value, depending on the twin it was called on. Writes raise on the
 * immutable twin and outside a transaction. The integer accessors also translate between the
 * 32-bit and 64-bit not-found markers.
 */
#include "TMBTransactionObject.h"

#include "TMBFailure.h"
#include "TMBMainThread.h"
#include "TMBTransactionArrayProperty.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionDictionaryProperty.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionRootObject.h"
#include "TMBTransactionSetProperty.h"

const TMBTransactionClass& TMBTransactionObject::transactionClass() {
    // Built on the first call, so another class description can refer to it during static
    // initialization whatever the link order.
    static const TMBTransactionClass info("TMBTransactionObject", nullptr, 0, 0, nullptr, nullptr);
    return info;
}

TMBTransactionObject* TMBTransactionObject::makeTwinPair(const TMBTransactionClass& objectClass, TMBTransactionContext* context,
                                                         bool mayCreateRoot) {
    bool isRootClass = objectClass.isSubclassOf(TMBTransactionRootObject::transactionClass());
    TMBRef<TMBTransactionContext> newContext;
    // With mayCreateRoot false, a root-class object is made in the given context like any other
    // object, and a missing context raises further down.
    if (isRootClass && context && mayCreateRoot)
        TMB_FAIL(objectClass.name(), "initWithTransactionRootObject:", "Cannot create root object in another root's context");
    if (!context && isRootClass && mayCreateRoot) {
        newContext = TMBMake<TMBTransactionContext>();
        context = newContext.get();
    }
    if (!context) TMB_FAIL(objectClass.name(), "initWithTransactionObjectContext:", "Cannot create transaction object in nil context");
    // A declaration fault of the class raises here and leaves nothing of the pair behind.
    TMBTransactionObjectReference* reference = TMBTransactionObjectReference::make(context, objectClass);
    TMBTransactionObject* immutableObject = reference->immutableObject();
    TMBTransactionObject* mutableObject = reference->mutableObject();
    // Until these assignments retain and release count on each object itself; afterwards both
    // twins count on the shared reference.
    immutableObject->reference_ = reference;
    mutableObject->reference_ = reference;
    // Set only when this call made the context. Both steps come before init(), so the initializer
    // of a new root finds the root registered and the initial transaction started.
    if (newContext) {
        context->setRoot(static_cast<TMBTransactionRootObject*>(mutableObject));
        context->startInitialTransaction();
    }
    // Runs on the immutable twin although the mutable one is returned, so an initializer that
    // writes primitives has to do it through the mutable twin.
    immutableObject->init();
    return mutableObject;
}

void TMBTransactionObject::retain() const noexcept {
    // The fallback serves an object that has no reference yet, as during construction of the pair.
    if (reference_) reference_->retain();
    else TMBObject::retain();
}

void TMBTransactionObject::release() const noexcept {
    if (reference_) reference_->release();
    else TMBObject::release();
}

long TMBTransactionObject::retainCount() const noexcept { return reference_ ? reference_->retainCount() : TMBObject::retainCount(); }

TMBTransactionRootObject* TMBTransactionObject::mutableRootObject() const {
    TMBTransactionContext* context = transactionContext();
    return context ? context->mutableRootObject() : nullptr;
}

TMBTransactionRootObject* TMBTransactionObject::immutableRootObject() const {
    TMBTransactionRootObject* root = mutableRootObject();
    // The context hands out the mutable root, so the immutable one is reached through it; without
    // a context the result is null.
    return root ? static_cast<TMBTransactionRootObject*>(root->immutableSelf()) : nullptr;
}

TMBRef<TMBTransactionObject> TMBTransactionObject::copy() const {
    TMBRef<TMBTransactionObject> result;
    // The caller waits for the main thread to finish, which is what makes capturing the local
    // result by reference valid. An object without a context gives an empty reference.
    TMBMainThread::runAndWait([&] {
        TMBTransactionContext* context = transactionContext();
        if (context) result = context->copyObject(*this);
    });
    return result;
}

// ---------------------------------------------------------------------------------------------
// Primitive access by name

TMBValue TMBTransactionObject::primitiveValueForKey(std::string_view key) const {
    auto [property, isMutable] = TMBto_keyPropertyOfObject(*this, key);
    return property->valueFromMutability(isMutable);
}

namespace {
// A stored value as the typed getter of the type code reads it.
TMBValue typedValue(const TMBValue& stored, const std::string& typeCode) {
    // For these codes none reads as 0 and the 64-bit not-found marker as the 32-bit one, while a
    // stored 7 comes back unchanged.
    if (typeCode == "i" || typeCode == "I" || typeCode == "l" || typeCode == "L") {
        if (stored.isNone()) return TMBValue(0);
        return stored.int64Value() == TMBNotFound64 ? TMBValue(TMBNotFound32) : stored;
    }
    // Other one-letter codes keep the 64-bit marker as stored. An "@" property is left out so that
    // a missing object stays none instead of turning into 0.
    if (typeCode.size() == 1 && typeCode != "@") return stored.isNone() ? TMBValue(0) : stored;
    if (!stored.isNone()) return stored;
    // A missing range takes the traits' own empty() value, while size, point and rect below use a
    // value-initialized struct.
    if (typeCode == TMBPropertyTraits<TMBRange>::typeCode) return TMBValue(TMBPropertyTraits<TMBRange>::empty());
    if (typeCode == TMBPropertyTraits<TMBSize>::typeCode) return TMBValue(TMBSize{});
    if (typeCode == TMBPropertyTraits<TMBPoint>::typeCode) return TMBValue(TMBPoint{});
    if (typeCode == TMBPropertyTraits<TMBRect>::typeCode) return TMBValue(TMBRect{});
    return stored;
}
}  // namespace

TMBValue TMBTransactionObject::valueForKey(std::string_view key) const {
    auto [property, isMutable] = TMBto_keyPropertyOfObject(*this, key);
    // Collections leave before typedValue(), which is meant for single values and their type
    // codes.
    if (property->propertyDescription().isToMany()) return property->valueFromMutability(isMutable);
    return typedValue(property->valueForMutability(isMutable), property->propertyDescription().propertyEncodedType());
}

int64_t TMBTransactionObject::primitiveIntegerForKey(std::string_view key) const {
    int64_t v = primitiveValueForKey(key).int64Value();
    // Reverses the translation in setPrimitiveInteger, so a not-found index survives being stored
    // and read back.
    return v == TMBNotFound64 ? TMBNotFound32 : v;
}

uint64_t TMBTransactionObject::primitiveUnsignedIntegerForKey(std::string_view key) const {
    uint64_t v = primitiveValueForKey(key).uint64Value();
    // The marker is a signed constant, so it is converted before being compared with the unsigned
    // value.
    return v == static_cast<uint64_t>(TMBNotFound64) ? TMBNotFound32 : v;
}

TMBRange TMBTransactionObject::primitiveRangeForKey(std::string_view key) const { return TMBPropertyTraits<TMBRange>::unbox(primitiveValueForKey(key)); }
TMBSize TMBTransactionObject::primitiveSizeForKey(std::string_view key) const { return TMBPropertyTraits<TMBSize>::unbox(primitiveValueForKey(key)); }
TMBPoint TMBTransactionObject::primitivePointForKey(std::string_view key) const { return TMBPropertyTraits<TMBPoint>::unbox(primitiveValueForKey(key)); }
TMBRect TMBTransactionObject::primitiveRectForKey(std::string_view key) const { return TMBPropertyTraits<TMBRect>::unbox(primitiveValueForKey(key)); }

namespace {
// Shared lookup of the collection accessors: it finds the record, with the write checks if asked,
// and reports through isMutable which side to use. A property of another kind, such as a set where
// a list is expected, raises the same message as an unknown key.
template <class Record>
Record& collectionRecord(const TMBTransactionObject& object, std::string_view key, bool forWriting, bool& isMutable) {
    auto [property, mutableSide] = forWriting ? TMBto_keyPropertyOfMutableObject(object, key) : TMBto_keyPropertyOfObject(object, key);
    isMutable = mutableSide;
    auto* record = dynamic_cast<Record*>(property);
    if (!record) TMB_FAIL(object.className(), "primitive collection access", "No primitive property for key");
    return *record;
}
template <class Record>
Record& readRecord(const TMBTransactionObject& object, std::string_view key, bool& isMutable) {
    return collectionRecord<Record>(object, key, false, isMutable);
}
template <class Record>
Record& writeRecord(const TMBTransactionObject& object, std::string_view key) {
    // The flag is dropped because the write checks have already established that the object is the
    // mutable twin.
    bool isMutable = true;
    return collectionRecord<Record>(object, key, true, isMutable);
}
}  // namespace

std::size_t TMBTransactionObject::primitiveCountOfKey(std::string_view key) const {
    // Uses the plain record lookup, so one method counts lists, sets and dictionaries alike.
    auto [property, isMutable] = TMBto_keyPropertyOfObject(*this, key);
    return property->valueForMutability(isMutable).count();
}

TMBValue TMBTransactionObject::primitiveObjectInKey(std::string_view key, std::size_t index) const {
    bool isMutable;
    // readRecord() fills isMutable before it is passed on: since C++17 the expression naming the
    // function is evaluated before the arguments. Splitting or reordering this line must keep that
    // order.
    return readRecord<TMBTransactionArrayProperty>(*this, key, isMutable).objectAtIndex(index, isMutable);
}

TMBValue::Array TMBTransactionObject::primitiveObjectsInKey(std::string_view key, const TMBValue::IndexSet& indexes) const {
    bool isMutable;
    return readRecord<TMBTransactionArrayProperty>(*this, key, isMutable).objectsAtIndexes(indexes, isMutable);
}

TMBValue::Array TMBTransactionObject::getPrimitiveKey(std::string_view key, TMBRange range) const {
    bool isMutable;
    return readRecord<TMBTransactionArrayProperty>(*this, key, isMutable).getObjects(range, isMutable);
}

TMBValue TMBTransactionObject::primitiveMember(const TMBValue& object, std::string_view key) const {
    bool isMutable;
    return readRecord<TMBTransactionSetProperty>(*this, key, isMutable).member(object, isMutable);
}

TMBValue::Array TMBTransactionObject::primitiveEnumeratorOfKey(std::string_view key) const {
    bool isMutable;
    const auto& members = readRecord<TMBTransactionSetProperty>(*this, key, isMutable).setFromMutability(isMutable);
    // Returns a copy, so changes to the set do not disturb a caller that is still walking the
    // result.
    return TMBValue::Array(members.begin(), members.end());
}

TMBValue TMBTransactionObject::primitiveObjectForKey(const TMBValue& dictionaryKey, std::string_view key) const {
    bool isMutable;
    return readRecord<TMBTransactionDictionaryProperty>(*this, key, isMutable).objectForKey(dictionaryKey, isMutable);
}

TMBValue::Array TMBTransactionObject::primitiveKeyEnumeratorOfKey(std::string_view key) const {
    bool isMutable;
    TMBValue::Array keys;
    for (const auto& entry : readRecord<TMBTransactionDictionaryProperty>(*this, key, isMutable).dictionaryFromMutability(isMutable))
        keys.push_back(entry.first);
    return keys;
}

void TMBTransactionObject::setPrimitiveValue(const TMBValue& value, std::string_view key) {
    // The typed setters below box their argument and end here, so the write checks and the
    // record's own handling apply to them as well.
    TMBto_keyPropertyOfMutableObject(*this, key).first->setMutableValue(value);
}

void TMBTransactionObject::setPrimitiveInteger(int64_t v, std::string_view key) {
    // TMBNotFound32 is reserved as the marker and is stored widened; any other number is stored as
    // given.
    setPrimitiveValue(TMBValue(static_cast<long long>(v == TMBNotFound32 ? TMBNotFound64 : v)), key);
}

void TMBTransactionObject::setPrimitiveUnsignedInteger(uint64_t v, std::string_view key) {
    // Boxes the marker as signed, just as setPrimitiveInteger does, so both setters store the same
    // value for not found.
    if (v == TMBNotFound32) setPrimitiveValue(TMBValue(static_cast<long long>(TMBNotFound64)), key);
    else setPrimitiveValue(TMBValue(static_cast<unsigned long long>(v)), key);
}

void TMBTransactionObject::setPrimitiveRange(TMBRange v, std::string_view key) { setPrimitiveValue(TMBPropertyTraits<TMBRange>::box(v), key); }
void TMBTransactionObject::setPrimitiveSize(TMBSize v, std::string_view key) { setPrimitiveValue(TMBPropertyTraits<TMBSize>::box(v), key); }
void TMBTransactionObject::setPrimitivePoint(TMBPoint v, std::string_view key) { setPrimitiveValue(TMBPropertyTraits<TMBPoint>::box(v), key); }
void TMBTransactionObject::setPrimitiveRect(TMBRect v, std::string_view key) { setPrimitiveValue(TMBPropertyTraits<TMBRect>::box(v), key); }

void TMBTransactionObject::insertPrimitiveObject(const TMBValue& object, std::string_view key, std::size_t index) {
    // Goes straight to the record, as do the other primitive mutators. An owner's own list
    // operations can therefore end in these calls, whereas going back through the array view would
    // lead to them again.
    writeRecord<TMBTransactionArrayProperty>(*this, key).insertMutableObject(object, index);
}
void TMBTransactionObject::insertPrimitiveKey(std::string_view key, const TMBValue::Array& objects, const TMBValue::IndexSet& indexes) {
    writeRecord<TMBTransactionArrayProperty>(*this, key).insertMutableObjects(objects, indexes);
}
void TMBTransactionObject::removePrimitiveObjectFromKey(std::string_view key, std::size_t index) {
    writeRecord<TMBTransactionArrayProperty>(*this, key).removeMutableObjectAtIndex(index);
}
void TMBTransactionObject::removePrimitiveKey(std::string_view key, const TMBValue::IndexSet& indexes) {
    writeRecord<TMBTransactionArrayProperty>(*this, key).removeMutableObjectsAtIndexes(indexes);
}
void TMBTransactionObject::replacePrimitiveObjectInKey(std::string_view key, std::size_t index, const TMBValue& object) {
    writeRecord<TMBTransactionArrayProperty>(*this, key).replaceMutableObjectAtIndex(index, object);
}
void TMBTransactionObject::replacePrimitiveKey(std::string_view key, const TMBValue::IndexSet& indexes, const TMBValue::Array& objects) {
    writeRecord<TMBTransactionArrayProperty>(*this, key).replaceMutableObjectsAtIndexes(indexes, objects);
}
void TMBTransactionObject::addPrimitiveKeyObject(std::string_view key, const TMBValue& object) {
    writeRecord<TMBTransactionSetProperty>(*this, key).addMutableObject(object);
}
void TMBTransactionObject::addPrimitiveKeyObjects(std::string_view key, const TMBValue& objects) {
    writeRecord<TMBTransactionSetProperty>(*this, key).addMutableObjects(objects);
}
void TMBTransactionObject::removePrimitiveKeyObject(std::string_view key, const TMBValue& object) {
    writeRecord<TMBTransactionSetProperty>(*this, key).removeMutableObject(object);
}
void TMBTransactionObject::removePrimitiveKeyObjects(std::string_view key, const TMBValue& objects) {
    writeRecord<TMBTransactionSetProperty>(*this, key).removeMutableObjects(objects);
}
void TMBTransactionObject::intersectPrimitiveKey(std::string_view key, const TMBValue& objects) {
    writeRecord<TMBTransactionSetProperty>(*this, key).intersectMutableObjects(objects);
}
void TMBTransactionObject::setPrimitiveObject(const TMBValue& object, const TMBValue& dictionaryKey, std::string_view key) {
    // Here `key` names the property and dictionaryKey the entry within it; the record takes the
    // object first and the entry key second.
    writeRecord<TMBTransactionDictionaryProperty>(*this, key).setMutableObject(object, dictionaryKey);
}
void TMBTransactionObject::removePrimitiveObjectForKey(const TMBValue& dictionaryKey, std::string_view key) {
    writeRecord<TMBTransactionDictionaryProperty>(*this, key).removeMutableObjectForKey(dictionaryKey);
}

TMBRef<TMBObject> TMBTransactionObject::primitiveMutatorForKey(std::string_view key) {
    // Casting to the common collection base lets one method serve every collection kind, while a
    // record that is no collection raises. The write checks run here, so a transaction must have
    // begun before a mutator is requested.
    return writeRecord<TMBTransactionCollectionProperty>(*this, key).mutatorProxyValue();
}
