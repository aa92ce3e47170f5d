/*
 * Loads one HTML resource into a separate window; if the resource cannot be opened, the window
 * stays empty.
 */
#include "TMJNotesWindow.h"

#include <QFile>

TMJNotesWindow::TMJNotesWindow(const QString& resource, const QString& title, QWidget* parent) : QTextBrowser(parent) {
    setWindowFlag(Qt::Window);
    setWindowTitle(title);
    setOpenExternalLinks(true);
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly)) setHtml(QString::fromUtf8(file.readAll()));
    resize(640, 520);
}
