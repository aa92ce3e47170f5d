#pragma once
// A BD volume arranged by hand for the AACS tests: /AACS, /AACS/DUPLICATE, /BDMV/STREAM and the three
// AACS placement groups, as the job's BD arrangement leaves them; stream files, their segments and the
// layer break go into the root group in the order they are placed.
#include <cstdint>
#include <string>
#include <vector>

#include "TMBTransactionRootObject.h"
#include "TMBVirtualUDFPromiseFile.h"
#include "TMBVirtualUDFVolume.h"
#include "TMJAacsInputs.h"

// The tree root of the test volume.
class TMJAacsTestRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMJAacsTestRoot, TMBTransactionRootObject)
public:
    TMB_OBJECT_PROPERTY(TMBVirtualUDFVolume, volume, Volume)
};

struct AacsTestVolume {
    static constexpr uint32_t hashUnit = 96;

    TMBRef<TMJAacsTestRoot> root = TMBTransactionRootObject::createRoot<TMJAacsTestRoot>();
    TMBRef<TMBVirtualUDFVolume> volume;
    TMBRef<TMBVirtualUDFDirectory> streams;

    explicit AacsTestVolume(uint32_t layerCount, bool withDuplicate = true,
                            const std::vector<std::string>& groups = {"AACS.0", "AACS.2", "AACS.1"});
    // A stream file of so many sectors in /BDMV/STREAM (not placed).
    TMBRef<TMBVirtualUDFFile> stream(const std::string& name, uint32_t sectors);
    // A file of the given bytes in the root directory (not placed).
    TMBRef<TMBVirtualUDFPromiseFile> dataFile(const std::string& name, const std::string& bytes);
    void place(const TMBRef<TMBVirtualUDFNode>& node);
    void placeLayerBreak();
    // Arranges the volume and makes the AACS files.
    bool make(const TMJAacsInputs& inputs, std::string* errorText);
    // "name=bytes" of every file of a directory, in order.
    std::vector<std::string> files(const std::string& path) const;
    // Names of a group's children, a mirror marked with "~".
    std::vector<std::string> group(const std::string& path) const;
};
