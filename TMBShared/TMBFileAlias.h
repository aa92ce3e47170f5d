#pragma once
// A lasting reference to a file or folder that follows a change of its name: it records the path,
// the parent folder, the name, the device and inode, the size and the modification time, and finds
// the file again by its path while that is still the same file, else by its inode in the recorded
// parent folder (a rename, which updates the record). Archived as the record's bytes.
#include <cstdint>
#include <span>
#include <string>

#include "TMBError.h"
#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBValue.h"

class TMBFileAlias : public TMBObject {
public:
    struct Record {
        std::string path;        // absolute
        std::string parentPath;  // the folder that holds it
        std::string name;        // its name in that folder
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t byteLength = 0;
        int64_t modificationTime = 0;  // nanoseconds since 1970
    };

    // aliasWithPath: the alias of an existing file or folder (a relative path is taken from the
    // current folder). Null with an error naming the path when it cannot be examined.
    static TMBRef<TMBFileAlias> aliasWithPath(const std::string& path, TMBErrorRef* error);
    // aliasWithData: the alias of a record's bytes (data()); null when they are not one.
    static TMBRef<TMBFileAlias> aliasWithData(std::span<const uint8_t> data);
    TMBValue::Bytes data() const;

    // Finds the file: the recorded path when it still names the same device and inode, else the entry
    // of the recorded parent folder with them, which then becomes the recorded path and name, else
    // whatever now stands at the recorded path (a source restored from a copy), whose device and
    // inode are then recorded; changed() tells both. False with an error naming the recorded path
    // when nothing is found.
    bool resolve(TMBErrorRef* error);
    // setPath:error: records another existing file or folder; false with an error naming the path.
    bool setPath(const std::string& path, TMBErrorRef* error);

    // The path as last recorded or resolved.
    const std::string& path() const { return record_.path; }
    // The recorded name, known even when the file cannot be found.
    const std::string& target() const { return record_.name; }
    // The last resolution had to update the record.
    bool changed() const { return changed_; }
    const Record& record() const { return record_; }

    std::string className() const override { return "TMBFileAlias"; }
    std::string description() const override { return record_.path; }
    bool isEqual(const TMBObject& other) const override;

    // Longest path or name a record holds.
    static constexpr std::size_t maximumPathLength = 65536;

private:
    bool findInParentFolder();
    bool takeReplacementAtPath();

    Record record_;
    bool changed_ = false;
};
