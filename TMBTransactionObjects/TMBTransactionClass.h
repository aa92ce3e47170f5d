#pragma once
// Run-time description of a transaction object class: its name, superclass, how to allocate a bare
// instance (for twins, copies and archives) and where its own property descriptions come from.
// Every class registers itself by name so that archives can name classes (known classes only).
#include <string>
#include <string_view>
#include <vector>

class TMBTransactionObject;
class TMBTransactionPropertyDescription;
using TMBTransactionPropertyDescriptions = std::vector<TMBTransactionPropertyDescription>;

class TMBTransactionClass {
public:
    using Allocator = TMBTransactionObject* (*)();
    using DescriptionsFunction = TMBTransactionPropertyDescriptions (*)();

    TMBTransactionClass(const char* name, const TMBTransactionClass* superclass, Allocator allocate,
                        DescriptionsFunction ownDescriptions);

    const std::string& name() const { return name_; }
    const TMBTransactionClass* superclass() const { return superclass_; }
    // A new instance with the base initialisation only (no twin); null for abstract classes.
    TMBTransactionObject* allocate() const { return allocate_ ? allocate_() : nullptr; }
    bool isConcrete() const { return allocate_ != nullptr; }
    // The descriptions this class itself declares; null when it declares none.
    DescriptionsFunction ownDescriptions() const { return ownDescriptions_; }
    bool isSubclassOf(const TMBTransactionClass& other) const;
    // True for TMBTransactionObject and TMBTransactionRootObject, whose subclasses inherit no properties.
    bool isBaseClass() const;

    static const TMBTransactionClass* classNamed(std::string_view name);

private:
    std::string name_;
    const TMBTransactionClass* superclass_;
    Allocator allocate_;
    DescriptionsFunction ownDescriptions_;
};
