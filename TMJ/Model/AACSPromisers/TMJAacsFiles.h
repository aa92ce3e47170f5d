#pragma once
// Makes the AACS placeholder files of a volume whose job applies AACS: each file in /AACS in its
// placement group and a mirror of it in /AACS/DUPLICATE in its backup group, sized from the stream
// files of the volume's current arrangement. The placeholders have no promiser: they read as zeros.
#include <cstdint>
#include <string>
#include <vector>

#include "TMJAacsCounts.h"
#include "TMJAacsInputs.h"

class TMBVirtualUDFVolume;

class TMJAacsFiles {
public:
    // One file of the AACS set: its name, length and groups (TMJPromiserAACS::GroupIndex).
    struct File {
        std::string fileName;
        uint64_t byteLength = 0;
        uint32_t group = 0;
        uint32_t backupGroup = 0;
    };

    // makeAacsPromiseFilesInVirtualVolume: computes the counts from the arranged volume, then makes the
    // files in the order of filesWithCounts, inside the volume's open transaction. False with a text
    // naming the stream file, directory, group or file concerned; the volume may then hold some of the
    // files (the caller cancels or empties the AACS directories and groups).
    static bool makeInVolume(TMBVirtualUDFVolume& volume, const TMJAacsInputs& inputs, std::string* errorText);

    // The files of a job in the order they are made: the layer-1 certificate and hash table only on a
    // dual-layer disc.
    static std::vector<File> filesWithCounts(const TMJAacsCounts& counts, const TMJAacsInputs& inputs);
};
