#pragma once
// The job model: the root of a job's transaction tree. For now it holds what an output needs from a
// job: the path of the source and the source volume opened from it.
#include <string>

#include "TMBError.h"
#include "TMBSourceVolume.h"
#include "TMBTransactionRootObject.h"

class TMBProgress;

class TMJModel : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMJModel, TMBTransactionRootObject)
public:
    uint32_t transactionObjectVersion() const override { return 3; }

    // The opened source volume; not archived, opened again on every reopen.
    TMB_OBJECT_PROPERTY_READONLY(TMBSourceVolume, sourceVolume, SourceVolume, TMBProperty::transient)
    // The normalised source path: the folder that holds BDMV, or the image file or device.
    TMB_PROPERTY_READONLY(std::string, volumePath, VolumePath)

    // The source a user named, normalised: a folder holding a BDMV folder is itself, a folder named BDMV
    // (any case) gives its parent, any other folder nothing; a file or device is itself. Absolute.
    static std::string volumePathForDiscPath(const std::string& discPath);

    // modelWithVolume:driver:progress:error: a new model over the source at the path (a folder, a
    // disc image or a drive). The construction transaction is still open: the caller ends it. Null
    // with an error naming the path when the source cannot be opened.
    static TMBRef<TMJModel> modelWithDiscPath(const std::string& discPath, TMBProgress* progress, TMBErrorRef* error);

    // The source's name without extension (folder or image file name): what a volume made from it
    // is called when nothing else names it.
    std::string sourceName() const;
};
