#include "MenuDiscFixture.h"

#include "TMBTransactionRootObject.h"
#include "TMDClipIGStream.h"
#include "TMDClipInfoFile.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {
class MenuDiscRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(MenuDiscRoot, TMBTransactionRootObject)
};
}  // namespace
TMB_TRANSACTION_CLASS_DEFINE(MenuDiscRoot)

bool writeMenuDisc(const fs::path& disc) {
    fs::copy(std::string(TAMBER_TEST_DATA) + "/disc-simple", disc, fs::copy_options::recursive);
    TMBRef<MenuDiscRoot> root = TMBTransactionRootObject::createRoot<MenuDiscRoot>();
    std::vector<uint8_t> clpi = readFile(disc / "BDMV/CLIPINF/00000.clpi");
    TMBRef<TMDClipInfoFile> clipInfo = TMDClipInfoFile::clipInfoFileWithFileNumber(1, clpi, root.get());
    if (!clipInfo) {
        root->cancelTransaction();
        return false;
    }
    TMBRef<TMDClipIGStream> ig = TMDClipIGStream::clipIGStreamWithRootObject(root.get());
    ig->setStreamPid(0x1400);
    ig->setStreamCodingType(0x91);
    ig->setLanguageCode("eng");
    ig->setIsrc(std::string(12, '0'));
    clipInfo->mutableClipStreams()->setObject(ig, TMBValue(0x1400u));
    std::shared_ptr<const TMBValue::Bytes> written = clipInfo->asFileData();
    root->cancelTransaction();
    if (!written) return false;
    writeFile(disc / "BDMV/CLIPINF/00001.clpi", *written);
    fs::copy_file(std::string(TAMBER_TEST_DATA) + "/ig-menu-stream/menu.m2ts", disc / "BDMV/STREAM/00001.m2ts");
    return true;
}
