/*
 * Opens a source inside a new transaction root, attaches its content to that root, archives the
 * root and reads it back as a second tree. Both contents are described as JSON for the caller to
 * compare. A step that fails returns early with the problem text set and the later descriptions
 * left empty.
 */
#include "TMJContentArchiveSupport.h"

#include "TMBTransactionArchiver.h"
#include "TMBTransactionUnarchiver.h"
#include "TMJInfoSummary.h"
#include "TMJSourceContent.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJContentArchiveRoot)

TMJContentArchiveRoundTrip contentArchiveRoundTrip(const std::string& sourcePath) {
    TMJContentArchiveRoundTrip result;
    TMBRef<TMJContentArchiveRoot> root = TMBTransactionRootObject::createRoot<TMJContentArchiveRoot>();
    TMJSourceContent source;
    TMBErrorRef error;
    if (!source.open(sourcePath, &error, root.get())) {
        root->cancelTransaction();
        result.problem = "open: " + (error ? error->localizedDescription() : std::string());
        return result;
    }
    root->setSourceContent(TMBRef<TMDContent>(&source.content()));
    root->endTransactionWithUndoAction("");
    result.originalJson = TMJInfoSummary::ofSource(source).json();
    std::shared_ptr<const TMBValue::Bytes> archive = TMBTransactionArchiver::archivedRootObject(*root);
    if (!archive) {
        result.problem = "the content holds a value that cannot be archived";
        return result;
    }
    TMBRef<TMJContentArchiveRoot> read =
        TMBCast<TMJContentArchiveRoot>(TMBTransactionUnarchiver::unarchivedRootObjectWithData(*archive, &error));
    if (!read || !read->sourceContent()) {
        // A tree that was read but holds no content may come without an error, so the text has a
        // fallback.
        result.problem = "read: " + (error ? error->localizedDescription() : std::string("no content"));
        return result;
    }
    read->endTransactionWithUndoAction("");
    // Only the content is exchanged while the source stays the same, so a difference between the
    // descriptions points to the archive.
    result.readBackJson = TMJInfoSummary::ofSource(source.withContent(read->sourceContent())).json();
    return result;
}
