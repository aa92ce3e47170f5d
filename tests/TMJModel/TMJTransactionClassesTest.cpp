// Every transaction class of every library: its declarations resolve, and every inverse names a
// property of a class its values can belong to.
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
        }
    }
}
