#pragma once
// File operations of one thread (TMBShared::threadFileManager gives each thread its own); every
// operation reports failure through the error convention, naming the path.
#include <string>
#include <vector>

#include "TMBError.h"

class TMBFileManager {
public:
    bool fileExists(const std::string& path) const;
    bool createDirectory(const std::string& path, TMBErrorRef* error);
    bool removeItem(const std::string& path, TMBErrorRef* error);
    bool moveItem(const std::string& from, const std::string& to, TMBErrorRef* error);
    bool contentsOfDirectory(const std::string& path, std::vector<std::string>& names, TMBErrorRef* error);
};
