/*
 * Builds a directory node over children that already exist and gives it an order and a printable
 * form. The factory leaves directoryPath untouched, so compare gives a useful order only once a
 * path has been assigned to both directories.
 */
#include "TMBSourceDirectory.h"

#include "TMBFormat.h"
#include "TMBSourceVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceDirectory)

TMBRef<TMBSourceDirectory> TMBSourceDirectory::directoryWithVolume(TMBSourceVolume& volume,
                                                                   const std::string& directoryName,
                                                                   const std::vector<TMBRef<TMBSourceNode>>& directoryNodes) {
    TMBRef<TMBSourceDirectory> directory = createWithRootObject<TMBSourceDirectory>(&volume);
    directory->initWithVolume(volume, directoryName);
    directory->setPrimitiveDirectoryNodes(directoryNodes);
    return directory;
}

// The path comparison is by bytes and heeds case, so "/BDMV" comes before "/BDMV/STREAM" but "/Z"
// before "/a". A node that is not a directory gives -1.
int TMBSourceDirectory::compare(TMBSourceNode& other) {
    TMBSourceDirectory* otherDirectory = other.asDirectory();
    if (!otherDirectory) return -1;
    return directoryPath().compare(otherDirectory->directoryPath());
}

std::string TMBSourceDirectory::description() const {
    std::string text = TMBTransactionObject::description();
    for (std::size_t i = 0, count = countOfDirectoryNodes(); i < count; ++i) {
        TMBRef<TMBSourceNode> child = objectInDirectoryNodesAtIndex(i);
        text += TMBFormat("\n+Child: 0x%lx Name: %@", reinterpret_cast<uintptr_t>(child.get()), child->nodeName());
    }
    return text;
}
