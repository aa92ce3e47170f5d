/*
 * Edits and reads the ordered list of a to-many property, which has a working and a committed
 * side. The mutators touch the working side only: they check their arguments, detach leaving
 * elements, change the array, mark the record modified, attach entering elements and last notify
 * about the inverse property. Reads take a flag that picks the side. When a whole list moves
 * between the sides, transferCollection swaps the elements for the right twins, and changesBetween
 * reduces the difference between two lists to index sets for observers.
 */
#include "TMBTransactionArrayProperty.h"

#include <iterator>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBTransactionArrayProxy.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionMutableArrayView.h"
#include "TMBTransactionObject.h"

// The limit is exclusive. Insertion passes the count plus one, so that an index equal to the count
// appends; removal and replacement pass the count itself. With 3 elements, inserting at 3 passes
// and removing at 3 fails.
void TMBTransactionArrayProperty::checkIndex(std::size_t index, std::size_t limit, const char* operation) const {
    if (index >= limit)
        TMB_FAIL(storageClassName(), operation,
                 TMBFormat("Index %lu beyond bounds of property “%@” (%lu elements)", index, propertyName(), mutableValue_.count()));
}

namespace {
// A none value can never be an element. Callers run this before their first change, so a refused
// value leaves the list and its links as they were.
void checkNotNone(const TMBValue& object, const char* className, const char* operation) {
    if (object.isNone()) TMB_FAIL(className, operation, "Cannot insert nil object");
}
}  // namespace

void TMBTransactionArrayProperty::insertMutableObject(const TMBValue& object, std::size_t index) {
    checkNotNone(object, storageClassName(), "insertMutableObject:atIndex:");
    checkIndex(index, mutableValue_.count() + 1, "insertMutableObject:atIndex:");
    // The array is copied on write, so asking for the mutable one gives this record its own list
    // before the edit; a committed side or a held range that shared it keeps the old elements.
    TMBValue::Array& list = mutableValue_.mutableArray();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), object);
    markModified();
    linkEntering({object});
    notifyChanged({}, {object});
}

// The indexes are positions in the finished list, paired in ascending order with the objects.
void TMBTransactionArrayProperty::insertMutableObjects(const TMBValue::Array& objects, const TMBValue::IndexSet& indexes) {
    if (objects.size() != indexes.size())
        TMB_FAIL(storageClassName(), "insertMutableObjects:atIndexes:", "Count of objects and indexes must match");
    std::size_t count = mutableValue_.count();
    std::size_t position = 0;
    for (uint64_t index : indexes) {
        checkNotNone(objects[position], storageClassName(), "insertMutableObjects:atIndexes:");
        // Each insertion lets the next index lie one further out. With 2 elements and indexes {1,
        // 3}, 1 is checked against 3 and 3 against 4, so both pass, though 3 is beyond the end of
        // the list at the start.
        checkIndex(index, count + position + 1, "insertMutableObjects:atIndexes:");
        ++position;
    }
    TMBValue::Array& list = mutableValue_.mutableArray();
    position = 0;
    // Going upwards puts each object at its final place, since later insertions lie behind it: [a,
    // b] with x and y at {1, 3} becomes [a, x, b] and then [a, x, b, y].
    for (uint64_t index : indexes) list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), objects[position++]);
    markModified();
    linkEntering(objects);
    notifyChanged({}, objects);
}

void TMBTransactionArrayProperty::removeMutableObjectAtIndex(std::size_t index) {
    checkIndex(index, mutableValue_.count(), "removeMutableObjectAtIndex:");
    // A copy of the element is taken because the notification still needs it after the erase.
    TMBValue removed = mutableValue_.arrayValue()[index];
    unlinkLeaving({removed});
    TMBValue::Array& list = mutableValue_.mutableArray();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    markModified();
    notifyChanged({removed}, {});
}

void TMBTransactionArrayProperty::removeMutableObjectsAtIndexes(const TMBValue::IndexSet& indexes) {
    // An empty set has no last index to look at below, and it leaves the record unmodified.
    if (indexes.empty()) return;
    // The set is in ascending order, so when its highest index is in bounds all the others are
    // too.
    checkIndex(*indexes.rbegin(), mutableValue_.count(), "removeMutableObjectsAtIndexes:");
    TMBValue::Array removed = objectsAtIndexes(indexes, true);
    unlinkLeaving(removed);
    TMBValue::Array& list = mutableValue_.mutableArray();
    // Erasing from the highest index down keeps the lower ones valid. Removing {0, 2} from [a, b,
    // c] takes c and then a, leaving [b]; upwards, the first erase would move c to index 1.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
    markModified();
    notifyChanged(removed, {});
}

void TMBTransactionArrayProperty::replaceMutableObjectAtIndex(std::size_t index, const TMBValue& object) {
    checkNotNone(object, storageClassName(), "replaceMutableObjectAtIndex:withObject:");
    checkIndex(index, mutableValue_.count(), "replaceMutableObjectAtIndex:withObject:");
    // Copied before the slot is overwritten, since both the unlinking and the notification need
    // the old element.
    TMBValue old = mutableValue_.arrayValue()[index];
    unlinkLeaving({old});
    mutableValue_.mutableArray()[index] = object;
    markModified();
    linkEntering({object});
    notifyChanged({old}, {object});
}

void TMBTransactionArrayProperty::replaceMutableObjectsAtIndexes(const TMBValue::IndexSet& indexes, const TMBValue::Array& objects) {
    if (objects.size() != indexes.size())
        TMB_FAIL(storageClassName(), "replaceMutableObjectsAtIndexes:withObjects:", "Count of objects and indexes must match");
    if (indexes.empty()) return;
    checkIndex(*indexes.rbegin(), mutableValue_.count(), "replaceMutableObjectsAtIndexes:withObjects:");
    for (const TMBValue& object : objects) checkNotNone(object, storageClassName(), "replaceMutableObjectsAtIndexes:withObjects:");
    // The old elements come out in ascending index order, the same order in which the new objects
    // are paired with the indexes below.
    TMBValue::Array old = objectsAtIndexes(indexes, true);
    unlinkLeaving(old);
    TMBValue::Array& list = mutableValue_.mutableArray();
    std::size_t position = 0;
    // Replacement keeps the length, so no index shifts and the positions checked above stay right
    // throughout.
    for (uint64_t index : indexes) list[index] = objects[position++];
    markModified();
    linkEntering(objects);
    notifyChanged(old, objects);
}

void TMBTransactionArrayProperty::setMutableValue(const TMBValue& value) {
    const TMBValue::Array& entering = value.arrayValue();
    for (const TMBValue& object : entering) checkNotNone(object, storageClassName(), "setMutableValue:");
    // Both arrays are held by values (shared, copied on write): the record takes the incoming one as it is.
    const TMBValue oldValue = mutableValue_;
    // A value of any other type, none included, is stored as an empty array, so the working side
    // always holds an array and setting none empties the property.
    const TMBValue incomingValue = value.type() == TMBValue::Type::Array ? value : TMBValue(TMBValue::Array{});
    // These references stay valid when the record's value is replaced below, because the two local
    // values keep both arrays alive.
    const TMBValue::Array& old = oldValue.arrayValue();
    const TMBValue::Array& incoming = incomingValue.arrayValue();
    // Leaving elements are handled before entering ones, so for an object found in both lists the
    // linking call is the last to run.
    unlinkLeaving(old);
    mutableValue_ = incomingValue;
    markModified();
    linkEntering(incoming);
    notifyChanged(old, incoming);
}

// The bound is the length of the chosen side; during a transaction the two sides can differ in
// length.
TMBValue TMBTransactionArrayProperty::objectAtIndex(std::size_t index, bool isMutable) const {
    const TMBValue::Array& list = arrayFromMutability(isMutable);
    if (index >= list.size())
        TMB_FAIL(storageClassName(), "objectAtIndex:fromMutability:",
                 TMBFormat("Index %lu beyond bounds of property “%@” (%lu elements)", index, propertyName(), list.size()));
    return list[index];
}

TMBValue::Array TMBTransactionArrayProperty::objectsAtIndexes(const TMBValue::IndexSet& indexes, bool isMutable) const {
    TMBValue::Array result;
    result.reserve(indexes.size());
    for (uint64_t index : indexes) result.push_back(objectAtIndex(index, isMutable));
    return result;
}

TMBValue::Array TMBTransactionArrayProperty::getObjects(TMBRange range, bool isMutable) const {
    const TMBValue::Array& list = arrayFromMutability(isMutable);
    // The sum is made in 64 bits so that a large location plus a length cannot wrap to a small
    // number. A range may end at the count: with 3 elements, location 1 and length 2 passes, and
    // location 3 and length 0 gives an empty array.
    if (static_cast<uint64_t>(range.location) + range.length > list.size())
        TMB_FAIL(storageClassName(), "getObjects:range:fromMutability:",
                 TMBFormat("Range %@ beyond bounds of property “%@” (%lu elements)", range.description(), propertyName(), list.size()));
    return TMBValue::Array(list.begin() + range.location, list.begin() + range.location + range.length);
}

// Makes a new view on each call; reuse is up to valueFromMutability, which remembers the last one
// made for each side.
TMBRef<TMBObject> TMBTransactionArrayProperty::immutableProxyForValue(bool isMutable) {
    return TMBTransactionArrayProxy::proxyForProperty(*this, isMutable);
}

TMBRef<TMBObject> TMBTransactionArrayProperty::mutatorProxy() { return TMBMake<TMBTransactionMutableArrayView>(*this); }

// A positive twinSide turns elements into their mutable twins, a negative one into their immutable
// twins, and zero takes them as they are. The result is built apart and assigned last, so the
// source is still whole while it is read.
void TMBTransactionArrayProperty::transferCollection(const TMBValue& from, TMBValue& to, int twinSide) const {
    const TMBValue::Array& source = from.arrayValue();
    TMBValue::Array converted;
    converted.reserve(source.size());
    for (const TMBValue& v : source) converted.push_back(twinSide > 0 ? mutableTwinOf(v) : twinSide < 0 ? immutableTwinOf(v) : v);
    to = TMBValue(std::move(converted));
}

void TMBTransactionArrayProperty::forEachElement(const TMBValue& collection, const std::function<void(const TMBValue&)>& body) const {
    for (const TMBValue& v : collection.arrayValue()) body(v);
}

// Order and duplicates are kept, as each element is substituted on its own and appended to a new
// array.
TMBValue TMBTransactionArrayProperty::copyCollection(const TMBValue& original, bool owning, bool mutableSide) const {
    TMBValue::Array copy;
    for (const TMBValue& v : original.arrayValue()) copy.push_back(substitutedValue(v, owning, mutableSide));
    return TMBValue(std::move(copy));
}

namespace {
// The same element on both sides: the same object (either twin of a transaction object) or an equal value.
bool isSameElement(const TMBValue& a, const TMBValue& b) {
    // If either side is not an object, the values themselves are compared.
    if (!a.isObject() || !b.isObject()) return a == b;
    auto* objectA = TMBto_transactionObject(a.objectPointer());
    auto* objectB = TMBto_transactionObject(b.objectPointer());
    // Both twins of a transaction object share one reference, so a committed element matches its
    // working twin even though the pointers differ.
    if (objectA && objectB) return objectA->transactionObjectReference() == objectB->transactionObjectReference();
    return a.objectPointer() == b.objectPointer();
}

// Covers first up to but not including end: 1 and 3 give {1, 2}, and equal bounds give an empty
// set. The hint at the end suits indexes that arrive in ascending order.
TMBValue::IndexSet indexRange(std::size_t first, std::size_t end) {
    TMBValue::IndexSet indexes;
    for (std::size_t i = first; i < end; ++i) indexes.insert(indexes.end(), i);
    return indexes;
}
}  // namespace

// Strips the common head and tail and reports only the span between them. A moved element is not
// recognised as a move: [a, b, c] to [c, a, b] has no common ends and comes out as a replacement
// of {0, 1, 2}.
std::vector<TMBKeyValueChange> TMBTransactionArrayProperty::changesBetween(const TMBValue& from, const TMBValue& to) const {
    const TMBValue::Array& before = from.arrayValue();
    const TMBValue::Array& after = to.arrayValue();
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && isSameElement(before[head], after[head])) ++head;
    std::size_t tail = 0;
    // The tail stops where the head ended, so that no element counts for both. From [a, a] to [a]
    // the head is 1 and the tail must stay 0, which gives a removal of {1}.
    while (tail < before.size() - head && tail < after.size() - head &&
           isSameElement(before[before.size() - 1 - tail], after[after.size() - 1 - tail]))
        ++tail;
    const std::size_t removed = before.size() - head - tail, inserted = after.size() - head - tail;
    using Kind = TMBKeyValueChange::Kind;
    if (removed == inserted) {
        // Equal lists give no change at all, so observers hear of none.
        if (removed == 0) return {};
        return {TMBKeyValueChange{Kind::Replacement, indexRange(head, head + removed)}};
    }
    std::vector<TMBKeyValueChange> changes;
    // Removal indexes refer to the old list and insertion indexes to the new one. From [a, b, c]
    // to [a, x, y, c] the head and tail are 1 each, giving a removal of {1} and then an insertion
    // of {1, 2}.
    if (removed) changes.push_back(TMBKeyValueChange{Kind::Removal, indexRange(head, head + removed)});
    if (inserted) changes.push_back(TMBKeyValueChange{Kind::Insertion, indexRange(head, head + inserted)});
    return changes;
}
