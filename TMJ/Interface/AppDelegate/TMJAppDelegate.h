#pragma once
// The desktop program's application delegate: the application-wide commands (import, open, recent
// jobs, extract, preferences, release notes and documentation, the progress window, quit), one job
// window per open document, and the outputs: a document's image exported or burned, its summary image,
// a source's image extracted, a rewritable disc erased. Quit is refused while work runs.
#include <QPointer>
#include <map>
#include <memory>

#include "TMBAppDelegate.h"
#include "TMJBurnController.h"
#include "TMJDocumentController.h"
#include "TMJNotesWindow.h"
#include "TMJUserPrompts.h"

class QMenu;
class TMJJobWindow;
class TMJPreferencesWindow;
class TMJProgressWindow;

class TMJAppDelegate : public TMBAppDelegate {
    Q_OBJECT
public:
    // The prompts answer the questions (dialogs in the program, scripted answers in tests).
    explicit TMJAppDelegate(TMJUserPrompts& prompts, QObject* parent = nullptr);
    ~TMJAppDelegate() override;

    TMJDocumentController& documentController() { return *documents_; }
    TMJUserPrompts& prompts() { return prompts_; }
    TMJBurnController& burnController() { return burnController_; }
    TMJProgressWindow& progressWindow() { return *progressWindow_; }
    TMJJobWindow* windowForDocument(const TMJDocument& document) const;
    TMJPreferencesWindow& preferencesWindow();
    TMJNotesWindow* notesWindow() const { return notesWindow_; }

    // The menu items every job window carries.
    void addApplicationFileActions(QMenu& menu);
    void addOutputActions(QMenu& menu, TMJDocument& document);
    void addQuitAction(QMenu& menu);
    void addPreferencesAction(QMenu& menu);
    void addWindowActions(QMenu& menu);
    void addHelpActions(QMenu& menu);

    // Commands.
    void chooseSourceToImport();
    void chooseJobToOpen();
    void chooseSourceToExtract();
    bool exportDiscImage(TMJDocument& document, const QString& imagePath);
    void exportDiscImage(TMJDocument& document);
    // Write Summary…: the location asked for through the prompts, then the document's summary operation.
    bool writeSummaryImage(TMJDocument& document, const QString& imagePath);
    void writeSummaryImage(TMJDocument& document);
    bool burnDiscImage(TMJDocument& document);
    bool eraseRewritableDisc();
    void showReleaseNotes();
    void showDocumentation();
    // Quits unless work runs (a beep) or a document stays open; answers whether it quits.
    bool quit();
    // The result of the last export, extraction, summary, burn or erase: null on success.
    const TMBErrorRef& lastOutputError() const { return lastOutputError_; }

signals:
    void outputFinished();

private:
    void openWindow(TMJDocument* document);
    void closeWindow(TMJDocument* document);
    void showNotes(const QString& resource, const QString& title);
    void finishOutput(const TMBErrorRef& error);
    void fillRecentMenu(QMenu& menu);

    TMJUserPrompts& prompts_;
    TMJBurnController burnController_;
    std::unique_ptr<TMJDocumentController> documents_;
    std::unique_ptr<TMJProgressWindow> progressWindow_;
    std::unique_ptr<TMJPreferencesWindow> preferencesWindow_;
    QPointer<TMJNotesWindow> notesWindow_;
    std::map<const TMJDocument*, std::unique_ptr<TMJJobWindow>> windows_;
    TMBErrorRef lastOutputError_;
};
