// Fuzzes the movie object file reader: any bytes either give a movie object file or none, never a
// crash or a programming-error failure; a file that was read writes bytes that read back and write
// the same bytes again, with every command described.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "TMDFuzzSupport.h"
#include "TMDMovieObjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMDFuzzRoot* root = beginFuzzInput();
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
