#pragma once
// Importing a source as a job: the checks of a chosen source (a folder that holds BDMV or a disc image;
// a disc in a drive is refused) and the background progress operation that builds the job model. A
// source whose root folder carries a saved job is restored as that job, with its edits; any other
// source has its BDMV data read.
#include <functional>
#include <string>

#include "TMBError.h"
#include "TMBFileAlias.h"
#include "TMBProgress.h"
#include "TMBProgressController.h"
#include "TMJModel.h"
#include "UDFDriver.h"

class TMJJobImport {
public:
    // Main thread, once the operation has gone: the model (its construction or decoding transaction
    // still open, for the document that takes it) or the error (the cancel error when cancelled).
    using Completion = std::function<void(TMBRef<TMJModel> model, TMBErrorRef error)>;

    // importWithChosenPath: checks the source and starts the import as a background operation named
    // after it (main thread). Null with an error when the source is refused or the operation cannot start.
    static TMBRef<TMBProgressController> startImport(const std::string& chosenPath, Completion completion, TMBErrorRef* error);
    // The alias and driver of a chosen source that can be imported; a disc in a drive is refused.
    static bool volumeAliasForImport(const std::string& chosenPath, TMBRef<TMBFileAlias>* alias, TMBRef<UDFDriver>* driver,
                                     TMBErrorRef* error);
    // importVolumeModelWithProgress:error: the work of the operation, on the calling thread.
    static TMBRef<TMJModel> importVolumeModel(const TMBRef<TMBFileAlias>& alias, const TMBRef<UDFDriver>& driver,
                                              TMBProgress* progress, TMBErrorRef* error);

private:
    // The job file at the root of the model's source, or none.
    static TMBRef<TMBSourceNode> carriedJobNode(TMJModel& model);
    static TMBRef<TMJModel> restoredModel(TMBSourceNode& jobNode, const TMBRef<TMBFileAlias>& alias,
                                          const TMBRef<UDFDriver>& driver, TMBErrorRef* error);
};
