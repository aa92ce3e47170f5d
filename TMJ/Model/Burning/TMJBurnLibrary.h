#pragma once
// libburn for the whole process: started once on first use (and finished at exit), its messages kept in
// its queue instead of printed, so that a failure can be reported in the words libburn gave it.
#include <string>

#include "TMBError.h"

class TMJBurnLibrary {
public:
    // Starts libburn unless it runs already; false with an error when it cannot start.
    static bool start(TMBErrorRef* error);
    // The last problem libburn queued since the previous call (severity SORRY or worse), empty when
    // there is none; the queue is emptied.
    static std::string takeProblemText();
};
