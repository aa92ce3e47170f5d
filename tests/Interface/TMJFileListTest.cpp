// The file layout list: Qt's item model checks on every list of the job window while the job changes,
// the drag and paste rules as tables of cases, and the layer break moving with the layout following.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "InterfaceTestSupport.h"
#include "TMBProgressController.h"
#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFGroup.h"
#include "TMBVirtualUDFLayerBreak.h"
#include "TMBVirtualUDFVolumeBreak.h"
#include "TMJFileListModel.h"
#include "TMJFileListView.h"
#include "TMJJobWindow.h"

namespace {
// Qt's model checks report through warnings: each one fails the test.
void failOnWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // The offscreen platform gives this warning about window sizes; it says nothing about the
    // models.
    if (type == QtWarningMsg && message.contains("propagateSizeHints")) return;
    // Warnings and everything more severe count. ADD_FAILURE does not stop the test, so one run
    // can report several broken model rules.
    if (type != QtDebugMsg && type != QtInfoMsg) ADD_FAILURE() << message.toStdString();
}

// Watches one job's lists through a whole test: Qt's testers check the models at each change,
// failOnWarnings turns their reports into failures, and fileListResets counts full resets.
class TMJFileListTest : public testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    void TearDown() override {
        // The testers go first, so they do not check lists that are being taken down, and the
        // message handler is put back before the delegate and its windows go. previousHandler
        // stays null when openJob never ran.
        testers.clear();
        if (previousHandler) qInstallMessageHandler(previousHandler);
        waitUntil([] { return !TMBProgressController::hasOperations(); });
        delegate.reset();
    }
    // A job of the source with two layers, its lists watched by Qt's model checks.
    TMJJobWindow& openJob(const std::string& source) {
        delegate = std::make_unique<TMJAppDelegate>(prompts);
        document = importThroughController(delegate->documentController(), testDataPath(source).string());
        EXPECT_TRUE(document);
        window = delegate->windowForDocument(*document);
        // The second layer brings in the layer break that the tests look for. This happens before
        // the handler and the testers are set, so it is not part of what they check.
        controller().setNumberOfLayers(2);
        previousHandler = qInstallMessageHandler(failOnWarnings);
        watch(controller().fileListModel());
        watch(controller().sourceListModel());
        watch(controller().errorListModel());
        // A reset makes views drop their selection and expanded rows. The tests expect none, which
        // means changes have to reach the list as inserted, removed, moved or updated rows.
        QObject::connect(controller().fileListModel(), &QAbstractItemModel::modelAboutToBeReset, [this] { ++fileListResets; });
        return *window;
    }
    void watch(QAbstractItemModel* model) {
        // In this mode the tester reports through qWarning, which is how its findings reach
        // failOnWarnings.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning));
    }
    TMJJobWinController& controller() { return window->controller(); }
    TMJFileListModel& list() { return *controller().fileListModel(); }
    // The top-level row showing a file name (or, for the other nodes, the type).
    int row(const QString& name) {
        // Rows are searched anew on each call, because every move shifts them; a row number should
        // not be kept across an edit. The first match counts, and a missing name fails the test
        // and gives -1.
        for (int at = 0; at < list().rowCount(); ++at)
            if (list().index(at, TMJFileListModel::fileColumn).data().toString() == name ||
                list().index(at, TMJFileListModel::typeColumn).data().toString() == name)
                return at;
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    // The value that drag and paste use to name a row's node. It is none for a row that may not be
    // moved.
    TMBValue reference(const QString& name) { return list().referenceAtIndex(list().index(row(name), 0)); }
    TMBValue::Array references(const QStringList& names) {
        TMBValue::Array found;
        for (const QString& name : names) found.push_back(reference(name));
        return found;
    }
    // The file names (or types) of the top-level rows, in order.
    QStringList order() {
        // Names rows by the same rule as row(), so its entries can be passed back to it. Positions
        // in the result are list rows.
        QStringList names;
        for (int at = 0; at < list().rowCount(); ++at) {
            const QString file = list().index(at, TMJFileListModel::fileColumn).data().toString();
            names.append(file.isEmpty() ? list().index(at, TMJFileListModel::typeColumn).data().toString() : file);
        }
        return names;
    }
    // The names of the root group's children, in order (the layer break as the list shows it).
    QStringList groupOrder() {
        // Reads the volume's own tree and not the list. The two can differ: the tree keeps the
        // order of arrangement, the list sorts by sector.
        QStringList names;
        for (const TMBRef<TMBVirtualUDFNode>& child : volume().rootGroup()->groupChildren()) {
            // The layer break gets the sign the list shows for it, and a segment the name of the
            // file it is part of, so names from a test's cases can be found here too.
            if (child->asLayerBreak()) names.append(QString::fromUtf8("⇡⇣"));
            else if (TMBVirtualUDFFileSegment* segment = child->asFileSegment()) names.append(QString::fromStdString(segment->segmentedFile()->outputNodeName()));
            else names.append(QString::fromStdString(child->nodeName()));
        }
        return names;
    }
    std::string undoName() { return document->undoManager().undoActionName(); }
    // Looked up through the controller on each call, so after an edit or an undo it gives the
    // volume of the model held then.
    TMBVirtualUDFVolume& volume() { return *controller().model()->authoringInfo()->virtualVolume(); }

    ScriptedPrompts prompts;
    std::unique_ptr<TMJAppDelegate> delegate;
    TMJDocument* document = nullptr;
    TMJJobWindow* window = nullptr;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    QtMessageHandler previousHandler = nullptr;
    int fileListResets = 0;
};

TEST_F(TMJFileListTest, TheListShowsTheVolumeInSectorOrderWithItsFixedRows) {
    openJob("disc-simple");
    const QStringList names = order();
    // Stops here on a short list, because the test takes the last two names by position.
    ASSERT_GE(names.size(), 8);
    EXPECT_EQ(names.front(), "Preamble");
    EXPECT_EQ(names.back(), "Volume End");
    EXPECT_EQ(names[names.size() - 2], "Postamble");
    EXPECT_TRUE(names.contains(QString::fromUtf8("⇡⇣")));
    // Starts may be equal but must not go down. Rows without an extent are skipped and leave the
    // last start as it was.
    uint64_t previous = 0;
    for (int at = 0; at < list().rowCount(); ++at) {
        const QVariant start = list().index(at, TMJFileListModel::extentColumn).data();
        if (!start.isValid()) continue;
        EXPECT_GE(start.toULongLong(), previous) << names[at].toStdString();
        previous = start.toULongLong();
    }
    // Padding is the gap to the next row: start + size + padding = the next start.
    const int clip = row("00000.clpi"), next = row(QString::fromUtf8("⇡⇣"));
    // With start 100, size 1 and padding 31, the next row has to start at 132.
    EXPECT_EQ(list().index(clip, TMJFileListModel::extentColumn).data().toULongLong() + list().index(clip, TMJFileListModel::sizeColumn).data().toULongLong() +
                  list().index(clip, TMJFileListModel::paddingColumn).data().toULongLong(),
              list().index(next, TMJFileListModel::extentColumn).data().toULongLong());
    // The rows at the ends of the volume are fixed and cannot be selected, while an ordinary file
    // can. Their references follow the same line: none for the preamble, a dictionary for the
    // layer break.
    EXPECT_FALSE(list().flags(list().index(row("Preamble"), 0)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(list().flags(list().index(row("Volume End"), 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(list().flags(list().index(row("index.bdmv"), 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(reference("Preamble").isNone());
    EXPECT_TRUE(reference(QString::fromUtf8("⇡⇣")).type() == TMBValue::Type::Dictionary);
}

TEST_F(TMJFileListTest, DropsFollowTheTargetRulesAndRearrangeWithUndo) {
    openJob("disc-simple");
    struct Case {
        const char* what;
        QStringList dragged;
        QString before;           // the row under the pointer
        bool accepted;
        // This is checked against the order in the root group; in the list the dragged nodes need
        // only come somewhere before it.
        QString expectedBefore;   // the row the first dragged node lands in front of
        const char* undo;
    };
    const QString layerBreak = QString::fromUtf8("⇡⇣");
    // The cases run one after another on the same job, and each accepted one ends redone, so a
    // case starts from the layout the one before it left.
    const std::vector<Case> cases = {
        {"a stream before the first file", {"00000.m2ts"}, "index.bdmv", true, "index.bdmv", "Rearrange Files"},
        {"two files before the stream, in drag order", {"00000.clpi", "00000.mpls"}, "00000.m2ts", true, "00000.m2ts", "Rearrange Files"},
        {"nothing goes before the preamble", {"index.bdmv"}, "Preamble", false, "", ""},
        {"the layer break among other nodes loses its sector", {layerBreak, "MovieObject.bdmv"}, "index.bdmv", true, "index.bdmv", "Move Layer Break"},
    };
    for (const Case& c : cases) {
        // References and the target row are fetched for each case, since the previous one has
        // moved the rows.
        const TMBValue::Array dragged = references(c.dragged);
        const int target = row(c.before);
        // validateDrop answers with the row to drop at, or a negative number for a refusal. That
        // row, and not the one under the pointer, is what acceptDrop gets.
        const int accepted = controller().fileListController().validateDrop(dragged, list().topLevelNodes(), target);
        EXPECT_EQ(accepted >= 0, c.accepted) << c.what;
        if (!c.accepted) continue;
        const QStringList before = order();
        ASSERT_TRUE(controller().fileListController().acceptDrop(dragged, list().topLevelNodes(), accepted)) << c.what;
        const QStringList after = order();
        // The root group holds the moved nodes together, in drag order, before the target; the list
        // shows them in the sector order the arrangement gives them.
        const QStringList grouped = groupOrder();
        // Two files dropped with the first at position 3 take 3 and 4, so the target must be at 3
        // + 2 = 5. The next line checks that they follow one another in drag order.
        EXPECT_EQ(grouped.indexOf(c.dragged.front()) + c.dragged.size(), grouped.indexOf(c.expectedBefore)) << c.what;
        for (int at = 1; at < c.dragged.size(); ++at) EXPECT_EQ(grouped.indexOf(c.dragged[at]), grouped.indexOf(c.dragged[at - 1]) + 1) << c.what;
        // The list is in sector order, which can put other rows between the moved nodes and the
        // target, so only "before" is asked for here.
        EXPECT_LT(after.indexOf(c.dragged.back()), after.indexOf(c.expectedBefore)) << c.what;
        EXPECT_EQ(undoName(), c.undo) << c.what;
        // Dropped together with files, the break takes its place from the arrangement and no
        // longer has a sector of its own. A break moved alone onto a locked node keeps one, as a
        // later test shows.
        if (c.dragged.contains(layerBreak)) EXPECT_FALSE(volume().layerBreak()->hasSectorOffset()) << c.what;
        // Each step is compared with the whole order, so a node that undo or redo leaves in the
        // wrong place is found even if it was not dragged.
        document->undo();
        EXPECT_EQ(order(), before) << c.what << ": undo restores the order";
        document->redo();
        EXPECT_EQ(order(), after) << c.what << ": redo";
    }
    EXPECT_EQ(fileListResets, 0);
}

TEST_F(TMJFileListTest, PastingMovesTheCopiedRowsBeforeTheFirstSelectedRow) {
    TMJJobWindow& shown = openJob("disc-simple");
    TMJFileListView& view = *shown.fileListView();
    struct Case {
        const char* what;
        QString copied;
        QString selected;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"before a movable file", "00000.m2ts", "MovieObject.bdmv", true},
        {"before the layer break", "index.bdmv", QString::fromUtf8("⇡⇣"), true},
        {"not before the preamble", "index.bdmv", "Preamble", false},
    };
    for (const Case& c : cases) {
        // Selects the whole row and drops any earlier selection, so exactly one reference is
        // copied.
        view.selectionModel()->select(list().index(row(c.copied), 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_TRUE(view.canCopyFileList()) << c.what;
        view.copyFileList();
        const QStringList before = order();
        // The references are taken from the clipboard's data, which puts the view's encoding and
        // the controller's decoding into the check.
        const TMBValue::Array copied = TMJFileListController::decodedReferences(
            QApplication::clipboard()->mimeData()->data(TMJFileListController::pasteboardType()));
        ASSERT_EQ(copied.size(), 1u);
        // The target is passed as a row number, so the preamble can be tried although it cannot be
        // selected. The result tells whether anything moved.
        EXPECT_EQ(controller().fileListController().pasteReferences(copied, list().topLevelNodes(), row(c.selected)), c.moves) << c.what;
        if (c.moves) {
            // Pasting puts the row directly in front of the target, with nothing between them.
            EXPECT_EQ(order().indexOf(c.copied) + 1, order().indexOf(c.selected)) << c.what;
            EXPECT_EQ(undoName(), "Rearrange Files") << c.what;
            // The references copied before the move must still name the same nodes after it, or
            // this comparison would fail.
            EXPECT_EQ(view.selectedReferences(), copied) << c.what << ": the moved rows are selected";
        } else {
            EXPECT_EQ(order(), before) << c.what;
        }
    }
    EXPECT_EQ(fileListResets, 0);
}

TEST_F(TMJFileListTest, TheLayerBreakMovesOntoALockedNodeAndTheLayoutFollows) {
    openJob("disc-simple.iso");
    // A job made from an image has its sectors locked. The rest of the test depends on that, so it
    // stops here otherwise.
    ASSERT_TRUE(controller().areSectorOffsetsLocked());
    const QString layerBreak = QString::fromUtf8("⇡⇣");
    const TMBValue::Array stream = {reference("00000.m2ts")};
    EXPECT_TRUE(stream.front().isNone()) << "a locked file cannot be selected or dragged";
    const TMBValue::Array single = {reference(layerBreak)};
    ASSERT_FALSE(single.front().isNone());
    EXPECT_LT(controller().fileListController().validateDrop(references({"index.bdmv"}), list().topLevelNodes(), row("00000.mpls")), 0)
        << "files are not dropped on locked nodes";

    const int target = row("00000.mpls");
    // The layer break's sector before the move, in spite of the name. The undo below has to bring
    // back exactly this value.
    const uint32_t targetSector = controller().model()->authoringInfo()->virtualVolume()->layerBreak()->sectorStart();
    // The locked row refuses files but takes the layer break when it is dragged alone, and the
    // answer is that very row.
    ASSERT_EQ(controller().fileListController().validateDrop(single, list().topLevelNodes(), target), target);
    ASSERT_TRUE(controller().fileListController().acceptDrop(single, list().topLevelNodes(), target));
    EXPECT_EQ(undoName(), "Move Layer Break");
    TMBVirtualUDFVolume& moved = volume();
    // The moved break is pinned to a sector, and the layer sizes follow from it: with the break at
    // 1000 and the volume break at 1500, layer 0 has 1000 sectors and layer 1 has 500.
    EXPECT_TRUE(moved.layerBreak()->hasSectorOffset());
    EXPECT_EQ(controller().layer0Sectors(), moved.layerBreak()->sectorStart());
    EXPECT_EQ(controller().layer0Sectors() + controller().layer1Sectors(), moved.volumeBreak()->sectorStart());
    EXPECT_EQ(list().index(row(layerBreak), TMJFileListModel::extentColumn).data().toULongLong(), moved.layerBreak()->sectorStart());
    document->undo();
    // The volume is fetched again after the undo instead of using the reference taken before it,
    // which belongs to the moved layout.
    EXPECT_EQ(volume().layerBreak()->sectorStart(), targetSector);
    EXPECT_EQ(controller().layer0Sectors(), targetSector);

    // With one layer nothing is left for layer 1, and layer 0 reaches up to the volume break.
    controller().setNumberOfLayers(1);
    EXPECT_EQ(controller().layer1Sectors(), 0u);
    EXPECT_EQ(controller().layer0Sectors(), volume().volumeBreak()->sectorStart()) << "one layer: the whole volume is layer 0";
    EXPECT_EQ(fileListResets, 0);
}

TEST_F(TMJFileListTest, GroupsShowTheirChildrenOnlyWhileExpandable) {
    openJob("disc-simple");
    const int group = row("BACKUP");
    // While groups cannot be expanded the model reports no children, and the group's row stands
    // for all of them with an extent of its own.
    EXPECT_EQ(list().rowCount(list().index(group, 0)), 0);
    EXPECT_TRUE(list().index(group, TMJFileListModel::extentColumn).data().isValid());
    controller().setAreNodesExpandable(true);
    EXPECT_GT(list().rowCount(list().index(group, 0)), 0);
    EXPECT_FALSE(list().index(group, TMJFileListModel::extentColumn).data().isValid()) << "an expanded group shows no extent";
    // The index is taken below the group's own index; row 0 without a parent would be the
    // preamble.
    const QModelIndex child = list().index(0, 0, list().index(group, 0));
    EXPECT_FALSE(list().flags(child) & Qt::ItemIsSelectable) << "rows below the top level cannot be selected";
    // An edit and its undo while child rows are showing let the model testers check updates below
    // the top level as well.
    controller().setVolumeIdentifier("EXPANDED");
    document->undo();
    controller().setAreNodesExpandable(false);
    EXPECT_EQ(list().rowCount(list().index(group, 0)), 0);
    // Turning expansion on and off has to insert and remove the child rows, not reset the list.
    EXPECT_EQ(fileListResets, 0);
}
}  // namespace
