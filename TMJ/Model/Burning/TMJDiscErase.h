#pragma once
// Erasing a rewritable medium that must be blanked before it is written again (DVD-RW, CD-RW): checked
// first, then a fast blanking by the drive as a background progress operation. The drive does the work
// on its own, so it cannot be cancelled once started.
#include <memory>

#include "TMBError.h"
#include "TMBProgress.h"
#include "TMBProgressController.h"
#include "TMBProgressOwner.h"

class TMJBurnDrive;

class TMJDiscErase {
public:
    // Whether the drive's medium can be erased: false with the reason (no medium, blank already, a
    // medium that is overwritten instead or cannot be written again).
    static bool verifyErasable(const TMJBurnDrive& drive, TMBErrorRef* error);
    // The work of the operation on the calling thread.
    static bool eraseMedium(TMJBurnDrive& drive, TMBProgress* progress, TMBErrorRef* error);
    // Starts the erasing as a background operation that holds the drive until it ends.
    static TMBRef<TMBProgressController> startErase(const std::shared_ptr<TMJBurnDrive>& drive, const TMBProgressOwner& owner,
                                                    TMBProgress::Completion completion, TMBErrorRef* error);
};
