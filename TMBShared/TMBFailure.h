#pragma once
// Programming errors: one log line "Failure in [class operation](line): message" and an
// internal-inconsistency exception that no layer catches. Never used for outside data.
#include <stdexcept>
#include <string>

class TMBInternalInconsistency : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class TMBFailure {
public:
    // Logs "Failure in [%@ %@](%d): %@" and throws TMBInternalInconsistency with that line.
    [[noreturn]] static void raise(const std::string& className, const std::string& operation, int line,
                                   const std::string& message);
    // The form for plain functions: "Failure in [%@ %s](%d): %@" with the library and function name.
    [[noreturn]] static void raiseInFunction(const std::string& library, const char* function, int line,
                                             const std::string& message);
    static std::string line(const std::string& className, const std::string& operation, int line,
                            const std::string& message);
};

#define TMB_FAIL(className, operation, message) TMBFailure::raise((className), (operation), __LINE__, (message))
#define TMB_FAIL_FUNCTION(library, message) TMBFailure::raiseInFunction((library), __func__, __LINE__, (message))
