/*
 * Edits one stored preference in place: leaving the field or pressing Return commits it, and the
 * label below shows why a value was refused.
 */
#include "TMJPreferencesWindow.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "TMJAppPreferences.h"

TMJPreferencesWindow::TMJPreferencesWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Preferences");
    auto* layout = new QFormLayout(this);
    studio_ = new QLineEdit(TMJAppPreferences::authoringStudio(), this);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    layout->addRow("Authoring studio:", studio_);
    layout->addRow(problem_);
    connect(studio_, &QLineEdit::editingFinished, this, &TMJPreferencesWindow::commitAuthoringStudio);
    resize(420, 100);
}

bool TMJPreferencesWindow::commitAuthoringStudio() {
    QString problem;
    const bool stored = TMJAppPreferences::setAuthoringStudio(studio_->text(), &problem);
    // Set on success too, so an earlier message is replaced.
    problem_->setText(problem);
    // Reads the value back so the field shows what is stored; a refused text stays for correction.
    if (stored) studio_->setText(TMJAppPreferences::authoringStudio());
    return stored;
}

QString TMJPreferencesWindow::problemText() const { return problem_->text(); }
