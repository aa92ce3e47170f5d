// Opening a UDF image of 10,000 files and reading its whole tree (every directory, every file's
// entry and extents): tamber's reader against a libudfread program that walks the same tree and
// opens every file for its size and first sector. Both read the image from the page cache.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "TMBSourceUDFVolume.h"
#include "TMBTransactionRootObject.h"
#include "UDFImageDriver.h"
#include "UDFTestImages.h"

#ifdef TAMBER_HAVE_UDFREAD
#include <udfread/udfread.h>
#endif

namespace {
constexpr int folderCount = 100;
constexpr int filesPerFolder = 100;

// BDMV-like: 100 folders of 100 small files each.
const std::string& imagePath() {
    static const UDFTestImages::TemporaryFile image = [] {
        UDFTestImages::Directory root;
        for (int d = 0; d < folderCount; ++d) {
            UDFTestImages::Directory folder{"FOLDER" + std::to_string(d), {}, {}};
            for (int f = 0; f < filesPerFolder; ++f)
                folder.files.push_back({std::to_string(f) + ".m2ts", UDFTestImages::pattern(100 + f, d * 1000 + f), {}});
            root.directories.push_back(folder);
        }
        return UDFTestImages::temporaryFile(UDFTestImages::makeImage(root, "BENCH").bytes, "udf-reading-bench");
    }();
    return image.path();
}

void BM_TamberOpenVolume(benchmark::State& state) {
    const std::string& path = imagePath();
    for (auto _ : state) {
        TMBRef<UDFDriver> driver;
        UDFImageDriver::getDriverForImageFile(path, false, &driver, nullptr);
        TMBRef<TMBTransactionRootObject> root = TMBTransactionRootObject::createRoot<TMBTransactionRootObject>();
        TMBRef<TMBSourceUDFVolume> volume = TMBSourceUDFVolume::sourceVolumeWithDriver(driver, root.get(), nullptr);
        if (!volume || volume->countOfVolumeFiles() != folderCount * filesPerFolder) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(volume.get());
        root->cancelTransaction();
    }
    state.SetItemsProcessed(state.iterations() * folderCount * filesPerFolder);
}
BENCHMARK(BM_TamberOpenVolume)->Unit(benchmark::kMillisecond);

#ifdef TAMBER_HAVE_UDFREAD
// Walks a directory: every child folder recursively, every file opened for its size and first sector.
int walk(UDFDIR* directory) {
    int files = 0;
    udfread_dirent entry;
    while (udfread_readdir(directory, &entry)) {
        const std::string name = entry.d_name;
        if (name == "." || name == "..") continue;
        if (entry.d_type == UDF_DT_DIR) {
            UDFDIR* child = udfread_opendir_at(directory, name.c_str());
            if (!child) continue;
            files += walk(child);
            udfread_closedir(child);
        } else if (UDFFILE* file = udfread_file_openat(directory, name.c_str())) {
            benchmark::DoNotOptimize(udfread_file_size(file));
            benchmark::DoNotOptimize(udfread_file_lba(file, 0));
            udfread_file_close(file);
            ++files;
        }
    }
    return files;
}

void BM_LibudfreadWalk(benchmark::State& state) {
    const std::string& path = imagePath();
    for (auto _ : state) {
        udfread* reader = udfread_init();
        if (udfread_open(reader, path.c_str()) < 0) state.SkipWithError("udfread_open failed");
        UDFDIR* root = udfread_opendir(reader, "/");
        if (!root || walk(root) != folderCount * filesPerFolder) state.SkipWithError("walk failed");
        if (root) udfread_closedir(root);
        udfread_close(reader);
    }
    state.SetItemsProcessed(state.iterations() * folderCount * filesPerFolder);
}
BENCHMARK(BM_LibudfreadWalk)->Unit(benchmark::kMillisecond);
#endif
}  // namespace

BENCHMARK_MAIN();
