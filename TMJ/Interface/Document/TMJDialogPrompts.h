#pragma once
// The user's answers through dialogs: message boxes and file choosers over the active window.
#include "TMJUserPrompts.h"

class QWidget;

class TMJDialogPrompts : public TMJUserPrompts {
public:
    std::optional<std::string> locateSource(const std::string& recordedPath) override;
    SaveChoice askToSaveChanges(const QString& documentName) override;
    QString chooseSaveLocation(const QString& suggestedName) override;
    bool askToStopOperations(const QString& documentName) override;
    bool confirmExport(TMJDiscImageExport::Verdict verdict) override;
    void presentError(const QString& text) override;

private:
    static QWidget* window();
};
