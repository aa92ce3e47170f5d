/*
 * Builds movie objects from command lists and writes them out as file records. Creation makes the
 * command set first and gives up if that fails, so a movie object from here has its command set
 * from the start. The index is left unset because a position only exists inside a file's list.
 */
#include "TMDMovieObject.h"

#include "TMDMovieObjectFile.h"
#include "TMDTitle.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDMovieObject)

TMBRef<TMDMovieObjectFile> TMDMovieObject::movieObjectFile() const {
    return primitiveObjectForKey<TMDMovieObjectFile>("movieObjectFile");
}

TMBRef<TMDTitle> TMDMovieObject::title() const { return primitiveObjectForKey<TMDTitle>("title"); }

TMBRef<TMDMovieObject> TMDMovieObject::movieObjectWithCommands(const std::vector<TMDCommandRef>& commands,
                                                               bool willResume, bool cannotCallMenu,
                                                               bool cannotSearchTitles,
                                                               const TMBTransactionObject* rootObject) {
    TMBRef<TMDCommandSet> commandSet = TMDCommandSet::commandSetWithCommands(commands, rootObject);
    if (!commandSet) return nullptr;
    TMBRef<TMDMovieObject> movieObject = createWithRootObject<TMDMovieObject>(rootObject);
    movieObject->setPrimitiveCommandSet(commandSet);
    movieObject->setPrimitiveWillResume(willResume);
    movieObject->setPrimitiveCannotCallMenu(cannotCallMenu);
    movieObject->setPrimitiveCannotSearchTitles(cannotSearchTitles);
    movieObject->setPrimitiveMovieObjectIndex(TMBNotFound32);
    return movieObject;
}

TMBRef<TMDMovieObject> TMDMovieObject::movieObjectWithRootObject(const TMBTransactionObject* rootObject) {
    return movieObjectWithCommands({}, false, false, false, rootObject);
}

// Packs the flags into the top three bits: resume together with the title search ban gives 0x80 |
// 0x20 = 0xA0.
uint8_t TMDMovieObject::flagByte() const {
    return (willResume() ? willResumeBit : 0) | (cannotCallMenu() ? cannotCallMenuBit : 0) |
           (cannotSearchTitles() ? cannotSearchTitlesBit : 0);
}

bool TMDMovieObject::appendRecordTo(TMBByteWriter& data) const {
    TMBRef<TMDCommandSet> commands = commandSet();
    // A missing command set is written like an empty one, as a 4-byte record with count 0.
    const std::size_t count = commands ? commands->countOfCommands() : 0;
    // Tested before the first byte is written, so a refused object adds nothing to the data.
    if (count > 0xFFFF) return false;
    data.u8(flagByte());
    data.u8(0);
    data.u16be(static_cast<uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) data.append(commands->objectInCommandsAtIndex(i)->commandBytes());
    return true;
}
