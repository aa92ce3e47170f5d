/*
 * Builds menu discs for tests by copying a fixture folder and rewriting a few of its files. Each
 * function parses the files under a temporary root object, edits the parsed objects, turns them
 * back into bytes and then cancels the transaction, so that only the bytes reach the disc. The
 * traced disc starts from the plain menu disc and changes its playlist and index on top. Parse and
 * serialization failures return false and leave behind what was already written, while failing
 * copies throw from std::filesystem.
 */
#include "MenuDiscFixture.h"

#include "TMBTransactionRootObject.h"
#include "TMDClipIGStream.h"
#include "TMDClipInfoFile.h"
#include "TMDIndexFile.h"
#include "TMDPlayitem.h"
#include "TMDPlayitemClip.h"
#include "TMDPlayitemIGStream.h"
#include "TMDPlaylistFile.h"
#include "TMDTitle.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {
// A root with nothing of its own; the parsed objects only need one to belong to.
class MenuDiscRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(MenuDiscRoot, TMBTransactionRootObject)
};
}  // namespace
TMB_TRANSACTION_CLASS_DEFINE(MenuDiscRoot)

bool writeMenuDisc(const fs::path& disc) {
    fs::copy(std::string(TAMBER_TEST_DATA) + "/disc-simple", disc, fs::copy_options::recursive);
    TMBRef<MenuDiscRoot> root = TMBTransactionRootObject::createRoot<MenuDiscRoot>();
    std::vector<uint8_t> clpi = readFile(disc / "BDMV/CLIPINF/00000.clpi");
    // The bytes are those of clip 00000, but the object gets file number 1.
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
    // The key repeats the PID set on the stream above; the two have to agree.
    clipInfo->mutableClipStreams()->setObject(ig, TMBValue(0x1400u));
    // Serialized before the transaction is cancelled, while the added stream is still in place.
    std::shared_ptr<const TMBValue::Bytes> written = clipInfo->asFileData();
    root->cancelTransaction();
    if (!written) return false;
    writeFile(disc / "BDMV/CLIPINF/00001.clpi", *written);
    fs::copy_file(std::string(TAMBER_TEST_DATA) + "/ig-menu-stream/menu.m2ts", disc / "BDMV/STREAM/00001.m2ts");
    return true;
}

bool writeTracedMenuDisc(const fs::path& disc) {
    if (!writeMenuDisc(disc)) return false;
    TMBRef<MenuDiscRoot> root = TMBTransactionRootObject::createRoot<MenuDiscRoot>();
    const fs::path playlistPath = disc / "BDMV/PLAYLIST/00000.mpls", indexPath = disc / "BDMV/index.bdmv";
    TMBRef<TMDPlaylistFile> playlist = TMDPlaylistFile::playlistFileWithFileNumber(0, readFile(playlistPath), root.get());
    TMBRef<TMDIndexFile> index = TMDIndexFile::indexFileWithData(readFile(indexPath), root.get());
    if (!playlist || !index) {
        root->cancelTransaction();
        return false;
    }
    TMBRef<TMDPlayitem> item = playlist->objectInPlayitemsAtIndex(0);
    item->objectInAnglesAtIndex(0)->setClipNumber(1);
    TMBRef<TMDPlayitemIGStream> ig = TMDPlayitemIGStream::playitemIGStreamWithRootObject(root.get());
    ig->setEntryType(1);
    ig->setStreamPid(0x1400);
    ig->setStreamCodingType(0x91);
    ig->setLanguageCode("eng");
    item->insertObjectInIgStreamsAtIndex(ig, 0);
    // The current count as index appends the title, so existing titles keep their numbers.
    index->insertObjectInTitlesAtIndex(TMDTitle::hdmvTitleWithMovieObjectIndex(1, false, 0, root.get()), index->countOfTitles());
    std::shared_ptr<const TMBValue::Bytes> playlistData = playlist->asFileData(), indexData = index->asFileData();
    root->cancelTransaction();
    // Both results are checked before either file is written, so a failed serialization never
    // leaves a new playlist beside an old index.
    if (!playlistData || !indexData) return false;
    writeFile(playlistPath, *playlistData);
    writeFile(indexPath, *indexData);
    return true;
}
