#include "TMBTransactionAccessors.h"

#include "TMBCopying.h"
#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBTransactionCollectionProperty.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"

namespace {
// Whether the declared type (the description's encoded type) fits the accessor's C++ type.
bool typeMatches(const std::string& declared, const char* accessorCode) {
    std::string_view code(accessorCode);
    if (declared == code) return true;
    if (code == "c") return declared == "C" || declared == "B";
    if (code == "i") return declared == "l";
    if (code == "I") return declared == "L";
    return false;
}
}  // namespace

int TMBTransactionPropertySlot::resolve(const TMBTransactionObject& object) const {
    TMBTransactionObjectReference* reference = object.transactionObjectReference();
    int found = reference->indexOfName(name_);
    if (found < 0) TMB_FAIL(object.className(), name_, "No primitive property for key");
    const TMBTransactionPropertyDescription& d = reference->classProperties().descriptions[static_cast<std::size_t>(found)];
    bool kindMatches = (d.propertyOptions() & TMBPropertyKindMask) == kind_;
    bool dynamic = !d.propertyAttributes()[TMBValue("D")].isNone();
    if (!kindMatches || !dynamic || !typeMatches(d.propertyEncodedType(), typeCode_))
        TMB_FAIL(object.className(), name_,
                 TMBFormat("Cannot synthesize methods for property “%@” of class “%@”", std::string(name_), object.className()));
    index_.store(found, std::memory_order_relaxed);
    return found;
}

TMBTransactionProperty& TMBTransactionPropertySlot::property(const TMBTransactionObject& object) const {
    return object.transactionObjectReference()->propertyAtIndex(static_cast<std::size_t>(index(object)));
}

TMBTransactionProperty& TMBTransactionPropertySlot::mutableProperty(const TMBTransactionObject& object) const {
    TMBto_checkWritable(object, name_);
    return property(object);
}

TMBRef<TMBObject> TMBTransactionPropertySlot::mutatorValue(const TMBTransactionObject& object) const {
    if (!object.isMutable()) TMB_FAIL(object.className(), name_, "Cannot change primitive property from immutable object");
    return static_cast<TMBTransactionCollectionProperty&>(property(object)).mutatorProxyValue();
}

void TMBTransactionPropertySlot::setValue(const TMBTransactionObject& object, const TMBValue& value) const {
    TMBTransactionProperty& record = mutableProperty(object);
    if ((record.propertyOptions() & TMBPropertyCopy) && value.isObject()) {
        auto* copyable = dynamic_cast<const TMBCopying*>(value.objectPointer());
        if (!copyable) TMB_FAIL(object.className(), name_, "Value for 'copy' property does not support NSCopying protocol");
        record.setMutableValue(TMBValue(copyable->copyObject()));
        return;
    }
    record.setMutableValue(value);
}
