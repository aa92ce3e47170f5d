#pragma once
// The display side of progress operations (a progress sheet, a shared progress window, a terminal
// bar): told on the main thread about each operation it shows. The desktop program and the CLI
// implement it; the core installs a factory that gives the displays for an owner.
#include <functional>
#include <string>
#include <vector>

#include "TMBObject.h"
#include "TMBProgressOwner.h"
#include "TMBRef.h"

class TMBProgressController;
class TMBProgressOperation;

class TMBProgressDisplay : public TMBObject {
public:
    // A new operation of a group this display serves: its view goes below the views already shown.
    virtual void addProgressOperation(TMBProgressOperation& operation) = 0;
    // One of the operation's mirrored values changed; `key` names it ("actionName", "progressCurrent", ...).
    virtual void progressOperationDidChange(TMBProgressOperation& operation, const std::string& key) = 0;
    // The operation finished with an error: show the error in place of its progress view until the user
    // dismisses it, then call operation.dismissError().
    virtual void showProgressError(TMBProgressOperation& operation) = 0;
    virtual void removeProgressOperation(TMBProgressOperation& operation) = 0;
    // The group has completed: end the sheet shown for it.
    virtual void endProgressDisplay(TMBProgressController& controller) {}
    // Foreground work on the main thread asks whether it was cancelled: deliver pending input of this
    // display's Cancel buttons only (no other events, so nothing else runs under the work).
    virtual void processCancelInput() {}

    std::string className() const override { return "TMBProgressDisplay"; }
};

using TMBProgressDisplayRef = TMBRef<TMBProgressDisplay>;
// Gives the displays for an owner: one per visible window of a document, one for a window, the shared
// display for no owner.
using TMBProgressDisplayFactory = std::function<std::vector<TMBProgressDisplayRef>(const TMBProgressOwner& owner)>;
