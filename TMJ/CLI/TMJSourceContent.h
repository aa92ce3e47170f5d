#pragma once
// A BDMV source opened for the command line: a folder (the one that holds BDMV, or BDMV itself) or a
// UDF disc image opened as the source volume of a job model, with its navigation content loaded and
// digested; or a saved job, reopened against its source, with the content it holds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBSourceVolume.h"
#include "TMDContent.h"
#include "TMDIGStream.h"
#include "TMJJobDocument.h"
#include "TMJModel.h"

class TMJSourceContent {
public:
    // Accepts the folder that holds BDMV, the BDMV folder itself or a disc image. False with an error
    // that names the folder or file and the problem. The content is built in the tree of the job model
    // opened over the source, or in the tree of `contentRoot` (inside the transaction its caller
    // keeps open) when one is given.
    bool open(const std::string& sourcePath, TMBErrorRef* error, const TMBTransactionObject* contentRoot = nullptr);
    // A job file: read, reopened against its source and verified. False with an error naming the job
    // or its source.
    bool openJob(const std::string& jobPath, TMBErrorRef* error);
    // A job file (a regular file named .tamber) as openJob, anything else as open.
    bool openSourceOrJob(const std::string& path, TMBErrorRef* error);
    // The same source showing another content of it, such as its content read back from an archive.
    TMJSourceContent withContent(TMBRef<TMDContent> content) const;

    // The folder that holds BDMV or the image file (absolute); the job file of a job.
    const std::string& basePath() const { return basePath_; }
    // What reading the content reads: the source (the folder that holds BDMV or the image), and for a
    // job the job file too. An output must stay apart from all of them.
    std::vector<std::string> readPaths() const { return {basePath_, model_->volumePath()}; }
    TMBSourceVolume& sourceVolume() const { return *model_->sourceVolume(); }
    TMDContent& content() const { return *content_; }
    // The menu stream of clip N, decoded from its stream file through the content once and kept in
    // the clip information's elementary streams under PID 0x1400 (when the clip has clip
    // information), in a transaction of the content's tree. Null with an error naming the file or clip when it cannot be decoded.
    TMBRef<TMDIGStream> igStreamForClipNumber(uint32_t clipNumber, TMBErrorRef* error) const;
    // The SHA-1 of everything loading read, as 40 lower-case hex digits.
    const std::string& contentDigest() const { return contentDigest_; }

private:
    bool load(const std::string& sourcePath, const TMBTransactionObject* contentRoot, TMBErrorRef* error);

    std::shared_ptr<TMJJobDocument> job_;
    TMBRef<TMJModel> model_;
    TMBRef<TMDContent> content_;
    std::string basePath_;
    std::string contentDigest_;
};
