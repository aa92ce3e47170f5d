#pragma once
// Run-time description of a transaction object class: its name, superclass, the size of an instance,
// how to build a bare one in place (for twins, copies and archives), and its merged property
// descriptions (built once, on first use, and shared by every tree).
// Every class registers itself by name so that archives can name classes (known classes only).
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "TMBTransactionPropertyDescription.h"

class TMBTransactionObject;
struct TMBTransactionClassProperties;

class TMBTransactionClass {
public:
    using Constructor = TMBTransactionObject* (*)(void* where);
    using DescriptionsFunction = TMBTransactionPropertyDescriptions (*)();

    TMBTransactionClass(const char* name, const TMBTransactionClass* superclass, std::size_t instanceSize,
                        std::size_t instanceAlignment, Constructor construct, DescriptionsFunction ownDescriptions);
    ~TMBTransactionClass();

    const std::string& name() const { return name_; }
    const TMBTransactionClass* superclass() const { return superclass_; }
    // Builds an instance with the base initialisation only (no twin) at `where` (instanceSize bytes,
    // aligned to instanceAlignment); concrete classes only.
    TMBTransactionObject* constructAt(void* where) const { return construct_(where); }
    std::size_t instanceSize() const { return instanceSize_; }
    std::size_t instanceAlignment() const { return instanceAlignment_; }
    bool isConcrete() const { return construct_ != nullptr; }
    // The descriptions this class itself declares; null when it declares none.
    DescriptionsFunction ownDescriptions() const { return ownDescriptions_; }
    // The merged descriptions of the class (thread-safe; built on the first call).
    const TMBTransactionClassProperties& properties() const;
    bool isSubclassOf(const TMBTransactionClass& other) const {
        for (const TMBTransactionClass* c = this; c; c = c->superclass_)
            if (c == &other) return true;
        return false;
    }
    // True for TMBTransactionObject and TMBTransactionRootObject, whose subclasses inherit no properties.
    bool isBaseClass() const;

    static const TMBTransactionClass* classNamed(std::string_view name);
    // Every registered class, by name.
    static std::vector<const TMBTransactionClass*> allClasses();

private:
    std::string name_;
    const TMBTransactionClass* superclass_;
    std::size_t instanceSize_, instanceAlignment_;
    Constructor construct_;
    DescriptionsFunction ownDescriptions_;
    mutable std::once_flag propertiesBuilt_;
    mutable std::unique_ptr<const TMBTransactionClassProperties> properties_;
};
