// Every transaction class of every library: its declarations resolve, every inverse names a
// property of a class its values can belong to, and of two to-one properties that name each other
// one is declared the back-link.
#include <gtest/gtest.h>

#include "TMBTransactionClass.h"
#include "TMBSourceUDFVolume.h"
#include "TMBTransactionClassProperties.h"
#include "TMBVirtualUDFVolume.h"
#include "TMDIGButton.h"
#include "TMDIndexFile.h"
#include "TMJModel.h"

namespace {

// Whether `objectClass` or one of its registered subclasses declares a property named `name`.
bool someClassDeclares(const std::vector<const TMBTransactionClass*>& all, const TMBTransactionClass* objectClass, const std::string& name) {
    for (const TMBTransactionClass* candidate : all) {
        if (objectClass && !candidate->isSubclassOf(*objectClass)) continue;
        if (candidate->properties().indexOfName(name) >= 0) return true;
    }
    return false;
}

// The to-one properties of `objectClass` or its registered subclasses named `name` that name
// `inverse` as their inverse.
std::vector<const TMBTransactionPropertyDescription*> toOnePartners(const std::vector<const TMBTransactionClass*>& all,
                                                                    const TMBTransactionClass* objectClass,
                                                                    const std::string& name, const std::string& inverse) {
    std::vector<const TMBTransactionPropertyDescription*> partners;
    for (const TMBTransactionClass* candidate : all) {
        if (objectClass && !candidate->isSubclassOf(*objectClass)) continue;
        const int index = candidate->properties().indexOfName(name);
        if (index < 0) continue;
        const TMBTransactionPropertyDescription& d = candidate->properties().descriptions[static_cast<std::size_t>(index)];
        if (!d.isToMany() && d.inversePropertyName() == inverse) partners.push_back(&d);
    }
    return partners;
}

}  // namespace

TEST(TMJTransactionClasses, EveryDeclarationOfEveryLibraryResolves) {
    const std::vector<const TMBTransactionClass*> all = TMBTransactionClass::allClasses();
    for (const TMBTransactionClass* known : {&TMDIndexFile::transactionClass(), &TMDIGButton::transactionClass(),
                                             &TMBVirtualUDFVolume::transactionClass(), &TMBSourceUDFVolume::transactionClass(),
                                             &TMJModel::transactionClass()})
        EXPECT_EQ(TMBTransactionClass::classNamed(known->name()), known);
    for (const TMBTransactionClass* objectClass : all) {
        SCOPED_TRACE(objectClass->name());
        ASSERT_NO_THROW(objectClass->properties());
        for (const TMBTransactionPropertyDescription& d : objectClass->properties().descriptions) {
            if (!d.hasInverse()) continue;
            EXPECT_TRUE(someClassDeclares(all, d.valueClass(), d.inversePropertyName()))
                << d.propertyName() << " names the inverse " << d.inversePropertyName() << ", which no class of its values declares";
            // Two to-one properties that name each other: exactly one of them is the declared back-link.
            if (d.isToMany()) continue;
            for (const TMBTransactionPropertyDescription* partner : toOnePartners(all, d.valueClass(), d.inversePropertyName(), d.propertyName()))
                EXPECT_NE(d.isDeclaredBackLink(), partner->isDeclaredBackLink())
                    << d.propertyName() << " and " << partner->propertyName() << " name each other: declare one of them TMBProperty::backLink";
        }
    }
}
