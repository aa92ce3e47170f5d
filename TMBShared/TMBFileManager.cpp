/*
 * Wraps std::filesystem in its error_code form, so a failed operation comes back as false with the
 * error filled in instead of as an exception. The operations that take an error pass their code to
 * fail, which words the message from the action, the path and the system's text.
 */
#include "TMBFileManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "TMBFormat.h"
#include "TMBShared.h"

namespace fs = std::filesystem;

namespace {
bool fail(TMBErrorRef* error, const char* action, const std::string& path, const std::error_code& code) {
    return TMBShared::returnError(error, TMBFormat("Could not %s \"%@\": %@", action, path, code.message()));
}
}  // namespace

bool TMBFileManager::fileExists(const std::string& path) const {
    // The link itself is examined, not its target, so a dangling symbolic link still exists here.
    // When the status can't be read, the answer is false.
    std::error_code code;
    return fs::exists(fs::symlink_status(path, code));
}

bool TMBFileManager::createDirectory(const std::string& path, TMBErrorRef* error) {
    std::error_code code;
    fs::create_directories(path, code);
    // The code decides, not the return value: create_directories also returns false when the
    // folder is already there, which counts as success.
    return code ? fail(error, "create the folder", path, code) : true;
}

bool TMBFileManager::removeItem(const std::string& path, TMBErrorRef* error) {
    std::error_code code;
    // Removing a path that doesn't exist is no error and gives true.
    fs::remove_all(path, code);
    return code ? fail(error, "remove", path, code) : true;
}

bool TMBFileManager::moveItem(const std::string& from, const std::string& to, TMBErrorRef* error) {
    std::error_code code;
    fs::rename(from, to, code);
    return code ? fail(error, "move", from, code) : true;
}

bool TMBFileManager::contentsOfDirectory(const std::string& path, std::vector<std::string>& names, TMBErrorRef* error) {
    std::error_code code;
    names.clear();
    for (fs::directory_iterator it(path, code), end; !code && it != end; it.increment(code))
        names.push_back(it->path().filename().string());
    if (code) return fail(error, "read the folder", path, code);
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return true;
}
