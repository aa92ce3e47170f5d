/*
 * Keeps one table of class descriptions by name and builds each class's merged properties when
 * first asked. Constructing a description enters it in the table, and the lookups share the
 * table's mutex. The merged properties are guarded by a flag of their own in each class, so
 * building them does not hold that mutex.
 */
#include "TMBTransactionClass.h"

#include <map>
#include <mutex>

#include "TMBTransactionClassProperties.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionRootObject.h"

namespace {
struct Registry {
    std::mutex mutex;
    // The transparent comparison lets classNamed search with a string view without building a
    // string.
    std::map<std::string, const TMBTransactionClass*, std::less<>> classes;
};
Registry& registry() {
    // A local static is made on first use, so descriptions that are static objects themselves can
    // register whatever the order of their initialisation.
    static Registry r;
    return r;
}
}  // namespace

TMBTransactionClass::TMBTransactionClass(const char* name, const TMBTransactionClass* superclass, std::size_t instanceSize,
                                         std::size_t instanceAlignment, Constructor construct, DescriptionsFunction ownDescriptions)
    : name_(name),
      superclass_(superclass),
      instanceSize_(instanceSize),
      instanceAlignment_(instanceAlignment),
      construct_(construct),
      ownDescriptions_(ownDescriptions) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The first description under a name stays: emplace leaves an existing entry alone.
    r.classes.emplace(name_, this);
}

TMBTransactionClass::~TMBTransactionClass() = default;

const TMBTransactionClassProperties& TMBTransactionClass::properties() const {
    // Merging asks the superclass for its properties, which uses that class's flag and so does not
    // wait on this one. If merging throws, the flag stays unset and the next call tries again.
    std::call_once(propertiesBuilt_, [this] {
        properties_ = std::make_unique<const TMBTransactionClassProperties>(TMBTransactionClassProperties::merged(*this));
    });
    return *properties_;
}

bool TMBTransactionClass::isBaseClass() const {
    return this == &TMBTransactionObject::transactionClass() || this == &TMBTransactionRootObject::transactionClass();
}

const TMBTransactionClass* TMBTransactionClass::classNamed(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}

std::vector<const TMBTransactionClass*> TMBTransactionClass::allClasses() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const TMBTransactionClass*> all;
    for (const auto& [name, objectClass] : r.classes) all.push_back(objectClass);
    return all;
}
