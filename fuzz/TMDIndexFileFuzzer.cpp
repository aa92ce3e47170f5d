// Fuzzes the index file reader: any bytes either give an index file or none, never a crash or a
// programming-error failure; an index that was read writes a file that reads back and writes the
// same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "TMDFuzzSupport.h"
#include "TMDIndexFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMDFuzzRoot* root = beginFuzzInput();
    TMBErrorRef error;
    TMBRef<TMDIndexFile> index = TMDIndexFile::indexFileWithData(std::span<const uint8_t>(data, size), root, &error);
    check(index || (error && !error->localizedDescription().empty()));
    if (index) {
        auto written = index->asFileData();
        if (written) {
            TMBRef<TMDIndexFile> reread = TMDIndexFile::indexFileWithData(*written, root);
            check(reread != nullptr);
            auto again = reread->asFileData();
            check(again && *again == *written);
        }
    }
    root->cancelTransaction();
    return 0;
}
