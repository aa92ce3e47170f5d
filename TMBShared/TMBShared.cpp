/*
 * Builds the library's error objects and answers simple questions about paths. The returnError and
 * returnCancel helpers store an error through an optional pointer and answer false, so a failing
 * function can report and leave in one return statement. Errors made from text share the
 * application domain and code, while cancellation has its own.
 */
#include "TMBShared.h"

#include <sys/stat.h>

#include "TMBFileManager.h"

TMBErrorRef TMBShared::appError(const std::string& text) {
    TMBValue info = TMBValue::Dictionary{};
    info.set(TMBError::descriptionKey, text);
    // The same text serves as description and as failure reason.
    info.set(TMBError::failureReasonKey, text);
    return TMBMake<TMBError>(TMBError::applicationDomain, TMBError::applicationCode, info);
}

TMBErrorRef TMBShared::appError(const std::string& text, const std::string& suggestion) {
    TMBErrorRef error = appError(text);
    TMBValue info = error->userInfo();
    info.set(TMBError::recoverySuggestionKey, suggestion);
    return TMBMake<TMBError>(TMBError::applicationDomain, TMBError::applicationCode, info);
}

TMBErrorRef TMBShared::cancelError() { return TMBMake<TMBError>(TMBError::cancelDomain, TMBError::userCancelledCode); }

bool TMBShared::returnError(TMBErrorRef* error, const std::string& text) {
    // A caller that does not want the details passes null; the answer is false either way.
    if (error) *error = appError(text);
    return false;
}

bool TMBShared::returnError(TMBErrorRef* error, const std::string& text, const std::string& suggestion) {
    if (error) *error = appError(text, suggestion);
    return false;
}

bool TMBShared::returnCancel(TMBErrorRef* error) {
    if (error) *error = cancelError();
    return false;
}

TMBErrorRef TMBShared::errorWithError(const TMBErrorRef& error, const TMBValue& object, const std::string& key) {
    // Keeps the old error's info and adds one entry, but the result has the application domain and
    // code whatever the old one had. Without an error it starts from an empty dictionary.
    TMBValue info = error ? error->userInfo() : TMBValue(TMBValue::Dictionary{});
    info.set(key, object);
    return TMBMake<TMBError>(TMBError::applicationDomain, TMBError::applicationCode, info);
}

TMBFileManager& TMBShared::threadFileManager() {
    // Built on a thread's first call and destroyed when that thread ends, so the reference must
    // not outlive the thread.
    thread_local TMBFileManager manager;
    return manager;
}

bool TMBShared::isDirectory(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as one.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool TMBShared::isNonDirectory(const std::string& path) {
    struct stat st;
    // Not the opposite of isDirectory: for a path that stat cannot reach, both answer false.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
