#pragma once
// What the document controller asks the user: the desktop program answers with dialogs
// (TMJDialogPrompts), the tests with scripted answers.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "TMJBurnDrive.h"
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
    // Where an image file (.iso) of the titled output goes; empty for cancel.
    virtual QString chooseImageLocation(const QString& title, const QString& suggestedName) = 0;
    // The drive to burn or erase with, one of those found or a device the user names ("stdio:PATH");
    // none for cancel.
    virtual std::optional<std::string> chooseDrive(const QString& title, const std::vector<TMJBurnDrive::Description>& drives) = 0;
    // The last question before a burn: what it will do, and why the medium differs from the job's media
    // when it does (empty otherwise). True to burn.
    virtual bool confirmBurn(const QString& plan, const QString& doubt) = 0;
    // The last question before erasing a medium: what it will do. True to erase.
    virtual bool confirmErase(const QString& plan) = 0;
    // An error shown once to the user.
    virtual void presentError(const QString& text) = 0;
};
