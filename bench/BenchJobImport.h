#pragma once
// The job of a source as the benchmarks measure it: imported and committed, or the process ends with
// the reason on stderr.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "TMJJobImport.h"

inline TMBRef<TMJModel> importedJobOrExit(const std::filesystem::path& source) {
    TMBRef<TMBFileAlias> alias;
    TMBRef<UDFDriver> driver;
    TMBErrorRef error;
    TMBRef<TMJModel> model;
    if (TMJJobImport::volumeAliasForImport(source.string(), &alias, &driver, &error))
        model = TMJJobImport::importVolumeModel(alias, driver, nullptr, &error);
    if (!model) {
        std::fprintf(stderr, "import of %s failed: %s\n", source.c_str(), error ? error->localizedDescription().c_str() : "");
        std::exit(1);
    }
    model->endTransactionWithUndoAction("");
    return model;
}
