/*
 * Gathers stateless static helpers, apart from one file manager kept for each thread. The error
 * helpers build on appError and cancelError, and the dictionary helpers wrap TMBValue's own access
 * with fixed number types. The setters take the value before the key, the reverse of
 * TMBValue::set, so swapped arguments can compile unnoticed where both are numbers or values.
 */
#pragma once
// Class-level helpers of the shared library: the error convention, file-type tests, the per-thread
// file manager and number-keyed dictionaries.
#include <cstdint>
#include <string>

#include "TMBError.h"
#include "TMBValue.h"

// Declared only, since the header needs no more than a reference to it.
class TMBFileManager;

class TMBShared {
public:
    // Errors.
    static TMBErrorRef appError(const std::string& text);
    // Adds a recovery suggestion to what the one-text form stores.
    static TMBErrorRef appError(const std::string& text, const std::string& suggestion);
    static TMBErrorRef cancelError();
    static bool returnError(TMBErrorRef* error, const std::string& text);
    static bool returnError(TMBErrorRef* error, const std::string& text, const std::string& suggestion);
    // Like returnError, but reports a user cancellation, which isCancel can tell from a real
    // failure.
    static bool returnCancel(TMBErrorRef* error);
    // An empty reference means no error and so is not a cancellation.
    static bool isCancel(const TMBErrorRef& error) { return error && error->isCancel(); }
    // Returns a new error with the object added under the key; an existing entry for that key is
    // replaced.
    static TMBErrorRef errorWithError(const TMBErrorRef& error, const TMBValue& object, const std::string& key);

    // File system.
    static TMBFileManager& threadFileManager();
    static bool isDirectory(const std::string& path);
    static bool isNonDirectory(const std::string& path);

    // Dictionaries with number keys or values (numbers of any width with equal values are equal keys).
    static void setInteger(TMBValue& dictionary, int64_t value, const TMBValue& key) { dictionary.set(key, TMBValue(static_cast<long long>(value))); }
    // The cast gives TMBValue one fixed type, because uint64_t is unsigned long on some platforms
    // and unsigned long long on others.
    static void setUnsignedInteger(TMBValue& dictionary, uint64_t value, const TMBValue& key) { dictionary.set(key, TMBValue(static_cast<unsigned long long>(value))); }
    // The long long forms forward to the integer ones, so values written by either can be read by
    // the other.
    static void setLongLong(TMBValue& dictionary, int64_t value, const TMBValue& key) { setInteger(dictionary, value, key); }
    static void setUnsignedLongLong(TMBValue& dictionary, uint64_t value, const TMBValue& key) { setUnsignedInteger(dictionary, value, key); }
    static void setBool(TMBValue& dictionary, bool value, const TMBValue& key) { dictionary.set(key, TMBValue(value)); }
    static int64_t integerForKey(const TMBValue& dictionary, const TMBValue& key) { return dictionary[key].int64Value(); }
    static uint64_t unsignedIntegerForKey(const TMBValue& dictionary, const TMBValue& key) { return dictionary[key].uint64Value(); }
    static int64_t longLongForKey(const TMBValue& dictionary, const TMBValue& key) { return integerForKey(dictionary, key); }
    static uint64_t unsignedLongLongForKey(const TMBValue& dictionary, const TMBValue& key) { return unsignedIntegerForKey(dictionary, key); }
    static bool boolForKey(const TMBValue& dictionary, const TMBValue& key) { return dictionary[key].boolValue(); }
    // Here the number is the key, yet it still comes last, after the object.
    static void setObjectForInteger(TMBValue& dictionary, TMBValue object, int64_t key) { dictionary.set(TMBValue(static_cast<long long>(key)), std::move(object)); }
    static void setObjectForUnsignedInteger(TMBValue& dictionary, TMBValue object, uint64_t key) { dictionary.set(TMBValue(static_cast<unsigned long long>(key)), std::move(object)); }
    // Hands back a reference, not a copy: copy the value before changing or dropping the
    // dictionary if it is needed afterwards.
    static const TMBValue& objectForInteger(const TMBValue& dictionary, int64_t key) { return dictionary[TMBValue(static_cast<long long>(key))]; }
    static const TMBValue& objectForUnsignedInteger(const TMBValue& dictionary, uint64_t key) { return dictionary[TMBValue(static_cast<unsigned long long>(key))]; }
};
