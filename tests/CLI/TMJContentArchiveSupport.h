#pragma once
// Archives the whole content of a source and reads it back: a tree that holds one source content,
// and the `tamber info --json` description of a source before and after the round trip.
#include <string>

#include "TMBTransactionRootObject.h"
#include "TMDContent.h"

class TMJContentArchiveRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMJContentArchiveRoot, TMBTransactionRootObject)
public:
    TMB_OBJECT_PROPERTY(TMDContent, sourceContent, SourceContent)  // not "content": that names back-links to a content
};

struct TMJContentArchiveRoundTrip {
    std::string problem;        // empty when the source opened and the archive was written and read
    std::string originalJson;   // the description of the source's content (menus decoded and kept)
    std::string readBackJson;   // the same source showing the content read back from the archive
};

TMJContentArchiveRoundTrip contentArchiveRoundTrip(const std::string& sourcePath);
