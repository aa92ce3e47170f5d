#pragma once
// The notes window: the release notes or the documentation, HTML resources shown in a text browser.
#include <QTextBrowser>

class TMJNotesWindow : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr const char* releaseNotesResource = ":/notes/ReleaseNotes.html";
    static constexpr const char* documentationResource = ":/notes/Documentation.html";

    // Shows the resource with the title.
    TMJNotesWindow(const QString& resource, const QString& title, QWidget* parent = nullptr);
};
