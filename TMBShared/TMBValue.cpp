/*
 * Compares, hashes, reads and prints a tagged value kept in one variant. Readers look for their
 * own alternative in storage_ and fall back to shared constant empties, so callers can chain
 * lookups without testing types first. Number comparison and hashing both go through integral(),
 * which brings the different widths to one form; set and dictionary lookups rely on the two
 * agreeing. Changes to a dictionary go through its mutable accessor, which unshares the storage
 * first.
 */
#include "TMBValue.h"

#include <cmath>
#include <functional>

#include "TMBFormat.h"

namespace {

// Returned by reference when a reader finds another type, so these must outlive the callers'
// references; a local would dangle.
const std::string emptyString;
const TMBValue::Bytes emptyBytes;
const TMBValue::IndexSet emptyIndexSet;
const TMBValue::Array emptyArray;
const TMBValue::Set emptySet;
const TMBValue::Dictionary emptyDictionary;
const TMBValue noneValue;

// An integral number as (negative, magnitude) so that signed and unsigned widths compare exactly.
bool integral(const TMBValue::Number& n, bool& negative, uint64_t& magnitude) {
    using Kind = TMBValue::Number::Kind;
    switch (n.kind) {
    case Kind::Bool:
    case Kind::Signed:
        negative = n.s < 0;
        // Negating after the cast to unsigned avoids signed overflow at the lowest value:
        // INT64_MIN casts to 2^63, and 0 - 2^63 is again 2^63, its magnitude.
        magnitude = negative ? 0 - static_cast<uint64_t>(n.s) : static_cast<uint64_t>(n.s);
        return true;
    case Kind::Unsigned:
        negative = false;
        magnitude = n.u;
        return true;
    case Kind::Floating: {
        // The bound is 2^64, the first power of two a uint64_t cannot hold. Writing the test as a
        // negated less-than also turns away NaN, for which less-than is false. A value such as 2.5
        // fails the trunc test.
        if (!(std::fabs(n.f) < 18446744073709551616.0) || std::trunc(n.f) != n.f) return false;
        // -0.0 is not below 0, so it comes out as (false, 0), just like integer 0.
        negative = n.f < 0;
        magnitude = static_cast<uint64_t>(std::fabs(n.f));
        return true;
    }
    }
    return false;
}

double asDouble(const TMBValue::Number& n) {
    using Kind = TMBValue::Number::Kind;
    switch (n.kind) {
    case Kind::Bool:
    case Kind::Signed: return static_cast<double>(n.s);
    case Kind::Unsigned: return static_cast<double>(n.u);
    case Kind::Floating: return n.f;
    }
    return 0;
}

}  // namespace

bool TMBValue::Number::operator==(const Number& other) const {
    bool na = false, nb = false;
    uint64_t ma = 0, mb = 0;
    bool ia = integral(*this, na, ma), ib = integral(other, nb, mb);
    // Integral numbers compare exactly: Signed 2^53 + 1 and Floating 2^53 differ here, though both
    // would be 2^53 as doubles. Other pairs compare as doubles, so NaN does not even equal itself.
    if (ia && ib) return na == nb && ma == mb;
    return asDouble(*this) == asDouble(other);
}

// The truth value lives in s like a signed number, so true equals 1 and 1.0.
TMBValue::TMBValue(bool v) {
    Number n;
    n.kind = Number::Kind::Bool;
    n.s = v ? 1 : 0;
    storage_ = n;
}

TMBValue::TMBValue(long long v) {
    Number n;
    n.kind = Number::Kind::Signed;
    n.s = v;
    storage_ = n;
}

TMBValue::TMBValue(unsigned long long v) {
    Number n;
    n.kind = Number::Kind::Unsigned;
    n.u = v;
    storage_ = n;
}

TMBValue::TMBValue(double v) {
    Number n;
    n.kind = Number::Kind::Floating;
    n.f = v;
    storage_ = n;
}

// Converts without a range check: an Unsigned above INT64_MAX wraps (2^64 - 1 reads as -1), and a
// Floating drops its fraction toward zero, 2.9 giving 2 and -2.9 giving -2.
int64_t TMBValue::int64Value() const {
    const Number* n = number();
    if (!n) return 0;
    switch (n->kind) {
    case Number::Kind::Bool:
    case Number::Kind::Signed: return n->s;
    case Number::Kind::Unsigned: return static_cast<int64_t>(n->u);
    case Number::Kind::Floating: return static_cast<int64_t>(n->f);
    }
    return 0;
}

// Only Unsigned is read directly; other kinds pass through int64Value, so Signed -1 comes back as
// 2^64 - 1.
uint64_t TMBValue::uint64Value() const {
    const Number* n = number();
    if (n && n->kind == Number::Kind::Unsigned) return n->u;
    return static_cast<uint64_t>(int64Value());
}

double TMBValue::doubleValue() const {
    const Number* n = number();
    return n ? asDouble(*n) : 0;
}

const std::string& TMBValue::stringValue() const {
    const auto* p = std::get_if<std::string>(&storage_);
    return p ? *p : emptyString;
}

const TMBValue::Bytes& TMBValue::dataValue() const {
    const auto* p = std::get_if<std::shared_ptr<const Bytes>>(&storage_);
    // The pointer is tested as well as the type because a Data value can be built from a null
    // shared_ptr; it then reads as empty.
    return p && *p ? **p : emptyBytes;
}

// Shares ownership, so the bytes can outlive this value without a copy. For other types the answer
// is null, where dataValue gives an empty vector.
std::shared_ptr<const TMBValue::Bytes> TMBValue::sharedData() const {
    const auto* p = std::get_if<std::shared_ptr<const Bytes>>(&storage_);
    return p ? *p : nullptr;
}

const TMBValue::IndexSet& TMBValue::indexSetValue() const {
    const auto* p = std::get_if<std::shared_ptr<IndexSet>>(&storage_);
    return p && *p ? **p : emptyIndexSet;
}

const TMBValue::Array& TMBValue::arrayValue() const {
    const auto* p = std::get_if<std::shared_ptr<Array>>(&storage_);
    return p && *p ? **p : emptyArray;
}

const TMBValue::Set& TMBValue::setValue() const {
    const auto* p = std::get_if<std::shared_ptr<Set>>(&storage_);
    return p && *p ? **p : emptySet;
}

const TMBValue::Dictionary& TMBValue::dictionaryValue() const {
    const auto* p = std::get_if<std::shared_ptr<Dictionary>>(&storage_);
    return p && *p ? **p : emptyDictionary;
}

TMBRef<TMBObject> TMBValue::objectValue() const {
    const auto* p = std::get_if<TMBRef<TMBObject>>(&storage_);
    return p ? *p : TMBRef<TMBObject>();
}

// A missing key and a value that is no dictionary both end at noneValue. A found reference points
// into the dictionary and is good only while that entry exists.
const TMBValue& TMBValue::operator[](const TMBValue& key) const {
    const Dictionary& d = dictionaryValue();
    auto it = d.find(key);
    return it == d.end() ? noneValue : it->second;
}

// Storing None removes the key, so no None entry is left behind. The mutable access comes first in
// either case: a value of another type becomes an empty dictionary even when there is nothing to
// erase.
void TMBValue::set(const TMBValue& key, TMBValue value) {
    Dictionary& d = mutableDictionary();
    if (value.isNone())
        d.erase(key);
    else
        d[key] = std::move(value);
}

// Strings count bytes, not characters; types without elements answer 0.
std::size_t TMBValue::count() const {
    switch (type()) {
    case Type::Array: return arrayValue().size();
    case Type::Set: return setValue().size();
    case Type::Dictionary: return dictionaryValue().size();
    case Type::IndexSet: return indexSetValue().size();
    case Type::Data: return dataValue().size();
    case Type::String: return stringValue().size();
    default: return 0;
    }
}

// Collections and bytes are compared through their readers because storage_ holds shared pointers
// to them, and comparing those would test identity instead of contents. The default case covers
// alternatives held by value, where the variant's own comparison is enough.
bool TMBValue::operator==(const TMBValue& other) const {
    if (type() != other.type()) return false;
    switch (type()) {
    case Type::Data: return dataValue() == other.dataValue();
    case Type::IndexSet: return indexSetValue() == other.indexSetValue();
    case Type::Array: return arrayValue() == other.arrayValue();
    case Type::Set: return setValue() == other.setValue();
    case Type::Dictionary: return dictionaryValue() == other.dictionaryValue();
    case Type::Object: {
        TMBRef<TMBObject> a = objectValue(), b = other.objectValue();
        // The pointer test settles the same object without calling isEqual. The constructors turn
        // a null reference into None, so an Object value is built with an object to dereference.
        return a.get() == b.get() || a->isEqual(*b);
    }
    default: return storage_ == other.storage_;
    }
}

std::size_t TMBValue::hash() const {
    std::size_t seed = static_cast<std::size_t>(type()) * 0x9E3779B97F4A7C15ull;
    switch (type()) {
    case Type::None: return seed;
    case Type::Number: {
        bool negative = false;
        uint64_t magnitude = 0;
        // Integral numbers hash by their two's complement bits whatever their kind: Signed -1 and
        // Floating -1.0 both have magnitude 1 and hash 2^64 - 1. Only a Floating can fail
        // integral(), so the fallback may read f.
        if (integral(*number(), negative, magnitude))
            return std::hash<uint64_t>()(negative ? 0 - magnitude : magnitude);
        return std::hash<double>()(number()->f);
    }
    case Type::String: return std::hash<std::string>()(stringValue());
    case Type::Data: {
        const Bytes& b = dataValue();
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
    case Type::Point: return pointValue().hash();
    case Type::Size: return sizeValue().hash();
    case Type::Rect: return rectValue().hash();
    case Type::Range: return rangeValue().hash();
    case Type::Range64: return range64Value().hash();
    case Type::Date: return std::hash<double>()(dateValue().secondsSince1970);
    // Only type and size enter the hash, because equal unordered containers may iterate in
    // different orders. Collections of the same type and size therefore collide and are told apart
    // by operator==, which makes lookups slow when many of them serve as keys.
    case Type::IndexSet:
    case Type::Array:
    case Type::Set:
    case Type::Dictionary: return seed ^ count();
    case Type::Object: return objectValue()->hash();
    }
    return seed;
}

std::string TMBValue::description() const {
    switch (type()) {
    case Type::None: return "(null)";
    case Type::Number: {
        const Number* n = number();
        if (n->kind == Number::Kind::Unsigned) return std::to_string(n->u);
        if (n->kind == Number::Kind::Floating) return TMBFormat("%g", n->f);
        return std::to_string(n->s);
    }
    case Type::String: return stringValue();
    case Type::Data: return TMBFormat("<%lu bytes>", dataValue().size());
    case Type::Point: return pointValue().description();
    case Type::Size: return sizeValue().description();
    case Type::Rect: return rectValue().description();
    case Type::Range: return rangeValue().description();
    case Type::Range64: return range64Value().description();
    case Type::Date: return TMBFormat("%f", dateValue().secondsSince1970);
    case Type::IndexSet: return TMBFormat("<%lu indexes>", count());
    case Type::Array: {
        std::string s = "(";
        for (const TMBValue& v : arrayValue()) s += (s.size() > 1 ? ", " : "") + v.description();
        return s + ")";
    }
    case Type::Set: return TMBFormat("{(%lu objects)}", count());
    case Type::Dictionary: {
        // The size test adds a separator once something follows the brace. Entries come in the
        // map's iteration order, which is unspecified, so equal dictionaries may print
        // differently.
        std::string s = "{";
        for (const auto& [k, v] : dictionaryValue()) s += (s.size() > 1 ? "; " : "") + k.description() + " = " + v.description();
        return s + "}";
    }
    case Type::Object: return objectValue()->description();
    }
    return {};
}

std::size_t TMBValueHash::operator()(const TMBValue& v) const { return v.hash(); }
