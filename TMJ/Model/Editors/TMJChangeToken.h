#pragma once
// What an edit changed, as the editors report it to the authoring information: a change type (which
// BDMV file or stream part is affected) and, for playlists, clips and streams, a number naming which.
// Tokens are values: equal by type and object, kept in sets and archived with the job.
#include <cstdint>
#include <string>
#include <vector>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBValue.h"

class TMJChangeToken;
using TMJChangeTokenRef = TMBRef<TMJChangeToken>;

class TMJChangeToken : public TMBObject {
public:
    enum Type : uint32_t {
        indexVersion = 0,
        indexLength = 1,
        indexFile = 2,
        movieObjectVersion = 3,
        movieObjectCommands = 4,
        movieObjectAttributes = 5,
        movieObjectLength = 6,
        movieObjectFile = 7,
        playlistLength = 8,     // number: the playlist number
        playlistFile = 9,
        clipLength = 10,        // number: the clip number
        clipFile = 11,
        streamLength = 12,
        streamFile = 13,
        elementaryStream = 14,  // number: clip number × 8192 + PID
        buttonCommands = 15,
    };
    static constexpr uint32_t typeCount = 16;
    // The number of types 14 and 15: a clip's stream with a PID.
    static constexpr uint64_t pidsPerClip = 8192;
    static uint64_t streamNumber(uint32_t clipNumber, uint32_t pid) { return clipNumber * pidsPerClip + (pid & (pidsPerClip - 1)); }

    static TMJChangeTokenRef changeTokenWithType(uint32_t changeType);
    static TMJChangeTokenRef changeTokenWithType(uint32_t changeType, uint64_t number);
    static TMJChangeTokenRef changeTokenWithType(uint32_t changeType, const TMBValue& object);

    uint32_t changeType() const { return changeType_; }
    const TMBValue& changeObject() const { return changeObject_; }
    // The number the token refers to; a token without a number is a programming error.
    uint64_t changeNumber() const;

    // The type's name ("MO Commands"), or "Type N" for a type this program does not know.
    static std::string nameOfType(uint32_t changeType);
    // The token in words: the name, with its number ("PL Length 3") or, for types 14 and 15, its clip
    // and PID ("Button Commands 1 PID 0x1400").
    std::string changeText() const;
    std::string description() const override;
    std::string className() const override { return "TMJChangeToken"; }
    bool isEqual(const TMBObject& other) const override;
    std::size_t hash() const override;

    // The tokens of a set, ordered by type and number (for listing them).
    static std::vector<TMJChangeTokenRef> sortedTokens(std::vector<TMJChangeTokenRef> tokens);

private:
    TMJChangeToken(uint32_t changeType, TMBValue changeObject) : changeType_(changeType), changeObject_(std::move(changeObject)) {}

    uint32_t changeType_;
    TMBValue changeObject_;
};
