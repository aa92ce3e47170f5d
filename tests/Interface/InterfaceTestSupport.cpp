/*
 * Supports the desktop program's tests by replacing its dialogs and driving its event loop.
 * ScriptedPrompts records each question it overrides here and returns the answer the test set
 * beforehand. ensureApplication has to run before the helpers that process events or show widgets,
 * and waitUntil is what lets asynchronous work such as an import progress on the test's own
 * thread.
 */
#include "InterfaceTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QSettings>
#include <QTest>

#include "TMBQtExecutor.h"
#include "TMJModel.h"
#include "TestFolder.h"

std::optional<std::string> ScriptedPrompts::locateSource(const std::string& recordedPath) {
    locateRequests.push_back(recordedPath);
    return sourceToLocate;
}

bool ScriptedPrompts::askToStopOperations(const QString& documentName) {
    stopRequests.push_back(documentName);
    return stopOperations;
}

std::optional<std::string> ScriptedPrompts::chooseDrive(const QString& title, const std::vector<TMJBurnDrive::Description>& drives) {
    std::vector<std::string> devices;
    // Keeps just the device paths, which is enough for a test to compare the drives offered.
    for (const TMJBurnDrive::Description& drive : drives) devices.push_back(drive.device);
    offeredDrives.push_back(devices);
    return driveChoice;
}

bool ScriptedPrompts::confirmBurn(const QString& plan, const QString& doubt) {
    burnQuestions.emplace_back(plan, doubt);
    return acceptBurn;
}

bool ScriptedPrompts::confirmErase(const QString& plan) {
    eraseQuestions.push_back(plan);
    return acceptErase;
}

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static.
    static int argc = 1;
    static char name[] = "TMJInterfaceTests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setApplicationName("tamber-tests");
    QApplication::setOrganizationName("tamber-tests");
    const std::filesystem::path settings = freshTestFolder("interface-settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings.string()));
    TMBQtExecutor::installOnCurrentThread();
}

bool waitUntil(const std::function<bool()>& predicate, double seconds) {
    QElapsedTimer timer;
    timer.start();
    // The predicate is tested before the clock, so a condition that already holds succeeds even
    // with zero seconds.
    while (!predicate()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

std::filesystem::path testDataPath(const std::string& name) { return std::filesystem::path(TAMBER_TEST_DATA) / name; }

TMJDocument* importThroughController(TMJDocumentController& controller, const std::string& sourcePath) {
    TMJDocument* added = nullptr;
    // Connected before the import starts, so that a signal sent during importSource is caught too.
    QMetaObject::Connection connection =
        QObject::connect(&controller, &TMJDocumentController::documentAdded, [&](TMJDocument* document) { added = document; });
    const bool started = controller.importSource(QString::fromStdString(sourcePath));
    if (started) waitUntil([&] { return added != nullptr; });
    // The lambda writes to a local variable, so the connection must not outlive this call.
    QObject::disconnect(connection);
    waitUntil([] { return !TMBProgressController::hasOperations(); });
    return added;
}

bool saveScreenshot(QWidget& widget, const std::string& name) {
    const QString folder = QString(TAMBER_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    widget.show();
    QCoreApplication::processEvents();
    return widget.grab().save(folder + "/" + QString::fromStdString(name) + ".png");
}

std::string volumeIdentifierOfImage(const std::string& imagePath) {
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath(imagePath, nullptr, &error);
    if (!model) return "unreadable: " + (error ? error->localizedDescription() : std::string());
    TMBRef<TMBSourceVolume> volume = model->sourceVolume();
    // The identifier is copied out before the transaction is cancelled and the volume releases its
    // resources.
    std::string identifier = volume ? volume->volumeIdentifier() : std::string();
    model->cancelTransaction();
    if (volume) volume->releaseResources();
    return identifier;
}
