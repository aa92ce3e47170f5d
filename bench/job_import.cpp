// Jobs: the import of a disc whose movie streams total 20 GB and declare no menu (disc-multi's navigation
// with its four stream files made sparse), saving and reopening its job; then the import of a disc whose
// 2 GiB stream carries a multiplexed menu (the menu disc of the tests with its menu clip followed by video
// packets) against `cat` of the same file (hot cache). Prints times, throughputs and peak memory.
// Goals: import under 1 s and 100 MB peak, save and reopen under 200 ms each, menu import at least
// 0.8x the throughput of cat with flat memory.
//   job_import [WORK_FOLDER] [MENU_GIB]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchMenuDisc.h"
#include "TMJJobDocument.h"
#include "BenchJobImport.h"
#include "TMJJobImport.h"

namespace fs = std::filesystem;

namespace {

double seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

long peakKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// disc-multi with each of its four stream files a sparse file of 5 GB.
void writeSparseDisc(const fs::path& disc) {
    fs::remove_all(disc);
    fs::copy(std::string(TAMBER_TEST_DATA) + "/disc-multi", disc, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(disc / "BDMV/STREAM")) fs::resize_file(entry.path(), 5'000'000'000ull);
}

void sparseDisc(const fs::path& work) {
    const fs::path disc = work / "sparse-disc";
    writeSparseDisc(disc);
    long before = peakKiB();
    auto start = std::chrono::steady_clock::now();
    TMBRef<TMJModel> model = importedJobOrExit(disc);
    double importSeconds = seconds(start);
    const fs::path job = work / "sparse.tamber";
    TMBErrorRef error;
    start = std::chrono::steady_clock::now();
    if (!TMJJobDocument::writeModelToFile(*model, job.string(), &error)) return void(std::fprintf(stderr, "save failed\n"));
    double saveSeconds = seconds(start);
    start = std::chrono::steady_clock::now();
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(job.string(), &error);
    double reopenSeconds = seconds(start);
    if (!document) return void(std::fprintf(stderr, "reopen failed: %s\n", error->localizedDescription().c_str()));
    std::printf("20 GB disc without menu: import %.3f s, save %.3f s (%ju bytes), reopen and verify %.3f s, peak memory %.1f MiB (%.1f MiB before)\n",
                importSeconds, saveSeconds, uintmax_t(fs::file_size(job)), reopenSeconds, peakKiB() / 1024.0, before / 1024.0);
    fs::remove_all(disc);
}

void menuDisc(const fs::path& work, double gib) {
    const fs::path disc = work / "menu-disc";
    const uint64_t byteLength = uint64_t(gib * 1024 * 1024 * 1024) / 6144 * 6144;
    const fs::path clip = largeMenuDiscOrExit(disc, byteLength);
    std::string cat = "cat '" + clip.string() + "' > /dev/null";
    if (std::system(cat.c_str()) != 0) std::exit(1);  // warm the cache
    auto start = std::chrono::steady_clock::now();
    if (std::system(cat.c_str()) != 0) std::exit(1);
    double catSeconds = seconds(start);
    long before = residentKiB();
    start = std::chrono::steady_clock::now();
    TMBRef<TMJModel> model = importedJobOrExit(disc);
    double importSeconds = seconds(start);
    long after = residentKiB();
    double mib = double(byteLength) / (1024 * 1024);
    std::printf("%.0f MiB stream with a menu: cat %.3f s (%.0f MiB/s), import %.3f s (%.0f MiB/s), ratio import/cat %.2f; "
                "resident memory %ld KiB before, %ld KiB after\n",
                mib, catSeconds, mib / catSeconds, importSeconds, mib / importSeconds, catSeconds / importSeconds, before, after);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tamber-job-bench";
    double gib = argc > 2 ? std::atof(argv[2]) : 2.0;
    fs::create_directories(work);
    sparseDisc(work);
    menuDisc(work, gib);
    return 0;
}
