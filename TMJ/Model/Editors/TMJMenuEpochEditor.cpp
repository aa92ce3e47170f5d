/*
 * Sets an epoch's menu type and records it under the token of the stream that holds the epoch.
 * That token is found by going up from epoch to stream to clip info, and it must exist before the
 * epoch is touched.
 */
#include "TMJMenuEpochEditor.h"

#include "TMDClipInfoFile.h"
#include "TMDElementaryStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJMenuEpochEditor)

TMBRef<TMJMenuEpochEditor> TMJMenuEpochEditor::menuEpochEditorWithEpoch(const TMBRef<TMDIGEpoch>& epoch,
                                                                        const TMBTransactionObject* rootObject) {
    if (!epoch) return nullptr;
    TMBRef<TMJMenuEpochEditor> editor = createWithRootObject<TMJMenuEpochEditor>(rootObject);
    // The mutable twin is kept because changeMenuType writes to it.
    editor->setPrimitiveEpoch(epoch->mutableTwin());
    return editor;
}

bool TMJMenuEpochEditor::canChangeMenuType() const {
    TMBRef<TMDIGEpoch> edited = epoch();
    return edited && edited->menuType() != TMDIGEpoch::multiplexedMenu && !edited->menuTypeSourceRange().isNone();
}

TMJChangeTokenRef TMJMenuEpochEditor::epochChangeToken() const {
    TMBRef<TMDIGEpoch> edited = epoch();
    TMBRef<TMDElementaryStream> stream = edited ? TMBCast<TMDElementaryStream>(edited->stream()) : nullptr;
    TMBRef<TMDClipInfoFile> clipInfo = stream ? stream->clipInfo() : nullptr;
    // A break anywhere in the chain ends here, and the null token makes changeMenuType refuse.
    if (!clipInfo) return nullptr;
    return TMJChangeToken::changeTokenWithType(TMJChangeToken::elementaryStream,
                                               TMJChangeToken::streamNumber(clipInfo->clipNumber(), stream->pid()));
}

bool TMJMenuEpochEditor::changeMenuType(uint32_t menuType) {
    const TMJChangeTokenRef token = epochChangeToken();
    if (menuType == TMDIGEpoch::multiplexedMenu || menuType > TMDIGEpoch::popUpMenu || !canChangeMenuType() || !token) return false;
    epoch()->setMenuType(menuType);
    // No original type is kept to compare with, so setting the type back is also recorded as a
    // difference.
    recordChange(token, true);
    return true;
}

bool TMJMenuEpochEditor::acceptsDecodedValues() const { return TMJChangeProducer::acceptsDecodedValues() && epochChangeToken(); }
