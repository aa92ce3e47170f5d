/*
 * Implements TMJUserPrompts with Qt dialogs, so code that holds only the interface can question
 * the user. The class keeps no state between calls: each override opens what it needs, waits for
 * the user and returns the answer.
 */
#pragma once
// The user's answers through dialogs: message boxes, file choosers and the drive choice over the active
// window.
#include "TMJUserPrompts.h"

// A forward declaration is enough for the pointer that window returns.
class QWidget;

class TMJDialogPrompts : public TMJUserPrompts {
public:
    std::optional<std::string> locateSource(const std::string& recordedPath) override;
    SaveChoice askToSaveChanges(const QString& documentName) override;
    QString chooseSaveLocation(const QString& suggestedName) override;
    bool askToStopOperations(const QString& documentName) override;
    bool confirmExport(TMJDiscImageExport::Verdict verdict) override;
    QString chooseImageLocation(const QString& title, const QString& suggestedName) override;
    std::optional<std::string> chooseDrive(const QString& title, const std::vector<TMJBurnDrive::Description>& drives) override;
    bool confirmBurn(const QString& plan, const QString& doubt) override;
    bool confirmErase(const QString& plan) override;
    void presentError(const QString& text) override;

private:
    static QWidget* window();
};
