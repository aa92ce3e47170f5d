#include "TMBTransactionClass.h"

#include <mutex>
#include <unordered_map>

#include "TMBTransactionObject.h"
#include "TMBTransactionRootObject.h"

namespace {
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, const TMBTransactionClass*> classes;
};
Registry& registry() {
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
    r.classes.emplace(name_, this);
}

bool TMBTransactionClass::isSubclassOf(const TMBTransactionClass& other) const {
    for (const TMBTransactionClass* c = this; c; c = c->superclass_)
        if (c == &other) return true;
    return false;
}

bool TMBTransactionClass::isBaseClass() const {
    return this == &TMBTransactionObject::transactionClass() || this == &TMBTransactionRootObject::transactionClass();
}

const TMBTransactionClass* TMBTransactionClass::classNamed(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(std::string(name));
    return it == r.classes.end() ? nullptr : it->second;
}
