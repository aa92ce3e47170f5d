// Exporting a job whose menu was edited (a button's command and the menu type patched into its stream
// file on the way) against exporting the same source's job unedited: the menu disc of the tests with
// its menu clip followed by video packets up to GIB GiB. Rounds alternate between the two; prints the
// best and the median of each, and their ratio, for the whole export (volume prepared, image written
// and flushed) and for reading the output volume's bytes through its producer alone (no disk writes,
// where the cost of patching shows undiluted), in wall time and in processor time of the process (the
// steadier figure on a busy machine). Goal: the patched export within 5% of the unpatched one.
//   patched_export [WORK_FOLDER] [GIB] [ROUNDS]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchJobImport.h"
#include "BenchMenuDisc.h"
#include "TMBUndoManager.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMDClipInfoFile.h"
#include "TMDIGStream.h"
#include "TMJBdmvCommandPromiser.h"
#include "TMJDiscImageExport.h"

namespace fs = std::filesystem;

namespace {
// Wall and processor seconds since the watch was made.
class Stopwatch {
public:
    struct Times {
        double wall = 0, processor = 0;
    };
    Times elapsed() const { return {wallNow() - wall_, processorNow() - processor_}; }

private:
    static double wallNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
    static double processorNow() {
        timespec time{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
        return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
    }
    double wall_ = wallNow(), processor_ = processorNow();
};
using Times = Stopwatch::Times;

[[noreturn]] void fail(const char* what, const TMBErrorRef& error) {
    std::fprintf(stderr, "patched_export: %s: %s\n", what, error ? error->localizedDescription().c_str() : "");
    std::exit(1);
}

// Button 1 of the menu gets a no-operation command and the pop-up menu becomes always on.
void editMenu(TMJModel& job) {
    if (!job.beginTransaction()) fail("no transaction", nullptr);
    for (const TMBRef<TMJCommandSetEditor>& editor : job.bdmvCommandSetEditors())
        if (editor->button() && editor->button()->buttonID() == 1) editor->replaceObjectInCommandsAtIndex(0, TMDCommand::commandNop());
    TMBRef<TMDIGEpoch> epoch = job.bdmvContent()->objectInClipInfosForKey(TMBValue(1u))->igStream()->igEpochAtIndex(0);
    if (!job.menuEpochEditorForEpoch(epoch)->changeMenuType(TMDIGEpoch::alwaysOnMenu)) fail("menu type not changed", nullptr);
    if (!job.endTransactionWithUndoAction("Edit Menu")) fail("edit not committed", nullptr);
}

TMBRef<TMBVirtualUDFVolume> outputVolume(TMJModel& job, bool patched) {
    TMBErrorRef error;
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExport::exportVolumeWithModel(job, &error);
    if (!volume) fail("no output volume", error);
    auto stream = TMBCast<TMBVirtualUDFSourceFile>(volume->childForDirectoryPath("/BDMV/STREAM", "00001.m2ts"));
    if (!stream || (TMBCast<TMJBdmvCommandPromiser>(stream->promiser()) != nullptr) != patched) fail("the stream is not read as expected", nullptr);
    return volume;
}

Times timeExport(TMJModel& job, bool patched, const fs::path& image) {
    const Stopwatch watch;
    TMBRef<TMBVirtualUDFVolume> volume = outputVolume(job, patched);
    TMBErrorRef error;
    if (!TMJDiscImageExport::exportDiscImage(job, *volume, image.string(), nullptr, &error)) fail("export failed", error);
    const Times time = watch.elapsed();
    fs::remove(image);
    return time;
}

Times timeRead(TMJModel& job, bool patched) {
    TMBRef<TMBVirtualUDFVolume> volume = outputVolume(job, patched);
    TMBRef<TMBDataProducer> producer = volume->dataProducerWithEncryption(false);
    std::vector<uint8_t> chunk(61440);
    const Stopwatch watch;
    for (uint64_t offset = 0, length = producer->dataByteLength(); offset < length; offset += chunk.size())
        if (!producer->produceDataInBuffer(chunk.data(), std::min<uint64_t>(chunk.size(), length - offset), offset)) fail("read failed", nullptr);
    const Times time = watch.elapsed();
    producer->releaseDataProducer();
    job.sourceVolume()->releaseResources();
    return time;
}

double best(std::vector<double> times) { return *std::min_element(times.begin(), times.end()); }
double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
}

void report(const char* what, const std::vector<double>& plain, const std::vector<double>& patched, double mib) {
    std::printf("%-17s unpatched best %.3f s (%.0f MiB/s) median %.3f s; patched best %.3f s (%.0f MiB/s) median %.3f s; "
                "ratio best %.3f, median %.3f (goal <= 1.05)\n",
                what, best(plain), mib / best(plain), median(plain), best(patched), mib / best(patched), median(patched),
                best(patched) / best(plain), median(patched) / median(plain));
}

void report(const char* what, const std::vector<Times>& plain, const std::vector<Times>& patched, double mib) {
    auto wall = [](const std::vector<Times>& times) {
        std::vector<double> list;
        for (const Times& time : times) list.push_back(time.wall);
        return list;
    };
    auto processor = [](const std::vector<Times>& times) {
        std::vector<double> list;
        for (const Times& time : times) list.push_back(time.processor);
        return list;
    };
    report((std::string(what) + ", wall").c_str(), wall(plain), wall(patched), mib);
    report((std::string(what) + ", processor").c_str(), processor(plain), processor(patched), mib);
}
}  // namespace

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tamber-patch-bench";
    const double gib = argc > 2 ? std::atof(argv[2]) : 1.0;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    fs::create_directories(work);
    const fs::path disc = work / "menu-disc";
    const uint64_t byteLength = uint64_t(gib * 1024 * 1024 * 1024) / 6144 * 6144;
    largeMenuDiscOrExit(disc, byteLength);

    TMBRef<TMJModel> plain = importedJobOrExit(disc);
    TMBRef<TMJModel> edited = importedJobOrExit(disc);
    TMBUndoManager undo;
    edited->setUndoManager(&undo);
    editMenu(*edited);

    std::vector<Times> exportPlain, exportPatched, readPlain, readPatched;
    const fs::path image = work / "image.iso";
    for (int round = 0; round < rounds; ++round) {
        // Each round starts with the other kind, so that neither always follows the same one.
        const bool patchedFirst = round % 2;
        for (bool patched : {patchedFirst, !patchedFirst}) {
            (patched ? readPatched : readPlain).push_back(timeRead(patched ? *edited : *plain, patched));
            (patched ? exportPatched : exportPlain).push_back(timeExport(patched ? *edited : *plain, patched, image));
        }
    }
    edited->setUndoManager(nullptr);
    const double mib = double(fs::file_size(disc / "BDMV/STREAM/00001.m2ts")) / (1024 * 1024);
    std::printf("menu clip of %.0f MiB, %d rounds\n", mib, rounds);
    report("read", readPlain, readPatched, mib);
    report("export", exportPlain, exportPatched, mib);
    return 0;
}
