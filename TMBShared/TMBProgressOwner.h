#pragma once
// Who shows a group of progress operations: a document, a window, or nobody (the shared progress
// display). Owners are identified by address only; the core never looks inside them.
struct TMBProgressOwner {
    const void* document = nullptr;
    const void* window = nullptr;

    static TMBProgressOwner none() { return {}; }
    static TMBProgressOwner forDocument(const void* document) { return {document, nullptr}; }
    static TMBProgressOwner forWindow(const void* window) { return {nullptr, window}; }

    bool isNone() const { return !document && !window; }
    const void* identity() const { return document ? document : window; }
};
