/*
 * Turns the document's model into plain values for the job window and turns each edit into one
 * transaction on that model. A modelChanged signal sets a new root object, which rebuilds the list
 * models and emits modelsReplaced. A finished or undone transaction instead runs
 * reloadAfterTransaction, which re-reads the cached layer figures before it emits valuesChanged.
 * Getters go through shownInfo and shownVolume and fall back to neutral values when either is
 * null. Setters compare with those getters first, then hand a lambda to changeAuthoring, which
 * wraps it in begin and end.
 */
#include "TMJJobWinController.h"

#include <QLocale>

#include "TMBSourceUDFVolume.h"
#include "TMBVirtualUDFLayerBreak.h"
#include "TMBVirtualUDFVolumeBreak.h"
#include "TMJDocument.h"
#include "TMJStrings.h"

namespace {
// Reads UTF-8, the encoding toStdString writes in the setters, so a stored text compares equal to
// the field it came from.
QString text(const std::string& value) { return QString::fromStdString(value); }
}  // namespace

TMJJobWinController::TMJJobWinController(TMJDocument& document, QObject* parent)
    : TMBWinController(parent), document_(document), fileListController_(*this) {
    connect(&document_, &TMJDocument::modelChanged, this, [this] { setRootObject(document_.immutableModel()); });
    // The signal only reports later changes, so the model already there is taken by hand.
    setRootObject(document_.immutableModel());
}

TMJJobWinController::~TMJJobWinController() {
    // The file list model was built on a plain reference to the volume, so it goes before the root
    // object is let go.
    fileListModel_.reset();
    errorListModel_.reset();
    setRootObject(nullptr);
}

// The returned pointer outlives the local reference and relies on the root object keeping the
// model alive. Use it at once; do not store it across a transaction.
TMJAuthoringInfo* TMJJobWinController::shownInfo() const {
    TMBRef<TMJModel> shown = model();
    return shown ? shown->authoringInfo().get() : nullptr;
}

TMBVirtualUDFVolume* TMJJobWinController::shownVolume() const {
    TMJAuthoringInfo* info = shownInfo();
    return info ? info->virtualVolume().get() : nullptr;
}

// The lists belong to one model: a new model (a revert) gets new lists; none (closing) drops them.
void TMJJobWinController::rootObjectDidChangeFrom(const TMBRef<TMBTransactionRootObject>&) {
    // Must be read before the reset: without a file list model the answer is false, and the user's
    // choice would be lost on a revert.
    const bool expandable = areNodesExpandable();
    fileListModel_.reset();
    sourceListModel_.reset();
    errorListModel_.reset();
    if (TMBRef<TMJModel> shown = model()) {
        // Without a volume the file list stays null, while the source and error lists are still
        // made.
        if (TMBVirtualUDFVolume* volume = shownVolume()) {
            fileListModel_ = std::make_unique<TMJFileListModel>(*volume, fileListController_);
            fileListModel_->setAreNodesExpandable(expandable);
        }
        sourceListModel_ = std::make_unique<TMJSourceListModel>(*shown);
        errorListModel_ = std::make_unique<TMJErrorListModel>(*shown);
        refreshLayoutValues();
    }
    // Also sent when there is no model; the views then receive null and let go of their lists.
    emit modelsReplaced();
}

// One layer: the whole volume is layer 0.
void TMJJobWinController::refreshLayoutValues() {
    TMBVirtualUDFVolume* volume = shownVolume();
    if (!volume) return;
    // The volume break, when there is one, ends the counted sectors; otherwise the volume's total
    // does.
    const uint32_t end = volume->volumeBreak() ? volume->volumeBreak()->sectorStart() : volume->totalSectors();
    if (numberOfLayers() > 1 && volume->layerBreak()) {
        layer0Sectors_ = volume->layerBreak()->sectorStart();
        // With an end of 5000 and a layer break at 3000, layer 1 gets 2000. With a break at 6000,
        // min gives 5000 and the result is 0, where a plain unsigned subtraction would wrap to a
        // huge number.
        layer1Sectors_ = end - std::min(end, layer0Sectors_);
    } else {
        layer0Sectors_ = end;
        layer1Sectors_ = 0;
    }
    hasLockableSectorOffsets_ = volume->hasLockableSectorOffsets();
    hasUnreliableNodes_ = volume->hasUnreliableNodes();
}

void TMJJobWinController::reloadAfterTransaction() {
    if (!model()) return;
    refreshLayoutValues();
    // The states recorded with the change decide how much of the file list is touched.
    const TMBValue::Dictionary states = committedStates();
    if (fileListModel_) {
        auto selection = states.find(TMBValue(TMJFileListController::selectionStateKey));
        // Rows are rebuilt before the selection is requested, so the references are looked up
        // among the new rows. A change begun without a state, such as a new author, leaves them
        // alone.
        if (selection != states.end() || states.count(TMBValue(layoutStateKey))) fileListModel_->refreshRows();
        if (selection != states.end() && selection->second.type() == TMBValue::Type::Array)
            emit fileSelectionRequested(selection->second.arrayValue());
    }
    emit valuesChanged();
}

// Goes straight to the list model without a transaction, so it makes no undo step.
void TMJJobWinController::setAreNodesExpandable(bool expandable) {
    if (fileListModel_) fileListModel_->setAreNodesExpandable(expandable);
}

bool TMJJobWinController::isOutputAvailable() const { return shownInfo() != nullptr; }
uint32_t TMJJobWinController::numberOfLayers() const { return shownInfo() ? shownInfo()->mediaLayerCount() : 1; }
uint32_t TMJJobWinController::mediaSize() const { return shownInfo() ? shownInfo()->mediaDiameterCm() : 0; }
bool TMJJobWinController::isBDMedia() const { return shownInfo() && shownInfo()->isBDMedia(); }
bool TMJJobWinController::areSectorOffsetsLocked() const { return shownVolume() && shownVolume()->areSectorOffsetsLocked(); }
// Encryption gives 0; no encryption, or no authoring information at all, gives 1.
int TMJJobWinController::outputFormat() const { return shownInfo() && shownInfo()->hasMediaEncryption() ? 0 : 1; }
// Despite the name, the number holds the prohibited regions, not the permitted ones.
uint32_t TMJJobWinController::regionAvailability() const { return shownInfo() ? shownInfo()->regionsProhibited() : 0; }
uint32_t TMJJobWinController::bdcmfVersion() const { return shownInfo() ? shownInfo()->bdcmfVersion() : 0; }
QString TMJJobWinController::managedCopyURI() const { return shownInfo() ? text(shownInfo()->managedCopyURI()) : QString(); }
QString TMJJobWinController::author() const { return shownInfo() ? text(shownInfo()->author()) : QString(); }
QString TMJJobWinController::authoringStudio() const { return shownInfo() ? text(shownInfo()->authoringStudio()) : QString(); }
QString TMJJobWinController::volumeISAN() const { return shownInfo() ? text(shownInfo()->volumeISAN()) : QString(); }
QString TMJJobWinController::volumeIdentifier() const { return shownInfo() ? text(shownInfo()->volumeIdentifier()) : QString(); }
uint32_t TMJJobWinController::maximumLayer0Sectors() const { return shownVolume() ? shownVolume()->maximumLayerSectors() : 0; }

QStringList TMJJobWinController::outputFormatTitles() { return {"For Replication or Burning", "For Burning Only"}; }

QString TMJJobWinController::outputFormatExplanation() const {
    return outputFormat() == 0 ? QString::fromUtf8("⇢ File layout makes provision for encryption-related files.")
                               : QString::fromUtf8("⇢ Encryption-related files are excluded from file layout.");
}

QString TMJJobWinController::maximumLayer0SectorsExplanation() const {
    const uint32_t sectors = maximumLayer0Sectors();
    // Zero stands for an unknown limit, so the label gets no text instead of "0 sectors/layer".
    if (sectors == 0) return {};
    return QString::fromUtf8("⇢ %1 sectors/layer").arg(QLocale().toString(static_cast<qulonglong>(sectors)));
}

QString TMJJobWinController::sourceVolumeIdentifier() const {
    TMBRef<TMJModel> shown = model();
    TMBRef<TMBSourceVolume> source = shown ? shown->sourceVolume() : nullptr;
    return source ? text(source->volumeIdentifier()) : QString();
}

QString TMJJobWinController::sourceDiscPath() const { return model() ? text(model()->volumePath()) : QString(); }

QString TMJJobWinController::sourceDiscPathLabel() const {
    TMBRef<TMJModel> shown = model();
    TMBRef<TMBSourceVolume> source = shown ? shown->sourceVolume() : nullptr;
    // The kind of source volume picks the label; with no source it reads "Folder Path:".
    return source && dynamic_cast<TMBSourceUDFVolume*>(source.get()) ? "Image File Path:" : "Folder Path:";
}

QString TMJJobWinController::tabIdentifierForTag(int tag) {
    switch (tag) {
    case filesTag: return filesTab;
    case sourceTag: return sourceTab;
    case errorsTag: return errorsTab;
    default: return {};
    }
}

bool TMJJobWinController::hasReportableProblems() const {
    TMBRef<TMJModel> shown = model();
    return shown && (shown->hasReportableErrorTypeDisaster() || shown->hasReportableErrorTypeError() || shown->hasReportableErrorTypeWarning());
}

// Leaves warnings out: a job with warnings alone has problems but no errors, so its Errors tab
// opens with the milder icon.
bool TMJJobWinController::hasReportableErrors() const {
    TMBRef<TMJModel> shown = model();
    return shown && (shown->hasReportableErrorTypeDisaster() || shown->hasReportableErrorTypeError());
}

void TMJJobWinController::changeAuthoring(bool recordsLayout, TMJMessage::Key undoName, const std::function<void(TMJAuthoringInfo&)>& change) {
    // The layout state carries no value of its own: an empty list stands in (a dictionary holds no none).
    const TMBValue noValue(TMBValue::Array{});
    // The end call below must match the begin chosen here, with the same key.
    TMBTransactionRootObject* root = recordsLayout ? beginTransactionWithState(noValue, layoutStateKey) : beginTransaction();
    // No root means the transaction did not start, so nothing is changed or ended.
    if (!root) return;
    // The change goes to the root that begin returned, not to model(), which is the committed one.
    // The authoring information is dereferenced unchecked, so callers must make sure it exists.
    change(*static_cast<TMJModel*>(root)->authoringInfo());
    const std::string name = TMJStrings::table().text(undoName);
    if (recordsLayout) endTransactionWithState(noValue, layoutStateKey, name);
    else endTransactionWithUndoAction(name);
}

void TMJJobWinController::setNumberOfLayers(uint32_t layers) {
    // Picking the entry already shown still reaches this setter; the comparison keeps it from
    // leaving an empty undo step.
    if (!isOutputAvailable() || layers == numberOfLayers()) return;
    changeAuthoring(true, TMJMessage::changeMediaFormat, [&](TMJAuthoringInfo& info) { info.setMediaLayerCount(layers); });
}

void TMJJobWinController::setMediaSize(uint32_t diameter) {
    if (!isMediaSizeSelectable() || diameter == mediaSize()) return;
    changeAuthoring(true, TMJMessage::changeMediaFormat, [&](TMJAuthoringInfo& info) { info.setMediaDiameterCm(diameter); });
}

void TMJJobWinController::setIsBDMedia(bool isBD) {
    if (!isOutputAvailable() || isBD == isBDMedia()) return;
    changeAuthoring(true, TMJMessage::changeMediaFormat, [&](TMJAuthoringInfo& info) {
        info.setIsBDMedia(isBD);
        // The size is reset when switching either way. It shares the transaction with the media
        // change, so one undo restores both.
        if (info.mediaDiameterCm() != 0) info.setMediaDiameterCm(0);
    });
}

void TMJJobWinController::setAreSectorOffsetsLocked(bool locked) {
    if (!hasLockableSectorOffsets() || locked == areSectorOffsetsLocked()) return;
    changeAuthoring(true, locked ? TMJMessage::preserveOriginalLocations : TMJMessage::ignoreOriginalLocations,
                    [&](TMJAuthoringInfo& info) { info.virtualVolume()->setAreSectorOffsetsLocked(locked); });
}

void TMJJobWinController::setOutputFormat(int format) {
    if (!isOutputAvailable() || format == outputFormat()) return;
    changeAuthoring(true, TMJMessage::changeOutputFormat, [&](TMJAuthoringInfo& info) {
        info.setHasMediaEncryption(format == 0);
        // Choosing either format also clears the AVCHD flag, within the same undo step.
        info.setIsAVCHDFormat(false);
    });
}

void TMJJobWinController::setVolumeIdentifier(const QString& identifier) {
    if (!isOutputAvailable() || identifier == volumeIdentifier()) return;
    // Unlike the other text fields, this one records the layout state, so the file rows are
    // refreshed too.
    changeAuthoring(true, TMJMessage::changeVolumeIdentifier, [&](TMJAuthoringInfo& info) { info.setVolumeIdentifier(identifier.toStdString()); });
}

void TMJJobWinController::setRegionAvailability(uint32_t regions) {
    if (!isOutputAvailable() || regions == regionAvailability()) return;
    // Passes false, as the remaining setters do: the shown values reload but the file rows are not
    // rebuilt.
    changeAuthoring(false, TMJMessage::changeRegions, [&](TMJAuthoringInfo& info) { info.setRegionsProhibited(regions); });
}

void TMJJobWinController::setBdcmfVersion(uint32_t version) {
    if (!isOutputAvailable() || version == bdcmfVersion()) return;
    changeAuthoring(false, TMJMessage::changeBdcmfVersion, [&](TMJAuthoringInfo& info) { info.setBdcmfVersion(version); });
}

void TMJJobWinController::setManagedCopyURI(const QString& uri) {
    if (!isOutputAvailable() || uri == managedCopyURI()) return;
    changeAuthoring(false, TMJMessage::changeManagedCopyURI, [&](TMJAuthoringInfo& info) { info.setManagedCopyURI(uri.toStdString()); });
}

void TMJJobWinController::setAuthor(const QString& author) {
    // The parameter hides the getter of the same name, hence this->.
    if (!isOutputAvailable() || author == this->author()) return;
    changeAuthoring(false, TMJMessage::changeAuthor, [&](TMJAuthoringInfo& info) { info.setAuthor(author.toStdString()); });
}

void TMJJobWinController::setAuthoringStudio(const QString& studio) {
    if (!isOutputAvailable() || studio == authoringStudio()) return;
    changeAuthoring(false, TMJMessage::changeAuthoringStudio, [&](TMJAuthoringInfo& info) { info.setAuthoringStudio(studio.toStdString()); });
}

void TMJJobWinController::setVolumeISAN(const QString& isan) {
    if (!isOutputAvailable() || isan == volumeISAN()) return;
    changeAuthoring(false, TMJMessage::changeISAN, [&](TMJAuthoringInfo& info) { info.setVolumeISAN(isan.toStdString()); });
}
