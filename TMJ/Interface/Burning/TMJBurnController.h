#pragma once
// Burn… and Erase Rewritable Disc… of the desktop program, without widgets: the drive chosen among those
// libburn finds, the job's and the medium's checks with their refusals presented and their questions
// asked through TMJUserPrompts, then the work as a background operation. A burn (always verified)
// belongs to its document, which cannot close while it runs; an erase belongs to the program.
#include <functional>
#include <optional>
#include <string>

#include "TMBError.h"
#include "TMJUserPrompts.h"

class TMJDocument;

class TMJBurnController {
public:
    // Gets the operation's last error once it ends: null on success, the cancel error when stopped.
    using Completion = std::function<void(const TMBErrorRef& error)>;

    explicit TMJBurnController(TMJUserPrompts& prompts) : prompts_(prompts) {}

    // Asks for the drive, then burns to it. False when nothing started (a failure was presented).
    bool burnDocument(TMJDocument& document, Completion completion);
    // Burns the document's image to the device's medium after the checks and the user's consent.
    bool burnDocumentToDevice(TMJDocument& document, const std::string& device, Completion completion);
    // Asks for the drive, then erases its medium.
    bool eraseDisc(Completion completion);
    // Erases the device's medium once it is known to be erasable and the user agrees.
    bool eraseDiscInDevice(const std::string& device, Completion completion);

private:
    // The device the user chooses among the drives found; none when cancelled or when none can be listed.
    std::optional<std::string> chooseDrive(const QString& title);
    // Presents the failure unless it is a cancellation; answers false.
    bool present(const TMBErrorRef& error);
    bool present(const std::string& text);

    TMJUserPrompts& prompts_;
};
