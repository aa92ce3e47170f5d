#pragma once
// What a document asks of the window controllers that edit its model before saving or discarding:
// commit the edit in progress (false refuses, for example an invalid field) or throw it away.
class TMBTransactionEditing {
public:
    virtual ~TMBTransactionEditing() = default;
    virtual bool commitEditing() = 0;
    virtual void discardEditing() = 0;
};
