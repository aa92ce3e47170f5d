/*
 * Defines the transaction class and gives typed access to the clip information file.
 */
#include "TMDElementaryStream.h"

#include "TMDClipInfoFile.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDElementaryStream)

TMBRef<TMDClipInfoFile> TMDElementaryStream::clipInfo() const { return primitiveObjectForKey<TMDClipInfoFile>("clipInfo"); }
