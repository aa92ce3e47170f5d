// Fuzzes the reading of job documents: any input must either be refused with one error or give a job
// model that has its source alias, its content, a 20-byte digest and only register identifiers that
// name a register; no input may reach a programming-error failure. Seeds: job archives of the fixture
// discs (`tamber import tests/data/disc-multi -o seed.tamber`); TAMBER_JOB_SEED=<file> writes one of
// disc-simple before fuzzing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "TMJJobDocument.h"
#include "TMJJobImport.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void writeSeed(const char* path) {
    TMBRef<TMBFileAlias> alias;
    TMBRef<UDFDriver> driver;
    check(TMJJobImport::volumeAliasForImport(TAMBER_TEST_DATA "/disc-simple", &alias, &driver, nullptr));
    TMBRef<TMJModel> model = TMJJobImport::importVolumeModel(alias, driver, nullptr, nullptr);
    check(model && model->endTransactionWithUndoAction(""));
    check(TMJJobDocument::writeModelToFile(*model, path, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* path = std::getenv("TAMBER_JOB_SEED")) writeSeed(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJJobDocument::modelWithData(TMBValue::Bytes(data, data + size), "fuzz.tamber", &error);
    if (!model) {
        check(error != nullptr);
        return 0;
    }
    check(model->volumeAlias() && model->bdmvContent() && model->bdmvDataDigest().size() == TMJModel::digestLength);
    for (std::size_t i = 0, count = model->countOfBdmvRegisters(); i < count; ++i)
        check(model->objectInBdmvRegistersAtIndex(i).uint64Value() < TMJModel::registerIdentifierLimit);
    check(model->endTransactionWithUndoAction(""));
    // What was read archives again.
    check(TMJJobDocument::dataOfModel(*model, nullptr) != nullptr);
    return 0;
}
