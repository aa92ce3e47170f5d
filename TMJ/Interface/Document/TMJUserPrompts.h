#pragma once
// What the document controller asks the user: the desktop program answers with dialogs
// (TMJDialogPrompts), the tests with scripted answers.
#include <QString>
#include <optional>
#include <string>

#include "TMJDiscImageExport.h"

class TMJUserPrompts {
public:
    enum class SaveChoice { save, discard, cancel };
    virtual ~TMJUserPrompts() = default;

    // "Job source “%@” can no longer be found." with "Find Source…" and "Cancel": the source chosen, or
    // none for "Cancel" (or no choice).
    virtual std::optional<std::string> locateSource(const std::string& recordedPath) = 0;
    // Unsaved changes of a document that closes.
    virtual SaveChoice askToSaveChanges(const QString& documentName) = 0;
    // Where a never-saved document goes; empty for cancel.
    virtual QString chooseSaveLocation(const QString& suggestedName) = 0;
    // A document asked to close while its work runs: true to stop the work.
    virtual bool askToStopOperations(const QString& documentName) = 0;
    // The job's problems before an export: true to go on (warnings, or errors the user accepts).
    virtual bool confirmExport(TMJDiscImageExport::Verdict verdict) = 0;
    // An error shown once to the user.
    virtual void presentError(const QString& text) = 0;
};
