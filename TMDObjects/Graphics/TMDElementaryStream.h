#pragma once
// A decoded elementary stream of a clip, identified by its PID; kinds answer themselves as
// graphics, presentation graphics or interactive graphics streams.
#include "TMDObject.h"

class TMDClipInfoFile;
class TMDGraphicsStream;
class TMDIGStream;
class TMDPGStream;

class TMDElementaryStream : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDElementaryStream, TMDObject)
public:
    TMB_PROPERTY_READONLY(uint32_t, pid, Pid)
    // Owner: the clip information file that holds the stream under its PID (back-link).
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, clipInfo, TMBProperty::inverse("elementaryStreams"))
    TMBRef<TMDClipInfoFile> clipInfo() const;

    virtual TMDGraphicsStream* asGraphicsStream() { return nullptr; }
    virtual TMDPGStream* asPGStream() { return nullptr; }
    virtual TMDIGStream* asIGStream() { return nullptr; }

protected:
    // Creates a stream of kind T for a PID (the mutable twin; call inside a transaction).
    template <class T>
    static TMBRef<T> streamWithPid(uint32_t pid, const TMBTransactionObject* rootObject) {
        TMBRef<T> stream = TMBTransactionObject::createWithRootObject<T>(rootObject);
        stream->setPrimitivePid(pid);
        return stream;
    }
};
