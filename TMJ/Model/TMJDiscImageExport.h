#pragma once
// Exporting a job's disc image: the error gate over the job's reportable problems, and the writing of
// the output volume's image into a file as a background progress operation that holds the job model
// and the volume until it ends (so a document that goes away cannot pull the tree from under it). The
// image goes through a new file beside the target that replaces it only when complete; each source
// file's length is checked again just before its data is read.
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBProgress.h"
#include "TMBProgressController.h"
#include "TMBProgressOwner.h"
#include "TMBVirtualUDFVolume.h"

class TMJModel;

class TMJDiscImageExport {
public:
    // Context keys of the operation.
    static constexpr const char* virtualVolumeKey = "virtualVolume";
    static constexpr const char* exportPathKey = "exportPath";
    static constexpr const char* modelKey = "model";

    // What the job's reportable problems allow an export to do (verifyExport).
    enum class Verdict {
        proceed,           // no problems
        askAboutWarnings,  // warnings only: proceed when the user continues
        askAboutErrors,    // errors: proceed only when the user accepts them
        refuse             // a disaster: never
    };
    static Verdict verifyExport(const TMJModel& model);

    // The job's output copy (its arranged BD volume with BACKUP, CERTIFICATE and AACS space, edited
    // files in place; see TMJOutputVolume). Null when a disaster keeps the job from being written (the
    // job's reportable errors say why) or with an error when the copy cannot be made.
    static TMBRef<TMBVirtualUDFVolume> exportVolumeWithModel(TMJModel& model, TMBErrorRef* error);

    // exportDiscImageWithProgress:error: the work of the operation on the calling thread. The target is
    // replaced only on success; a source file whose length changed refuses the image, named.
    static bool exportDiscImage(TMJModel& model, TMBVirtualUDFVolume& volume, const std::string& exportPath,
                                TMBProgress* progress, TMBErrorRef* error);

    // Starts the export as a background operation named after the image file (main thread) and answers
    // its group (null with an error when it cannot start). The operation holds the model and the volume
    // until it ends; the completion gets the result on the main thread, its last error saying why the
    // export failed.
    static TMBRef<TMBProgressController> startExport(const TMBRef<TMJModel>& model, const TMBRef<TMBVirtualUDFVolume>& volume,
                                                     const std::string& exportPath, const TMBProgressOwner& owner,
                                                     TMBProgress::Completion completion, TMBErrorRef* error);
};
