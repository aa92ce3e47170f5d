/*
 * Lists the host files behind a volume's file segments by the byte offset where each begins, then
 * compares their present sizes with the recorded lengths as writing advances. The list is made
 * once, in the constructor, so it describes the arrangement the volume had at that moment. The
 * check moves a cursor through the list that lasts between calls, so a file that passed is not
 * looked at again.
 */
#include "TMJSourceLengthCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "TMBShared.h"
#include "TMBSourceFolderFile.h"
#include "TMBSourceVolume.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFMirrorFile.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMBVirtualUDFVolume.h"
#include "TMJStrings.h"

namespace {
// The source file whose bytes a volume file carries: itself or the original of a mirror.
TMBVirtualUDFSourceFile* sourceFileOf(TMBVirtualUDFFile* file) {
    if (!file) return nullptr;
    if (TMBVirtualUDFMirrorFile* mirror = file->asMirrorFile()) {
        TMBRef<TMBVirtualUDFFile> original = mirror->originalFile();
        return original ? original->asSourceFile() : nullptr;
    }
    return file->asSourceFile();
}
}  // namespace

TMJSourceLengthCheck::TMJSourceLengthCheck(TMBVirtualUDFVolume& volume, TMBSourceVolume& sourceVolume) {
    for (const TMBRef<TMBVirtualUDFNode>& node : volume.volumeNodes()) {
        TMBVirtualUDFFileSegment* segment = node->asFileSegment();
        TMBRef<TMBVirtualUDFFile> file = segment ? segment->segmentedFile() : nullptr;
        TMBVirtualUDFSourceFile* sourceFile = sourceFileOf(file.get());
        if (!sourceFile) continue;
        TMBRef<TMBSourceNode> source = sourceVolume.nodeForPath(sourceFile->sourceDirectoryPath(), sourceFile->sourceFileName());
        TMBSourceFolderFile* folderFile = source ? source->asMacFile() : nullptr;
        if (!folderFile) continue;
        // Widened before the multiplication, so the byte offset is computed in 64 bits.
        files_.push_back({uint64_t{segment->sectorStart()} * TMBVirtualUDFNode::sectorSize, folderFile->hostPath(),
                          sourceFile->byteLength()});
    }
    // Each host file once, where its data first begins.
    std::stable_sort(files_.begin(), files_.end(),
                     [](const File& a, const File& b) { return a.firstByteOffset < b.firstByteOffset; });
    std::set<std::string> listed;
    // insert() reports false for a path already listed, and the sort has put the lowest offset
    // first. A host file with segments at 4096 and 900000 keeps only the entry at 4096.
    std::erase_if(files_, [&listed](const File& file) { return !listed.insert(file.hostPath).second; });
}

bool TMJSourceLengthCheck::verifyFilesBeginningBefore(uint64_t endByteOffset, TMBErrorRef* error) {
    // A file that begins exactly at the end offset waits for a later call. On a mismatch the
    // cursor stays put, so asking again tests the same file again.
    for (; nextFile_ < files_.size() && files_[nextFile_].firstByteOffset < endByteOffset; ++nextFile_) {
        const File& file = files_[nextFile_];
        struct stat status {};
        // A file that cannot be looked up counts as length 0 and so differs from every recorded
        // length but 0.
        const uint64_t length = ::stat(file.hostPath.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
        if (length != file.byteLength)
            return TMBShared::returnError(
                error, TMJStrings::table().format(TMJMessage::sourceFileLengthChanged, file.hostPath, length, file.byteLength));
    }
    return true;
}
