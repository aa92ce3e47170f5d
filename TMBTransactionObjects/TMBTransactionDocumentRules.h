#pragma once
// The non-visual rules of a transaction document, for the desktop document class to apply: a save
// starts only when every editor commits its editing; a document does not close while its progress
// operations run (the caller shows the alert with these texts; its second button stops them).
#include <functional>
#include <string>
#include <vector>

class TMBTransactionEditing;

class TMBTransactionDocumentRules {
public:
    struct CloseAlert {
        std::string keepRunningButton, stopButton, message, informativeText;
    };

    // Asks every editor; true only when all of them committed.
    static bool commitEditing(const std::vector<TMBTransactionEditing*>& editors);
    static void discardEditing(const std::vector<TMBTransactionEditing*>& editors);
    // Runs the save when editing commits; answers whether it ran.
    static bool saveAfterCommittingEditing(const std::vector<TMBTransactionEditing*>& editors, const std::function<void()>& save);

    // False while background operations of the document run.
    static bool documentShouldClose(const void* document);
    static CloseAlert closeAlert();
    // The alert's second button.
    static void stopOperations(const void* document);
};
