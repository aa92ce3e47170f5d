// The job window's speed: the reload after a transaction on a layout of 2,000 file nodes (goal: under
// 100 ms), and opening a saved job of the largest fixture until its window shows (goal: under 1 s).
// Runs on Qt's offscreen platform; the layout source is disc-simple with 2,000 extra small files.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TMBProgressController.h"
#include "TMBQtExecutor.h"
#include "TMJAppDelegate.h"
#include "TMJJobWindow.h"

namespace {
namespace fs = std::filesystem;

// Answers nothing and reports failures on stderr.
class BenchPrompts : public TMJUserPrompts {
public:
    std::optional<std::string> locateSource(const std::string&) override { return std::nullopt; }
    SaveChoice askToSaveChanges(const QString&) override { return SaveChoice::discard; }
    QString chooseSaveLocation(const QString&) override { return {}; }
    bool askToStopOperations(const QString&) override { return false; }
    bool confirmExport(TMJDiscImageExport::Verdict) override { return true; }
    QString chooseImageLocation(const QString&, const QString&) override { return {}; }
    std::optional<std::string> chooseDrive(const QString&, const std::vector<TMJBurnDrive::Description>&) override { return std::nullopt; }
    bool confirmBurn(const QString&, const QString&) override { return false; }
    bool confirmErase(const QString&) override { return false; }
    void presentError(const QString& text) override { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }
};

void runUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TMJDocument* importedDocument(TMJAppDelegate& delegate, const fs::path& source) {
    TMJDocument* added = nullptr;
    QObject::connect(&delegate.documentController(), &TMJDocumentController::documentAdded, [&](TMJDocument* document) { added = document; });
    if (!delegate.documentController().importSource(QString::fromStdString(source.string()))) std::exit(1);
    runUntil([&] { return added && !TMBProgressController::hasOperations(); });
    return added;
}

// disc-simple with 2,000 small files in a folder of their own: 2,000 more rows in the layout.
fs::path largeLayoutSource() {
    const fs::path source = fs::temp_directory_path() / ("tamber-bench-layout-" + std::to_string(getpid()));
    fs::remove_all(source);
    fs::copy(fs::path(TAMBER_TEST_DATA) / "disc-simple", source, fs::copy_options::recursive);
    fs::create_directories(source / "EXTRA");
    for (int i = 0; i < 2000; ++i) std::ofstream(source / "EXTRA" / ("f" + std::to_string(i) + ".dat")) << std::string(100 + i, 'x');
    return source;
}

struct Session {
    BenchPrompts prompts;
    TMJAppDelegate delegate{prompts};
};

void BM_ReloadAfterTransactionOn2000NodeLayout(benchmark::State& state) {
    const fs::path source = largeLayoutSource();
    Session session;
    TMJDocument* document = importedDocument(session.delegate, source);
    TMJJobWindow& window = *session.delegate.windowForDocument(*document);
    window.show();
    TMJJobWinController& controller = window.controller();
    // The extra files form one folder row: expanded, the list holds a row for every node.
    controller.setAreNodesExpandable(true);
    int rows = controller.fileListModel()->rowCount();
    for (int row = 0; row < controller.fileListModel()->rowCount(); ++row) rows += controller.fileListModel()->rowCount(controller.fileListModel()->index(row, 0));
    state.counters["rows"] = rows;
    int step = 0;
    for (auto _ : state) {
        // A layout change: the commit rearranges the volume and the window reloads its rows.
        controller.setVolumeIdentifier(QString("BENCH_%1").arg(step++ % 2));
        QCoreApplication::processEvents();
    }
    session.delegate.documentController().closeAllDocuments();
    fs::remove_all(source);
}
BENCHMARK(BM_ReloadAfterTransactionOn2000NodeLayout)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenSavedJobOfTheLargestFixture(benchmark::State& state) {
    Session session;
    TMJDocument* imported = importedDocument(session.delegate, fs::path(TAMBER_TEST_DATA) / "disc-multi");
    const fs::path job = fs::temp_directory_path() / ("tamber-bench-" + std::to_string(getpid()) + ".tamber");
    if (!session.delegate.documentController().saveDocumentAs(*imported, QString::fromStdString(job.string()))) std::exit(1);
    session.delegate.documentController().closeAllDocuments();
    for (auto _ : state) {
        TMJDocument* document = session.delegate.documentController().openDocument(QString::fromStdString(job.string()));
        TMJJobWindow* window = document ? session.delegate.windowForDocument(*document) : nullptr;
        if (!window) std::exit(1);
        QCoreApplication::processEvents();
        state.PauseTiming();
        session.delegate.documentController().closeAllDocuments();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    fs::remove(job);
}
BENCHMARK(BM_OpenSavedJobOfTheLargestFixture)->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName("tamber-bench");
    TMBQtExecutor::installOnCurrentThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
