// Arrangement of a virtual volume with N files (folders of 100 files under the root directory):
// rearrangeVolumeNodes as the job runs it after every edit; goal under 50 ms at 10,000 files.
#include <benchmark/benchmark.h>

#include <map>

#include "TMBTransactionRootObject.h"
#include "TMBVirtualUDFPromiseFile.h"
#include "TMBVirtualUDFVolume.h"

namespace {

// Times rearranging alone: volumeWithFiles builds a volume once per file count and keeps its root
// in a static map, so repeated runs of the benchmark get the same volume back. All iterations but
// the first for a count therefore start from a volume that was arranged before. Nothing here ends
// a transaction, so the figures hold no commit.
class ArrangementRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(ArrangementRoot, TMBTransactionRootObject)
public:
    TMB_OBJECT_PROPERTY(TMBVirtualUDFVolume, volume, Volume)
};
TMB_TRANSACTION_CLASS_DEFINE(ArrangementRoot)

TMBVirtualUDFVolume* volumeWithFiles(int64_t count) {
    static std::map<int64_t, TMBRef<ArrangementRoot>> roots;
    TMBRef<ArrangementRoot>& root = roots[count];
    if (root) return root->volume().get();
    root = TMBTransactionRootObject::createRoot<ArrangementRoot>();
    auto volume = TMBVirtualUDFVolume::virtualVolumeUDF2(true, 32, root.get());
    root->setVolume(volume);
    volume->setLayerCount(1);
    TMBRef<TMBVirtualUDFDirectory> folder;
    for (int64_t i = 0; i < count; ++i) {
        // File 0 makes the first folder, so folder is set before a file needs it; 1000 files give
        // FOLDER0 to FOLDER9.
        if (i % 100 == 0)
            folder = TMBVirtualUDFDirectory::directoryWithDirectoryName("FOLDER" + std::to_string(i / 100),
                                                                        volume->rootDirectory().get());
        // Lengths cycle from 100000 to 700000 bytes: file 6 gets 700000 and file 7 starts again at
        // 100000.
        TMBVirtualUDFPromiseFile::fileWithByteLength(uint64_t(i % 7 + 1) * 100000, "file" + std::to_string(i) + ".m2ts",
                                                     folder.get());
    }
    volume->rootGroup()->insertObjectInGroupChildrenAtIndex(volume->rootDirectory(), 0);
    // The pointer is borrowed; the root in the static map keeps the tree for later calls.
    return volume.get();
}

void BM_RearrangeVolumeNodes(benchmark::State& state) {
    TMBVirtualUDFVolume* volume = volumeWithFiles(state.range(0));
    for (auto _ : state) {
        volume->rearrangeVolumeNodes();
        benchmark::DoNotOptimize(volume->totalSectors());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RearrangeVolumeNodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
