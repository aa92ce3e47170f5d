/*
 * Puts each question in a modal dialog and turns the answer into the value its caller expects. A
 * call blocks until its dialog closes. Where the buttons are made here, the clicked one is
 * compared with the one that agrees, so Escape or closing the window counts as a refusal. A
 * cancelled chooser gives an empty string or no value.
 */
#include "TMJDialogPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "TMBApplicationStrings.h"
#include "TMJStrings.h"

namespace {
// For fixed texts; messages with arguments go through format instead.
QString text(TMJMessage::Key key) { return QString::fromStdString(TMJStrings::table().text(key)); }
}  // namespace

// Looked up anew for each dialog, so it follows the active window. It is null when none is active,
// and the dialog then has no parent.
QWidget* TMJDialogPrompts::window() { return QApplication::activeWindow(); }

std::optional<std::string> TMJDialogPrompts::locateSource(const std::string& recordedPath) {
    QMessageBox alert(QMessageBox::Warning, "tamber", QString::fromStdString(TMJStrings::table().format(TMJMessage::jobSourceGone, recordedPath)),
                      QMessageBox::NoButton, window());
    QPushButton* find = alert.addButton(text(TMJMessage::findSource), QMessageBox::AcceptRole);
    alert.addButton(text(TMJMessage::cancelButton), QMessageBox::RejectRole);
    alert.exec();
    if (alert.clickedButton() != find) return std::nullopt;
    // A second dialog follows the alert and takes a folder, not a file. The user can still back
    // out of it, which gives an empty string.
    const QString chosen = QFileDialog::getExistingDirectory(window(), text(TMJMessage::findSource));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

TMJUserPrompts::SaveChoice TMJDialogPrompts::askToSaveChanges(const QString& documentName) {
    const auto answer = QMessageBox::question(window(), "tamber", QString("Do you want to save the changes made to “%1”?").arg(documentName),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    // Whatever is neither Save nor Discard, Escape included, becomes cancel.
    return answer == QMessageBox::Save ? SaveChoice::save : answer == QMessageBox::Discard ? SaveChoice::discard : SaveChoice::cancel;
}

QString TMJDialogPrompts::chooseSaveLocation(const QString& suggestedName) {
    // Qt's chooser itself asks before an existing file is chosen for replacement.
    return QFileDialog::getSaveFileName(window(), "Save Job", suggestedName, "tamber jobs (*.tamber)");
}

bool TMJDialogPrompts::askToStopOperations(const QString& documentName) {
    const TMBStringTable<TMBApplicationMessage>& strings = TMBApplicationStrings::table();
    QMessageBox alert(QMessageBox::Warning, "tamber", QString::fromStdString(strings.format(TMBApplicationMessage::closeWhileRunning, documentName.toStdString())),
                      QMessageBox::NoButton, window());
    alert.setInformativeText(QString::fromStdString(strings.text(TMBApplicationMessage::closeWhileRunningInformation)));
    // The reject role ties Escape to this button, so dismissing the alert keeps the operations
    // running.
    alert.addButton(QString::fromStdString(strings.text(TMBApplicationMessage::continueButton)), QMessageBox::RejectRole);
    QPushButton* stop = alert.addButton(QString::fromStdString(strings.text(TMBApplicationMessage::stopOperationsButton)), QMessageBox::DestructiveRole);
    alert.exec();
    return alert.clickedButton() == stop;
}

bool TMJDialogPrompts::confirmExport(TMJDiscImageExport::Verdict verdict) {
    // Any verdict other than askAboutErrors gets the text about warnings, so callers should come
    // here only with a verdict that needs consent.
    const QString message = verdict == TMJDiscImageExport::Verdict::askAboutErrors
                                ? QString::fromStdString(TMJStrings::table().text(TMJMessage::exportErrorsNeedConsent))
                                : QString("The job has warnings. Export the disc image anyway?");
    // Cancel is the default button, so pressing Return alone does not agree.
    return QMessageBox::warning(window(), "tamber", message, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

QString TMJDialogPrompts::chooseImageLocation(const QString& title, const QString& suggestedName) {
    return QFileDialog::getSaveFileName(window(), title, suggestedName, "Disc images (*.iso)");
}

// Each drive found is offered with what it holds; the field also takes a device the user types.
std::optional<std::string> TMJDialogPrompts::chooseDrive(const QString& title, const std::vector<TMJBurnDrive::Description>& drives) {
    // Filled in the order of drives, so an index into one holds for the other.
    QStringList items;
    for (const TMJBurnDrive::Description& drive : drives)
        items.append(QString::fromStdString(drive.device + "  " + drive.vendor + " " + drive.model + "  " +
                                            (drive.media ? drive.media->summary() : std::string("no medium"))));
    bool chosen = false;
    // The true makes the field editable. chosen tells a cancelled dialog apart from an accepted
    // one, which the returned text alone cannot do.
    const QString item = QInputDialog::getItem(window(), title, text(TMJMessage::chooseDriveLabel), items, 0, true, &chosen).trimmed();
    if (!chosen || item.isEmpty()) return std::nullopt;
    const qsizetype listed = items.indexOf(item);
    // A list entry is turned back into its bare device: the second entry has index 1 and gives
    // drives[1].device. Text that matches no entry has index -1 and is itself taken as the device.
    if (listed >= 0) return drives[static_cast<size_t>(listed)].device;
    return item.toStdString();
}

bool TMJDialogPrompts::confirmBurn(const QString& plan, const QString& doubt) {
    // An empty doubt means there is nothing to warn about; the icon, the added text and the
    // button's label all follow from it.
    QMessageBox alert(doubt.isEmpty() ? QMessageBox::Question : QMessageBox::Warning, "tamber", plan, QMessageBox::NoButton, window());
    if (!doubt.isEmpty()) alert.setInformativeText(doubt);
    QPushButton* burn = alert.addButton(doubt.isEmpty() ? "Burn" : "Burn Anyway", QMessageBox::AcceptRole);
    alert.addButton(text(TMJMessage::cancelButton), QMessageBox::RejectRole);
    alert.exec();
    return alert.clickedButton() == burn;
}

bool TMJDialogPrompts::confirmErase(const QString& plan) {
    QMessageBox alert(QMessageBox::Warning, "tamber", plan, QMessageBox::NoButton, window());
    QPushButton* erase = alert.addButton("Erase", QMessageBox::DestructiveRole);
    alert.addButton(text(TMJMessage::cancelButton), QMessageBox::RejectRole);
    alert.exec();
    return alert.clickedButton() == erase;
}

// The parameter hides the helper text() above, so a table lookup in here would have to name the
// table itself.
void TMJDialogPrompts::presentError(const QString& text) { QMessageBox::critical(window(), "tamber", text); }
