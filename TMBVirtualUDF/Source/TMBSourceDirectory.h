#pragma once
// A directory of a source volume: its path from the root ("" for the root, "/BDMV", "/BDMV/STREAM")
// and its children in the order the medium listed them.
#include <string>
#include <vector>

#include "TMBSourceNode.h"

class TMBSourceDirectory : public TMBSourceNode {
    TMB_TRANSACTION_CLASS(TMBSourceDirectory, TMBSourceNode)
public:
    TMB_PROPERTY(std::string, directoryPath, DirectoryPath)
    TMB_ARRAY_PROPERTY(TMBSourceNode, directoryNodes, DirectoryNodes, TMBProperty::inverse("parentDirectory"))

    // A directory over the given children; each child's parentDirectory becomes the new directory.
    static TMBRef<TMBSourceDirectory> directoryWithVolume(TMBSourceVolume& volume, const std::string& directoryName,
                                                          const std::vector<TMBRef<TMBSourceNode>>& directoryNodes);

    TMBSourceDirectory* asDirectory() override { return this; }
    // Orders by directory path; anything that is not a directory orders after.
    int compare(TMBSourceNode& other);
    std::string description() const override;
};
