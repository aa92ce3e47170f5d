// The work every undoable change of a job does after the edit itself: the commit checks, the edited
// navigation files served from the job and the BD rearrangement of its volume (AACS files made and the
// volume laid out twice), on a job of 2,000 files: disc-simple with 1,000 more stream files (3 sectors
// each, every one a segment of the root group) and 1,000 files in BDMV/JAR. Prints the median and the
// slowest of the commits of a movie object edit (edit included) and of the rearrangement alone.
// Goal: under 100 ms a commit.
//   authoring_commit [WORK_FOLDER] [ROUNDS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TMBUndoManager.h"
#include "TMDMovieObjectFile.h"
#include "TMJBdmvArrangement.h"
#include "BenchJobImport.h"
#include "TMJJobImport.h"

namespace fs = std::filesystem;

namespace {
constexpr int addedStreams = 1000;
constexpr int jarFiles = 1000;

double milliseconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void writeBytes(const fs::path& path, std::size_t length, char fill) {
    std::ofstream file(path, std::ios::binary);
    const std::string bytes(length, fill);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// disc-simple and the added files; the number of files the source holds.
std::size_t makeSource(const fs::path& disc) {
    fs::copy(fs::path(TAMBER_TEST_DATA) / "disc-simple", disc, fs::copy_options::recursive);
    for (int i = 1; i <= addedStreams; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%05d.m2ts", i);
        writeBytes(disc / "BDMV/STREAM" / name, 3 * 2048, 'G');
    }
    fs::create_directories(disc / "BDMV/JAR");
    for (int i = 0; i < jarFiles; ++i) writeBytes(disc / "BDMV/JAR" / ("class" + std::to_string(i) + ".bin"), 100 + i, 'J');
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(disc)) files += entry.is_regular_file();
    return files;
}

void report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %7.2f ms   slowest %7.2f ms   (%zu rounds)\n", what, times[times.size() / 2], times.back(), times.size());
}
}  // namespace

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("tamber-authoring-bench-" + std::to_string(getpid()));
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 30;
    fs::remove_all(work);
    fs::create_directories(work);
    const std::size_t files = makeSource(work / "disc");
    TMBRef<TMJModel> job = importedJobOrExit(work / "disc");
    TMBUndoManager undo;
    job->setUndoManager(&undo);
    TMBRef<TMBVirtualUDFVolume> volume = job->authoringInfo()->virtualVolume();
    std::printf("source files %zu, volume nodes %zu, volume %u sectors\n", files, volume->countOfVolumeNodes(), volume->totalSectors());

    TMBRef<TMDMovieObject> movieObject = job->bdmvContent()->movieObjectFile()->objectInMovieObjectsAtIndex(0);
    TMBRef<TMJCommandSetEditor> editor = job->commandSetEditorForCommandSet(movieObject->commandSet());
    const TMDCommandRef original = editor->objectInCommandsAtIndex(0);
    std::vector<double> commits, rearrangements;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        job->beginTransaction();
        editor->replaceObjectInCommandsAtIndex(0, round % 2 == 0 ? TMDCommand::commandNop() : original);
        job->endTransactionWithUndoAction("Edit Command");
        commits.push_back(milliseconds(start));
    }
    for (int round = 0; round < rounds; ++round) {
        job->beginTransaction();
        const auto start = std::chrono::steady_clock::now();
        TMJBdmvArrangement(*job->authoringInfo(), *job).rearrange();
        rearrangements.push_back(milliseconds(start));
        job->cancelTransaction();
    }
    report("undoable commit of an edit (checks included)", commits);
    report("rearrangement alone", rearrangements);
    std::printf("problems of the job: %zu\n", job->reportableErrors().size());
    job->setUndoManager(nullptr);
    job = nullptr;
    fs::remove_all(work);
    return 0;
}
