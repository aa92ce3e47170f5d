#pragma once
// A BDMV source opened for the command line: the path normalised to the folder that holds BDMV, the
// folder scanned as a source volume, and its navigation content loaded with its content digest.
#include <array>
#include <cstdint>
#include <string>

#include "TMBError.h"
#include "TMBSourceMacVolume.h"
#include "TMBTransactionRootObject.h"
#include "TMDContent.h"

class TMJSourceContent {
public:
    // Accepts the folder that holds BDMV or the BDMV folder itself. False with an error that names
    // the folder or file and the problem.
    bool open(const std::string& sourcePath, TMBErrorRef* error);

    // The folder that holds BDMV (absolute).
    const std::string& basePath() const { return basePath_; }
    TMBSourceMacVolume& sourceVolume() const { return *sourceVolume_; }
    TMDContent& content() const { return *content_; }
    // The SHA-1 of everything loading read, as 40 lower-case hex digits.
    const std::string& contentDigest() const { return contentDigest_; }

    // The folder holding BDMV for a path given by the user, or empty when there is none.
    static std::string folderHoldingBdmv(const std::string& sourcePath);

private:
    bool load(const std::string& sourcePath, TMBErrorRef* error);

    TMBRef<TMBTransactionRootObject> root_;
    TMBRef<TMBSourceMacVolume> sourceVolume_;
    TMBRef<TMDContent> content_;
    std::string basePath_;
    std::string contentDigest_;
};
