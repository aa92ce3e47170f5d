#pragma once
// Helpers of the desktop program's tests: one QApplication on the offscreen platform with the Qt
// executor, scripted answers to the program's questions, waiting on the event loop, a job imported
// through the document controller, and window grabs saved under build/screenshots/.
#include <QString>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TMJAppDelegate.h"
#include "TMJUserPrompts.h"

// The answers a test gives, and what the program asked.
class ScriptedPrompts : public TMJUserPrompts {
public:
    std::optional<std::string> sourceToLocate;
    SaveChoice saveChoice = SaveChoice::discard;
    QString saveLocation;
    bool stopOperations = false;
    bool acceptExportProblems = true;
    QString imageLocation;
    std::optional<std::string> driveChoice;
    bool acceptBurn = true;
    bool acceptErase = true;
    std::vector<std::vector<std::string>> offeredDrives;
    std::vector<std::pair<QString, QString>> burnQuestions;
    std::vector<QString> eraseQuestions;
    std::vector<std::string> locateRequests;
    std::vector<QString> stopRequests;
    std::vector<QString> errors;

    std::optional<std::string> locateSource(const std::string& recordedPath) override;
    SaveChoice askToSaveChanges(const QString& documentName) override { return saveChoice; }
    QString chooseSaveLocation(const QString& suggestedName) override { return saveLocation; }
    bool askToStopOperations(const QString& documentName) override;
    bool confirmExport(TMJDiscImageExport::Verdict verdict) override { return acceptExportProblems; }
    QString chooseImageLocation(const QString& title, const QString& suggestedName) override { return imageLocation; }
    std::optional<std::string> chooseDrive(const QString& title, const std::vector<TMJBurnDrive::Description>& drives) override;
    bool confirmBurn(const QString& plan, const QString& doubt) override;
    bool confirmErase(const QString& plan) override;
    void presentError(const QString& text) override { errors.push_back(text); }
};

// Makes the application (offscreen) and the Qt executor once per process; settings go to a test folder.
void ensureApplication();
// Runs the event loop until the predicate holds or the seconds pass; answers the predicate.
bool waitUntil(const std::function<bool()>& predicate, double seconds = 60);
std::filesystem::path testDataPath(const std::string& name);
// Imports the source through the controller and answers the new document (null on failure).
TMJDocument* importThroughController(TMJDocumentController& controller, const std::string& sourcePath);
// Saves the widget's picture as build/screenshots/NAME.png; answers whether it was written.
bool saveScreenshot(QWidget& widget, const std::string& name);
// The volume identifier an image's UDF volume carries, read by tamber's own reader.
std::string volumeIdentifierOfImage(const std::string& imagePath);
