// Loading a synthetic BDMV folder (an index with 100 titles and a movie object file with 10,000
// commands, written with tamber's own writers) — scanning the folder, reading, parsing and digesting
// — against `cat` of the same files into /dev/null. Prints the median of several rounds and the ratio
// (goal: loading within 5x of cat).
//
// usage: content_loading [rounds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <openssl/evp.h>
#include <string>
#include <vector>

#include "TMBSourceFolderVolume.h"
#include "TMBTransactionRootObject.h"
#include "TMDContent.h"

namespace fs = std::filesystem;

namespace {
// A root class of the benchmark's own; generate() and load() each create one and build their
// objects under it.
class BenchRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(BenchRoot, TMBTransactionRootObject)
};
TMB_TRANSACTION_CLASS_DEFINE(BenchRoot)

constexpr int movieObjectCount = 100;
constexpr int commandsPerMovieObject = 100;

// Ends the process through std::exit, so locals of the callers are not destroyed and the removal
// of the temporary folder at the end of main() is skipped.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "content_loading: %s\n", message.c_str());
    std::exit(1);
}

void writeFile(const fs::path& path, const TMBValue::Bytes& data) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!file) fail("cannot write " + path.string());
}

// Writes BDMV/index.bdmv and BDMV/MovieObject.bdmv through tamber's writers, and the empty
// playlist and clip information folders a BDMV folder must have.
void generate(const fs::path& base) {
    fs::create_directories(base / "BDMV/PLAYLIST");
    fs::create_directories(base / "BDMV/CLIPINF");
    fs::create_directories(base / "BDMV/STREAM");
    TMBRef<BenchRoot> root = TMBTransactionRootObject::createRoot<BenchRoot>();
    TMBRef<TMDMovieObjectFile> movieObjects = TMDMovieObjectFile::movieObjectFileWithRootObject(root.get());
    TMBRef<TMDIndexFile> index = TMDIndexFile::indexFileWithRootObject(root.get());
    for (int i = 0; i < movieObjectCount; ++i) {
        std::vector<TMDCommandRef> commands;
        for (int c = 0; c < commandsPerMovieObject; ++c) {
            // Cycles through four command kinds, 25 of each per movie object. The operands follow
            // c and i and stay in range: c ends at 99, below the 4096 wrap, and 1 + i % 99 gives
            // titles 1 to 99, with i = 99 back at 1.
            switch (c % 4) {
            case 0: commands.push_back(TMDCommand::commandMoveWithOperand1(c % 4096, c, TMDOperandImmediate, nullptr)); break;
            case 1: commands.push_back(TMDCommand::commandCompareEQWithOperand1(1, TMDOperandGPR, c, TMDOperandImmediate, nullptr)); break;
            case 2: commands.push_back(TMDCommand::commandPlayPlaylistPlaymark(i, true, c, true, nullptr)); break;
            default: commands.push_back(TMDCommand::commandJumpToTitle(1 + i % 99, true, nullptr)); break;
            }
        }
        movieObjects->insertObjectInMovieObjectsAtIndex(
            TMDMovieObject::movieObjectWithCommands(commands, i % 2 == 0, false, false, root.get()), static_cast<std::size_t>(i));
        // Title i takes movie object i, fetched back from the file object, so the insertion above
        // must come first.
        TMBRef<TMDTitle> title = TMDTitle::hdmvTitleWithRootObject(root.get());
        title->setMovieObject(movieObjects->objectInMovieObjectsAtIndex(static_cast<std::size_t>(i)));
        index->insertObjectInTitlesAtIndex(title, static_cast<std::size_t>(i));
    }
    auto indexData = index->asFileData();
    auto movieObjectData = movieObjects->asFileData();
    // Either writer can return nothing; checking here keeps the dereferences below valid.
    if (!indexData || !movieObjectData) fail("the writers refused the synthetic objects");
    writeFile(base / "BDMV/index.bdmv", *indexData);
    writeFile(base / "BDMV/MovieObject.bdmv", *movieObjectData);
    root->cancelTransaction();
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Builds a new root, volume and content on each call, so no round reuses objects of an earlier
// one.
void load(const fs::path& base) {
    TMBRef<BenchRoot> root = TMBTransactionRootObject::createRoot<BenchRoot>();
    TMBErrorRef error;
    TMBRef<TMBSourceFolderVolume> volume = TMBSourceFolderVolume::sourceVolumeWithBaseDirectoryPath(base.string(), root.get(), &error);
    if (!volume) fail(error->localizedDescription());
    EVP_MD_CTX* sha = EVP_MD_CTX_new();
    EVP_DigestInit_ex(sha, EVP_sha1(), nullptr);
    // The SHA-1 context goes in initialised and is finalised only after the content is loaded; the
    // digest is not compared with anything, it is computed so that its cost counts in the time.
    TMBRef<TMDContent> content = TMDContent::contentWithSourceVolume(*volume, sha, nullptr, &error, root.get());
    if (!content) fail(error->localizedDescription());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(sha, digest, &length);
    EVP_MD_CTX_free(sha);
    // A load that parsed too few or too many objects ends the run instead of yielding a time.
    if (content->movieObjectFile()->countOfMovieObjects() != movieObjectCount) fail("wrong movie object count");
    root->cancelTransaction();
}

// Sorts its own copy and takes the element at half the size: of 7 values the fourth, of 4 the
// third. The list must not be empty, which main() ensures with at least one round.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, which the lower bound turns into 1 round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path base = fs::temp_directory_path() / ("tamber-content-bench-" + std::to_string(getpid()));
    fs::remove_all(base);
    generate(base);
    const std::string catCommand = "cat '" + (base / "BDMV/index.bdmv").string() + "' '" +
                                   (base / "BDMV/MovieObject.bdmv").string() + "' > /dev/null";
    std::vector<double> loads, cats;
    load(base);  // warm the page cache and the class tables
    // Load and cat alternate, so a slow spell of the machine falls on both medians.
    for (int i = 0; i < rounds; ++i) {
        loads.push_back(secondsOf([&] { load(base); }));
        // Includes starting a shell and the cat process, not just the reading.
        cats.push_back(secondsOf([&] {
            if (std::system(catCommand.c_str()) != 0) fail("cat failed");
        }));
    }
    const auto bytes = fs::file_size(base / "BDMV/index.bdmv") + fs::file_size(base / "BDMV/MovieObject.bdmv");
    std::printf("synthetic BDMV: %d movie objects, %d commands, %d titles, %llu bytes of navigation files\n",
                movieObjectCount, movieObjectCount * commandsPerMovieObject, movieObjectCount,
                static_cast<unsigned long long>(bytes));
    std::printf("load (scan + read + parse + digest): %.2f ms (median of %d)\n", median(loads) * 1e3, rounds);
    std::printf("cat of the same files > /dev/null:    %.2f ms (median of %d)\n", median(cats) * 1e3, rounds);
    // Load time over cat time: 6 ms against 2 ms prints 3.00x, and smaller is better.
    std::printf("ratio: %.2fx (goal: within 5x)\n", median(loads) / median(cats));
    fs::remove_all(base);
    return 0;
}
