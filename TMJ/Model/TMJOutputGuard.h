#pragma once
// The rule every command that writes follows before any work: its output is not the source, does not
// lie inside the source folder and is no file the command reads. Paths are compared by device and
// inode, so links and other spellings of the same file or folder are seen through.
#include <string>
#include <vector>

#include "TMBError.h"

class TMJOutputGuard {
public:
    // False with an error naming both paths when the output is one of the read paths or lies inside
    // one that is a folder. An output that does not exist yet is judged by the folders it would be in.
    static bool verifyOutputApart(const std::string& outputPath, const std::vector<std::string>& readPaths, TMBErrorRef* error);

    // What reading a disc source reads: the path as given and the folder that holds BDMV (or the image).
    static std::vector<std::string> readPathsOfDiscSource(const std::string& discPath);
};
