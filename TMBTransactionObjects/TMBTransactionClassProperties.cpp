/*
 * Builds the property table of a class by starting from a copy of its superclass's table and
 * appending the class's own descriptions, sorted by name. The own descriptions are checked among
 * themselves after sorting, then against the inherited names as they are appended. Building goes
 * up the superclass chain through properties(), so ancestors are complete first.
 */
#include "TMBTransactionClassProperties.h"

#include <algorithm>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBTransactionClass.h"

namespace {
// Needs the descriptions sorted by name, since it finds duplicates by comparing neighbours.
void checkOwnDescriptions(const TMBTransactionPropertyDescriptions& own, const std::string& className) {
    for (std::size_t i = 0; i < own.size(); ++i) {
        const TMBTransactionPropertyDescription& d = own[i];
        const std::string& name = d.propertyName();
        if (i > 0 && own[i - 1].propertyName() == name)
            TMB_FAIL("TMBTransactionClassProperties", "merged", TMBFormat("Property “%@” of class “%@” is declared twice", name, className));
        if (d.propertyOptions() & ~(TMBPropertyDeclarableOptions | TMBPropertyReadOnly | TMBPropertyCopy))
            TMB_FAIL("TMBTransactionClassProperties", "merged", TMBFormat("Unknown option for property “%@” of class “%@”", name, className));
        uint32_t kinds = d.propertyOptions() & TMBPropertyKindMask;
        // Clearing the lowest set bit leaves something only when two or more kinds are set: binary
        // 011 & 010 is 010 and fails, while 100 & 011 is 0 and passes. No kind at all also passes
        // and means a to-one property.
        if (kinds & (kinds - 1))
            TMB_FAIL("TMBTransactionClassProperties", "merged",
                     TMBFormat("Property option must specify only one of array or set or dictionary for property “%@” of class “%@”", name, className));
        if (d.isDeclaredBackLink() && kinds)
            TMB_FAIL("TMBTransactionClassProperties", "merged",
                     TMBFormat("Back-link property “%@” of class “%@” must be a to-one property", name, className));
    }
}
}  // namespace

TMBTransactionClassProperties TMBTransactionClassProperties::merged(const TMBTransactionClass& objectClass) {
    TMBTransactionClassProperties result;
    result.objectClass = &objectClass;
    const TMBTransactionClass* superclass = objectClass.superclass();
    // A base class, or a class directly below one, starts with an empty table.
    if (superclass && !objectClass.isBaseClass() && !superclass->isBaseClass()) {
        // Copying the table as it is gives an inherited property the same index in every subclass.
        result.descriptions = superclass->properties().descriptions;
        result.indexesByName = superclass->properties().indexesByName;
    }
    TMBTransactionPropertyDescriptions own;
    if (objectClass.ownDescriptions()) own = objectClass.ownDescriptions()();
    // Sorting makes the indexes independent of the order of declaration, and the duplicate check
    // relies on it.
    std::stable_sort(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.propertyName() < b.propertyName(); });
    const std::string& className = objectClass.name();
    checkOwnDescriptions(own, className);
    for (TMBTransactionPropertyDescription& d : own) {
        // Duplicates among the own names have been ruled out above, so a hit here is an inherited
        // name.
        if (result.indexesByName.count(d.propertyName()))
            TMB_FAIL("TMBTransactionClassProperties", "merged",
                     TMBFormat("Property “%@” of class “%@” duplicates property in superclass “%@”", d.propertyName(), className,
                               superclass ? superclass->name() : std::string()));
        // The size before the append is the index the description gets: after 3 inherited ones,
        // the first own one gets 3. The name is read before the description is moved away.
        result.indexesByName[d.propertyName()] = result.descriptions.size();
        result.descriptions.push_back(std::move(d));
    }
    return result;
}
