#pragma once
// A directory or file of a source volume, seen under its node name; a renamed node keeps the name it
// has on the medium as its original name.
#include <string>

#include "TMBTransactionObject.h"

class TMBSourceDirectory;
class TMBSourceFile;
class TMBSourceFolderFile;
class TMBSourceUDFFile;
class TMBSourceVolume;

class TMBSourceNode : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBSourceNode, TMBTransactionObject)
public:
    TMB_PROPERTY_READONLY(std::string, nodeName, NodeName)
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, volume, TMBProperty::nonOwning)
    TMBRef<TMBSourceVolume> volume() const;
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, parentDirectory)
    TMBRef<TMBSourceDirectory> parentDirectory() const;
    // The name on the medium: the stored original name while the node is renamed, else nodeName.
    TMB_DECLARE_PROPERTY(TMBValue, originalNodeName)
    std::string originalNodeName() const;

    // Renaming is relative to the original name: a name that differs from it renames the node, none
    // (or the original name itself) restores the original name.
    void replaceNodeNameWithName(const std::string* name);

    // Type queries: each kind answers itself for its own kind, the others null.
    virtual TMBSourceDirectory* asDirectory() { return nullptr; }
    virtual TMBSourceFile* asFile() { return nullptr; }
    virtual TMBSourceUDFFile* asUDFFile() { return nullptr; }
    virtual TMBSourceFolderFile* asMacFile() { return nullptr; }

protected:
    // initWithVolume:nodeName: for the subclasses' factories (the node must be a new mutable twin).
    void initWithVolume(TMBSourceVolume& volume, const std::string& nodeName);
};
