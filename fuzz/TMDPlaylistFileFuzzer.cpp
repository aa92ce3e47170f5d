// Fuzzes the playlist reader: any bytes either give a playlist or none with a reason, never a crash
// or a programming-error failure; a playlist that was read writes a file that reads back and writes
// the same bytes again, and its play item index translation stays defined for every mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "TMDFuzzSupport.h"
#include "TMDPlaylistFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMDFuzzRoot* root = beginFuzzInput();
    TMBErrorRef error;
    TMBRef<TMDPlaylistFile> playlist =
        TMDPlaylistFile::playlistFileWithFileNumber(1, std::span<const uint8_t>(data, size), root, &error);
    check(playlist || (error && !error->localizedDescription().empty()));
    if (playlist) {
        for (std::size_t i = 0, count = playlist->countOfPlaymarks(); i < count; ++i)
            playlist->filePlayitemIndex(playlist->objectInPlaymarksAtIndex(i)->playitemIndex());
        for (std::size_t i = 0, count = playlist->countOfPlayitems(); i < count; ++i)
            check(playlist->objectInPlayitemsAtIndex(i)->mainClip() != nullptr);
        if (auto written = playlist->asFileData()) {
            TMBRef<TMDPlaylistFile> reread = TMDPlaylistFile::playlistFileWithFileNumber(1, *written, root);
            check(reread != nullptr);
            auto again = reread->asFileData();
            check(again && *again == *written);
        }
    }
    root->cancelTransaction();
    return 0;
}
