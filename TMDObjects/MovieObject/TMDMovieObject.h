#pragma once
// One HDMV movie object: a numbered program of navigation commands with its resume, menu-call and
// title-search flags.
#include <cstdint>
#include <vector>

#include "TMBByteWriter.h"
#include "TMDCommand.h"
#include "TMDCommandSet.h"
#include "TMDObject.h"

class TMDMovieObjectFile;
class TMDTitle;

class TMDMovieObject : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDMovieObject, TMDObject)
public:
    static constexpr uint8_t willResumeBit = 0x80;
    static constexpr uint8_t cannotCallMenuBit = 0x40;
    static constexpr uint8_t cannotSearchTitlesBit = 0x20;

    TMB_PROPERTY_READONLY(uint32_t, movieObjectIndex, MovieObjectIndex)
    TMB_OBJECT_PROPERTY_READONLY(TMDCommandSet, commandSet, CommandSet, TMBProperty::inverse("movieObject"))
    TMB_PROPERTY(bool, willResume, WillResume)
    TMB_PROPERTY(bool, cannotCallMenu, CannotCallMenu)
    TMB_PROPERTY(bool, cannotSearchTitles, CannotSearchTitles)
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, movieObjectFile)
    TMBRef<TMDMovieObjectFile> movieObjectFile() const;
    TMB_DECLARE_PROPERTY(TMBValue, title, TMBProperty::nonOwning)
    TMBRef<TMDTitle> title() const;

    // Index 0x7FFFFFFF until a movie object file takes the object; null when the command set cannot be made.
    static TMBRef<TMDMovieObject> movieObjectWithCommands(const std::vector<TMDCommandRef>& commands, bool willResume,
                                                          bool cannotCallMenu, bool cannotSearchTitles,
                                                          const TMBTransactionObject* rootObject);
    static TMBRef<TMDMovieObject> movieObjectWithRootObject(const TMBTransactionObject* rootObject);

    // The flag byte of the record (bits 7, 6, 5).
    uint8_t flagByte() const;
    // Appends the record: flag byte, a zero byte, the command count and the 12 bytes of each command;
    // false for more commands than the 16-bit count holds.
    bool appendRecordTo(TMBByteWriter& data) const;
};
