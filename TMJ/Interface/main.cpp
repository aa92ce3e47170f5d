/*
 * Starts the desktop program: the application object comes first, then the executor and the
 * delegate, and then files from the command line are opened or a source is asked for.
 */
#include <QApplication>
#include <QStringList>

#include "TMBQtExecutor.h"
#include "TMJAppDelegate.h"
#include "TMJDialogPrompts.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("tamber");
    QApplication::setOrganizationName("tamber");
    QApplication::setQuitOnLastWindowClosed(false);
    TMBQtExecutor::installOnCurrentThread();
    TMJDialogPrompts prompts;
    TMJAppDelegate delegate(prompts);
    QObject::connect(&application, &QApplication::lastWindowClosed, &delegate, [&] {
        // Closing the last window quits only when no document remains open.
        if (delegate.documentController().documents().empty()) delegate.quit();
    });
    QStringList files = QApplication::arguments();
    // The first argument is the program itself.
    files.removeFirst();
    delegate.documentController().openFiles(files);
    if (files.isEmpty()) delegate.chooseSourceToImport();
    return QApplication::exec();
}
