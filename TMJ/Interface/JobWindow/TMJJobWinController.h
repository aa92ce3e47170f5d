#pragma once
// What the job window shows and changes, without widgets: the authoring fields with their setters
// (each a transaction with its undo name, most recording the window state "files.layout"), the layer
// sizes, and the reload after every commit, undo and redo, which reads the window states the change
// recorded and tells the lists what to do. It owns the item models of the Files, Source and Errors tabs.
#include <QString>
#include <memory>

#include "TMBWinController.h"
#include "TMJErrorListModel.h"
#include "TMJFileListController.h"
#include "TMJFileListModel.h"
#include "TMJMessage.h"
#include "TMJModel.h"
#include "TMJSourceListModel.h"

class TMJDocument;

class TMJJobWinController : public TMBWinController {
    Q_OBJECT
public:
    static constexpr const char* layoutStateKey = "files.layout";
    // The tabs: the BDCMF tab is gone; the tracer and content tabs are not part of this window yet.
    static constexpr const char* filesTab = "Files";
    static constexpr const char* sourceTab = "Source";
    static constexpr const char* errorsTab = "Errors";
    // The toolbar's items, one per tab: the item's tag names the tab it shows.
    static constexpr int filesTag = 0;
    static constexpr int sourceTag = 2;
    static constexpr int errorsTag = 5;
    // The identifier of the tab of a toolbar item's tag; empty for a tag without a tab.
    static QString tabIdentifierForTag(int tag);

    explicit TMJJobWinController(TMJDocument& document, QObject* parent = nullptr);
    ~TMJJobWinController() override;

    TMJDocument& document() const { return document_; }
    TMBRef<TMJModel> model() const { return TMBCast<TMJModel>(rootObject()); }
    TMJFileListController& fileListController() { return fileListController_; }
    TMJFileListModel* fileListModel() const { return fileListModel_.get(); }
    TMJSourceListModel* sourceListModel() const { return sourceListModel_.get(); }
    TMJErrorListModel* errorListModel() const { return errorListModel_.get(); }

    // Shown values (the committed model).
    bool isOutputAvailable() const;
    uint32_t numberOfLayers() const;
    bool hasMultipleLayers() const { return numberOfLayers() > 1; }
    uint32_t mediaSize() const;
    bool isBDMedia() const;
    bool isMediaSizeSelectable() const { return isOutputAvailable() && !isBDMedia(); }
    bool areSectorOffsetsLocked() const;
    bool hasLockableSectorOffsets() const { return hasLockableSectorOffsets_; }
    bool hasUnreliableNodes() const { return hasUnreliableNodes_; }
    // 0: "For Replication or Burning" (media encryption), 1: "For Burning Only".
    int outputFormat() const;
    static QStringList outputFormatTitles();
    QString outputFormatExplanation() const;
    uint32_t maximumLayer0Sectors() const;
    QString maximumLayer0SectorsExplanation() const;
    uint32_t layer0Sectors() const { return layer0Sectors_; }
    uint32_t layer1Sectors() const { return layer1Sectors_; }
    uint32_t regionAvailability() const;
    uint32_t bdcmfVersion() const;
    QString managedCopyURI() const;
    QString author() const;
    QString authoringStudio() const;
    QString volumeISAN() const;
    QString volumeIdentifier() const;
    QString sourceVolumeIdentifier() const;
    QString sourceDiscPath() const;
    QString sourceDiscPathLabel() const;

    // The setters: nothing when the value is the shown one; else one transaction with the undo name.
    void setNumberOfLayers(uint32_t layers);
    void setMediaSize(uint32_t diameter);
    void setIsBDMedia(bool isBD);
    void setAreSectorOffsetsLocked(bool locked);
    void setOutputFormat(int format);
    void setVolumeIdentifier(const QString& identifier);
    void setRegionAvailability(uint32_t regions);
    void setBdcmfVersion(uint32_t version);
    void setManagedCopyURI(const QString& uri);
    void setAuthor(const QString& author);
    void setAuthoringStudio(const QString& studio);
    void setVolumeISAN(const QString& isan);

    bool areNodesExpandable() const { return fileListModel_ && fileListModel_->areNodesExpandable(); }
    void setAreNodesExpandable(bool expandable);
    // The Errors tab can be shown only while the job has a disaster, an error or a warning.
    bool hasReportableProblems() const;
    bool hasReportableErrors() const;

signals:
    // The lists were rebuilt for another model (the views take the new models).
    void modelsReplaced();
    // The shown values changed after a commit, undo or redo.
    void valuesChanged();
    // Select these file-list references (after "files.selection"), keeping expanded groups expanded.
    void fileSelectionRequested(const TMBValue::Array& references);

protected:
    std::string rootObjectKeyPathStates() const override { return "states"; }
    void rootObjectDidChangeFrom(const TMBRef<TMBTransactionRootObject>& root) override;
    void didEndTransaction() override { reloadAfterTransaction(); }
    void didUndoTransaction() override { reloadAfterTransaction(); }

private:
    TMJAuthoringInfo* shownInfo() const;
    TMBVirtualUDFVolume* shownVolume() const;
    void refreshLayoutValues();
    void reloadAfterTransaction();
    // Begins (with the "files.layout" state when asked), lets `change` set the field on the mutable
    // authoring information, and ends with the undo name.
    void changeAuthoring(bool recordsLayout, TMJMessage::Key undoName, const std::function<void(TMJAuthoringInfo&)>& change);

    TMJDocument& document_;
    TMJFileListController fileListController_;
    std::unique_ptr<TMJFileListModel> fileListModel_;
    std::unique_ptr<TMJSourceListModel> sourceListModel_;
    std::unique_ptr<TMJErrorListModel> errorListModel_;
    bool hasLockableSectorOffsets_ = false;
    bool hasUnreliableNodes_ = false;
    uint32_t layer0Sectors_ = 0;
    uint32_t layer1Sectors_ = 0;
};
