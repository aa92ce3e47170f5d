/*
 * Turns a programming error into one line on stderr and an exception with the same text. Printing
 * comes before the throw, so the line appears whatever becomes of the exception.
 */
#include "TMBFailure.h"

#include <cstdio>

#include "TMBFormat.h"

std::string TMBFailure::line(const std::string& className, const std::string& operation, int line,
                             const std::string& message) {
    return TMBFormat("Failure in [%@ %@](%d): %@", className, operation, line, message);
}

void TMBFailure::raise(const std::string& className, const std::string& operation, int line,
                       const std::string& message) {
    // The class name is needed because the parameter named line hides the method.
    std::string text = TMBFailure::line(className, operation, line, message);
    std::fprintf(stderr, "%s\n", text.c_str());
    throw TMBInternalInconsistency(text);
}

void TMBFailure::raiseInFunction(const std::string& library, const char* function, int line,
                                 const std::string& message) {
    std::string text = TMBFormat("Failure in [%@ %s](%d): %@", library, function, line, message);
    std::fprintf(stderr, "%s\n", text.c_str());
    throw TMBInternalInconsistency(text);
}
