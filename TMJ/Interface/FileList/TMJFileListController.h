#pragma once
// The rules and the changes of the file layout list: which nodes can be selected and be targets,
// the references that copied and dragged nodes travel as, where a drop may go, and the two changes a
// user makes (moving the layer break onto a node's sector, rearranging top-level nodes), each a state
// transaction under "files.selection" so that undo restores the order and the selection.
#include <QByteArray>
#include <QString>
#include <vector>

#include "TMBValue.h"
#include "TMBVirtualUDFNode.h"
#include "TMBVirtualUDFVolume.h"

class TMBVirtualUDFDisplayGroup;
class TMBWinController;
class TMJModel;

class TMJFileListController {
public:
    static constexpr const char* selectionStateKey = "files.selection";
    // The private type of file-list references: made once per run, understood only by this process.
    static const QString& pasteboardType();

    explicit TMJFileListController(TMBWinController& window);

    // Below the top level, the ambles, the volume break, a display link, a node at a fixed offset while
    // offsets are locked (the layer break excepted) or placed first, after the layer break or last.
    static bool isUnselectableNode(TMBVirtualUDFNode& node, bool isTopLevel, bool areOffsetsLocked);
    // The same rules with the layer break not exempt; a node at a fixed offset under locked offsets is a
    // target when locked nodes are allowed.
    static bool isUntargetableNode(TMBVirtualUDFNode& node, bool isTopLevel, bool areOffsetsLocked, bool allowLockedNodes);
    // The display tree is rebuilt by the arrangement inside each commit, and the committed twins of the
    // display groups it makes there stay empty: a display group is read through its live (mutable) twin.
    static TMBVirtualUDFDisplayGroup& liveDisplayGroup(TMBVirtualUDFDisplayGroup& group);
    // The node a display group stands for (itself for other nodes).
    static TMBVirtualUDFNode& standInNode(TMBVirtualUDFNode& node);
    // A node's reference (a dictionary), none for a node that cannot travel.
    static TMBValue pasteboardReferenceForNode(TMBVirtualUDFNode& node, bool isTopLevel, bool areOffsetsLocked);
    // The root-group child a reference names in the volume, or none.
    static TMBRef<TMBVirtualUDFNode> rootGroupNodeForReference(TMBVirtualUDFVolume& volume, const TMBValue& reference);
    static bool isLayerBreakReference(const TMBValue& reference);
    static QByteArray encodedReferences(const TMBValue::Array& references);
    static TMBValue::Array decodedReferences(const QByteArray& data);

    // The drop of the references before top-level row `row` of the list (`nodes`, the top-level nodes
    // in list order): the row the drop goes before, or -1 when refused.
    int validateDrop(const TMBValue::Array& references, const TMBValue::Array& nodes, int row) const;
    // Performs the drop before row `row`; false when nothing changed.
    bool acceptDrop(const TMBValue::Array& references, const TMBValue::Array& nodes, int row);
    // Pasting (paste: in the Files tab): the references move before top-level row `row` when that row's
    // node is a target (locked nodes not allowed).
    bool pasteReferences(const TMBValue::Array& references, const TMBValue::Array& nodes, int row);
    // moveLayerBreak:toLocationOfNode: the layer break takes the node's sector offset ("Move Layer Break").
    bool moveLayerBreak(TMBVirtualUDFNode& target);
    // moveCopiedNodes:toLocationOfNode: the nodes move, in order, before the first movable root-group
    // child at or after the target ("Rearrange Files", or "Move Layer Break" when it is among them).
    bool moveCopiedNodes(const TMBValue::Array& references, TMBVirtualUDFNode* target);

private:
    TMJModel* shownModel() const;
    bool areOffsetsLocked() const;
    int firstTargetableRow(const TMBValue::Array& nodes, int row, bool allowLockedNodes) const;

    TMBWinController& window_;
};
