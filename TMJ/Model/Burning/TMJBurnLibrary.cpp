/*
 * Starts libburn once for the process and turns its message queue into a single reason text for
 * callers to put in their errors.
 */
#include "TMJBurnLibrary.h"

#include <libburn/libburn.h>

#include <cstdlib>
#include <mutex>

#include "TMBShared.h"
#include "TMJStrings.h"

// libburn declares its C interface in the namespace burn.
using namespace burn;

bool TMJBurnLibrary::start(TMBErrorRef* error) {
    static std::once_flag once;
    // Keeps the outcome of the one attempt: after a failure later calls do not try again but
    // return the error each time.
    static bool started = false;
    std::call_once(once, [] {
        started = burn_initialize() == 1;
        if (!started) return;
        // Queue every message for takeProblemText and print none of them.
        burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"), const_cast<char*>("tamber: "));
        std::atexit(burn_finish);
    });
    return started || TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::burnLibraryNotStarted));
}

std::string TMJBurnLibrary::takeProblemText() {
    std::string problem;
    int code = 0, osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &osErrno, severity) > 0) problem = text;
    return problem;
}
