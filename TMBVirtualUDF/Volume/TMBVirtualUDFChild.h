#pragma once
// A node of the file tree (directory or file): its parent directory, byte length, output name and
// whether it is imaginary (keeps its room on the volume but is not written).
#include "TMBVirtualUDFNode.h"

class TMBVirtualUDFChild : public TMBVirtualUDFNode {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFChild, TMBVirtualUDFNode)
public:
    TMB_PROPERTY_SLOT_(directoryParent)
    TMB_PROPERTY_SLOT_(outputNodeName)
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, directoryParent)
    TMBRef<TMBVirtualUDFDirectory> directoryParent() const;
    TMB_PROPERTY_READONLY(uint64_t, byteLength, ByteLength)
    TMB_PROPERTY(bool, isImaginary, IsImaginary)

    TMBVirtualUDFChild* asChild() override { return this; }

    // The name written to the disc: the stored output name, or the node name when none is stored.
    TMB_DECLARE_PROPERTY(TMBValue, outputNodeName)
    std::string outputNodeName() const;
    // Nil (empty) or the node name itself clears the stored name.
    void setOutputNodeName(const std::string& outputNodeName);
    virtual void setByteLength(uint64_t byteLength) { setPrimitiveByteLength(byteLength); }

    // Moves the child to the end of another directory's children (checked insertion).
    void setDirectoryParent(TMBVirtualUDFDirectory* directory);

    std::string description() const override;

protected:
    std::string childDescription() const;
};
