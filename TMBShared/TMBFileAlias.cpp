/*
 * Records where a file is and which file it is, then finds it again from that record. setPath
 * fills the record from the file system, and resolve tries the recorded path, then the parent
 * folder, then whatever stands at the path, updating the record in the last two cases. data and
 * aliasWithData turn the record into bytes and back, and must agree on the order and width of the
 * fields.
 */
#include "TMBFileAlias.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMBShared.h"
#include "TMBSharedStrings.h"

namespace fs = std::filesystem;

namespace {
// Record bytes: "TMBA", a version byte, three strings (32-bit big-endian length, UTF-8 bytes): path,
// parent folder, name; then device, inode, size and modification time as 64-bit big-endian numbers.
constexpr uint32_t recordMagic = 0x544D4241;  // "TMBA"
constexpr uint8_t recordVersion = 1;

// stat follows symbolic links, so the identity recorded for a link is that of its target. On
// failure errno holds the reason, which setPath reports.
bool statOfPath(const std::string& path, struct stat& status) { return ::stat(path.c_str(), &status) == 0; }

int64_t modificationTimeOf(const struct stat& status) {
    // Seconds are widened to 64 bits before the multiplication; 1 s and 5 ns give 1000000005.
    return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

bool isSameFile(const struct stat& status, const TMBFileAlias::Record& record) {
    // Inode numbers are unique only within one device, so both must match.
    return static_cast<uint64_t>(status.st_dev) == record.device && static_cast<uint64_t>(status.st_ino) == record.inode;
}

TMBFileAlias::Record recordOf(const fs::path& path, const struct stat& status) {
    TMBFileAlias::Record record;
    record.path = path.string();
    record.parentPath = path.parent_path().string();
    record.name = path.filename().string();
    record.device = static_cast<uint64_t>(status.st_dev);
    record.inode = static_cast<uint64_t>(status.st_ino);
    record.byteLength = static_cast<uint64_t>(status.st_size);
    record.modificationTime = modificationTimeOf(status);
    return record;
}

// The absolute, normal form of a path, without a trailing separator.
fs::path absolutePath(const std::string& path) {
    std::error_code code;
    fs::path absolute = fs::absolute(path, code).lexically_normal();
    // A path such as "/a/b/" has an empty last part, which would leave the record without a name,
    // so it becomes "/a/b". The root has no name to recover and stays as it is.
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path()) absolute = absolute.parent_path();
    return absolute;
}

void writeString(TMBByteWriter& writer, const std::string& text) {
    // "abc" is written as 00 00 00 03 61 62 63, with no terminator.
    writer.u32be(static_cast<uint32_t>(text.size()));
    writer.append(std::string_view(text));
}

bool readString(TMBByteReader& reader, std::string& text) {
    const uint32_t length = reader.u32be();
    // The limit is tested before the text is read, so a damaged length field is refused without
    // asking for that many bytes.
    if (!reader.ok() || length > TMBFileAlias::maximumPathLength) return false;
    text = reader.string(length);
    return reader.ok();
}
}  // namespace

TMBRef<TMBFileAlias> TMBFileAlias::aliasWithPath(const std::string& path, TMBErrorRef* error) {
    TMBRef<TMBFileAlias> alias = TMBMake<TMBFileAlias>();
    if (!alias->setPath(path, error)) return nullptr;
    return alias;
}

bool TMBFileAlias::setPath(const std::string& path, TMBErrorRef* error) {
    const fs::path absolute = absolutePath(path);
    struct stat status {};
    int code = 0;
    if (path.empty()) code = ENOENT;
    else if (absolute.string().size() > maximumPathLength) code = ENAMETOOLONG;
    else if (!statOfPath(absolute.string(), status)) code = errno;
    if (code != 0) return TMBShared::returnError(error, TMBSharedStrings::table().format(TMBSharedMessage::aliasNotFound, path, std::strerror(code)));
    // The record is replaced only after every check has passed, so a failed call leaves the alias
    // as it was.
    record_ = recordOf(absolute, status);
    changed_ = false;
    return true;
}

bool TMBFileAlias::resolve(TMBErrorRef* error) {
    changed_ = false;
    struct stat status {};
    if (statOfPath(record_.path, status) && isSameFile(status, record_)) return true;
    // The order matters when a file was renamed and a new one took its old name: the alias follows
    // the recorded inode to the new name, and accepts the newcomer only if that inode is not in
    // the folder.
    if (findInParentFolder() || takeReplacementAtPath()) {
        changed_ = true;
        return true;
    }
    return TMBShared::returnError(error, TMBSharedStrings::table().format(TMBSharedMessage::aliasGone, record_.path));
}

bool TMBFileAlias::findInParentFolder() {
    std::error_code code;
    // The error code keeps the iterator from throwing; a folder that cannot be opened or read
    // further just ends the search. Subfolders are not entered, so a file moved elsewhere is not
    // found here.
    for (fs::directory_iterator it(record_.parentPath, code), end; !code && it != end; it.increment(code)) {
        struct stat status {};
        // An entry that cannot be examined, for instance one that has just been deleted, is
        // skipped and the search goes on.
        if (!statOfPath(it->path().string(), status) || !isSameFile(status, record_)) continue;
        // The parent folder, device and inode still hold, so only the path and name change. Size
        // and modification time keep their recorded values.
        record_.path = it->path().string();
        record_.name = it->path().filename().string();
        return true;
    }
    return false;
}

// A source restored or copied back under its recorded name is a new file there: the alias follows it,
// and whoever opens it checks that it is still what they recorded (a job verifies its digest).
bool TMBFileAlias::takeReplacementAtPath() {
    struct stat status {};
    if (!statOfPath(record_.path, status)) return false;
    record_.device = static_cast<uint64_t>(status.st_dev);
    record_.inode = static_cast<uint64_t>(status.st_ino);
    record_.byteLength = static_cast<uint64_t>(status.st_size);
    record_.modificationTime = modificationTimeOf(status);
    return true;
}

// Whether the last resolution changed the record is not stored, so an alias read back starts as
// unchanged.
TMBValue::Bytes TMBFileAlias::data() const {
    TMBByteWriter writer;
    writer.u32be(recordMagic);
    writer.u8(recordVersion);
    writeString(writer, record_.path);
    writeString(writer, record_.parentPath);
    writeString(writer, record_.name);
    writer.u64be(record_.device);
    writer.u64be(record_.inode);
    writer.u64be(record_.byteLength);
    // The cast keeps the bit pattern, so a time before 1970 survives: -1 is written as eight FF
    // bytes and read back as -1.
    writer.u64be(static_cast<uint64_t>(record_.modificationTime));
    return writer.take();
}

TMBRef<TMBFileAlias> TMBFileAlias::aliasWithData(std::span<const uint8_t> data) {
    TMBByteReader reader(data);
    if (reader.u32be() != recordMagic || reader.u8() != recordVersion || !reader.ok()) return nullptr;
    Record record;
    if (!readString(reader, record.path) || !readString(reader, record.parentPath) || !readString(reader, record.name))
        return nullptr;
    record.device = reader.u64be();
    record.inode = reader.u64be();
    record.byteLength = reader.u64be();
    record.modificationTime = static_cast<int64_t>(reader.u64be());
    // Bytes left over after the last field mean the data is not a record, so they are refused like
    // a record cut short.
    if (!reader.ok() || reader.remaining() != 0) return nullptr;
    // The three names must describe one absolute path, as setPath records them.
    const fs::path path(record.path);
    // "/a/b.iso" is accepted only with parent "/a" and name "b.iso"; otherwise resolve could
    // search a folder unrelated to the path.
    if (!path.is_absolute() || path.parent_path().string() != record.parentPath || path.filename().string() != record.name)
        return nullptr;
    // The file system is not consulted here; the file may be gone until resolve says otherwise.
    TMBRef<TMBFileAlias> alias = TMBMake<TMBFileAlias>();
    alias->record_ = std::move(record);
    return alias;
}

bool TMBFileAlias::isEqual(const TMBObject& other) const {
    const auto* alias = dynamic_cast<const TMBFileAlias*>(&other);
    // Size and modification time are left out, so two aliases of one file stay equal when its
    // contents changed between their recordings.
    return alias && alias->record_.path == record_.path && alias->record_.device == record_.device &&
           alias->record_.inode == record_.inode;
}
