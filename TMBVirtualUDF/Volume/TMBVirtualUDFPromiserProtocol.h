#pragma once
// What a promise file of the virtual volume takes its bytes from: a data production source that may
// be persistent (archived with the job) and may hand every byte producer a context object.
#include "TMBDataProductionSourceProtocol.h"
#include "TMBValue.h"

class TMBVirtualUDFPromiserProtocol : public TMBDataProductionSourceProtocol {
public:
    // A persistent promiser is archived with the job and must support archiving.
    virtual bool isPersistent() const { return false; }
    // Whether the promiser answers dataProducerContext.
    virtual bool hasDataProducerContext() const { return false; }
    // The object each byte data producer of the file carries as its context.
    virtual TMBValue dataProducerContext() { return {}; }
};
