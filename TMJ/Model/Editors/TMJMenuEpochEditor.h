#pragma once
// The editor of one interactive graphics epoch of a clip's menu stream: switches its menu between
// pop-up and always on and records the change as a change token of the stream.
#include <cstdint>

#include "TMDIGEpoch.h"
#include "TMJChangeProducer.h"

class TMJMenuEpochEditor : public TMJChangeProducer {
    TMB_TRANSACTION_CLASS(TMJMenuEpochEditor, TMJChangeProducer)
public:
    static TMBRef<TMJMenuEpochEditor> menuEpochEditorWithEpoch(const TMBRef<TMDIGEpoch>& epoch,
                                                               const TMBTransactionObject* rootObject);

    TMB_DECLARE_PROPERTY_READONLY(TMBValue, model, TMBProperty::inverse("bdmvMenuEpochEditors"))
    // The edited epoch; it belongs to its stream.
    TMB_OBJECT_PROPERTY_READONLY(TMDIGEpoch, epoch, Epoch, TMBProperty::nonOwning)

    // Whether the epoch's menu type can be changed: it is pop-up or always on, and the place of the
    // field that holds it in the stream file is known.
    bool canChangeMenuType() const;
    // Type 14 with the clip number × 8192 + PID of the epoch's stream; none when the epoch belongs to
    // no clip's stream.
    TMJChangeTokenRef epochChangeToken() const;
    // Sets the menu type (1 always on, 2 pop-up); refused (false, nothing changed) for type 0 and when
    // the type cannot be changed.
    bool changeMenuType(uint32_t menuType);

    // An archive's editor has an epoch that belongs to a clip's stream.
    bool acceptsDecodedValues() const override;
};
