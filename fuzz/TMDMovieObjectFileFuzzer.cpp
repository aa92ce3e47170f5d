// Fuzzes the movie object file reader: any bytes either give a movie object file or none, never a
// crash or a programming-error failure; a file that was read writes bytes that read back and write
// the same bytes again, with every command described.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "TMDMovieObjectFile.h"
#include "TMBTransactionRootObject.h"

namespace {
class TMDFuzzRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMDFuzzRoot, TMBTransactionRootObject)
};
TMB_TRANSACTION_CLASS_DEFINE(TMDFuzzRoot)

void check(bool condition) {
    if (!condition) std::abort();
}

// One tree for the whole run (a new tree would rebuild its class tables for every input); each
// input works in a transaction that is cancelled afterwards.
TMDFuzzRoot& fuzzRoot() {
    static TMBRef<TMDFuzzRoot> root = [] {
        TMBRef<TMDFuzzRoot> made = TMBTransactionRootObject::createRoot<TMDFuzzRoot>();
        made->endTransactionWithUndoAction("");
        return made;
    }();
    return *root;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMDFuzzRoot* root = &fuzzRoot();
    root->beginTransaction();
    TMBErrorRef error;
    TMBRef<TMDMovieObjectFile> file =
        TMDMovieObjectFile::movieObjectFileWithData(std::span<const uint8_t>(data, size), root, &error);
    check(file || (error && !error->localizedDescription().empty()));
    if (file) {
        for (std::size_t i = 0, count = file->countOfMovieObjects(); i < count; ++i) {
            TMBRef<TMDCommandSet> commands = file->objectInMovieObjectsAtIndex(i)->commandSet();
            for (std::size_t c = 0, n = commands->countOfCommands(); c < n; ++c)
                check(!commands->objectInCommandsAtIndex(c)->commandDescription().empty());
        }
        auto written = file->asFileData();
        check(written != nullptr);
        TMBRef<TMDMovieObjectFile> reread = TMDMovieObjectFile::movieObjectFileWithData(*written, root);
        check(reread != nullptr);
        auto again = reread->asFileData();
        check(again && *again == *written);
    }
    root->cancelTransaction();
    return 0;
}
