#pragma once
// Exported lookup and parent-link functions of the transaction library: storage record by property
// name (with the write checks for the mutable forms), and the maintenance of a
// child's back-link when it enters or leaves an owner's property.
#include <string_view>
#include <utility>

#include "TMBValue.h"

class TMBObject;
class TMBTransactionObject;
class TMBTransactionProperty;
class TMBTransactionPropertyDescription;

// The object as a transaction object, or null when it is none.
TMBTransactionObject* TMBto_transactionObject(const TMBObject* object);

// The record and whether the object is the mutable twin; raise "No primitive property for key".
std::pair<TMBTransactionProperty*, bool> TMBto_keyPropertyOfObject(const TMBTransactionObject& object, std::string_view propertyName);
// The same for writing: the object must be the mutable twin and a transaction must have begun.
std::pair<TMBTransactionProperty*, bool> TMBto_keyPropertyOfMutableObject(const TMBTransactionObject& object, std::string_view propertyName);

// Checks a value entering (linking) or leaving an owner's record and maintains the child's back-link
// when the owner's description names an inverse.
void TMBto_validateAndRelinkChild(TMBTransactionProperty& property, const TMBValue& value, bool linking);
void TMBto_relinkParentProperty(TMBTransactionProperty& childProperty, TMBTransactionProperty& ownerProperty, bool linking);
// Whether a child's to-one `link`, which the owner's property `owner` names as its inverse, is the
// back-link of the pair (held without owning the owner): always, unless the two are to-one
// properties that name each other, where the one declared TMBProperty::backLink is.
bool TMBto_isBackLinkOf(const TMBTransactionPropertyDescription& link, const TMBTransactionPropertyDescription& owner);
// Both write checks for an object (immutable twin, no transaction).
void TMBto_checkWritable(const TMBTransactionObject& object, const char* function);
