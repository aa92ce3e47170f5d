// The list model over a committed list follows commits, undo and redo with row changes, never a
// reset, and passes Qt's own item model checks on a list of 2,000 rows.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCoreApplication>
#include <string>
#include <vector>

#include "TMBCollectionItemModel.h"
#include "TMBTransactionRootObject.h"
#include "TMBUndoManager.h"

namespace {

// Tests the list model against a small transactional tree: a root that owns a list of named items,
// with an inverse link from item to list. The fixture commits 2,000 items, attaches an undo
// manager, and puts the model and Qt's model tester on top. The test then changes the list in
// transactions, counts the row signals, and compares the rows with the committed list after each
// change, undo and redo.
class TMBListTestItem : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBListTestItem, TMBTransactionObject)
public:
    TMB_PROPERTY(std::string, name, Name)
    TMB_OBJECT_PROPERTY_READONLY(TMBTransactionObject, list, List, TMBProperty::inverse("items"))
};
TMB_TRANSACTION_CLASS_DEFINE(TMBListTestItem)

class TMBListTestRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMBListTestRoot, TMBTransactionRootObject)
public:
    // The two inverse names have to match: this list names the item's "list" property, and that
    // property names "items" here.
    TMB_ARRAY_PROPERTY(TMBListTestItem, items, Items, TMBProperty::inverse("list"))
};
TMB_TRANSACTION_CLASS_DEFINE(TMBListTestRoot)

TMBRef<TMBListTestItem> item(const TMBListTestRoot& root, const std::string& name) {
    TMBRef<TMBListTestItem> made = TMBTransactionObject::createWithRootObject<TMBListTestItem>(&root);
    made->setName(name);
    return made;
}

// Qt's checks report through warnings: each one fails the test.
void failOnWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) ADD_FAILURE() << message.toStdString();
}

class TMBCollectionItemModelTest : public testing::Test {
protected:
    void SetUp() override {
        // QApplication keeps references to argc and argv, so they must live as long as it does;
        // hence the statics.
        static int argc = 1;
        static char name[] = "TMBApplicationTests";
        static char* argv[] = {name, nullptr};
        // One application per process, a widget application for the suite's window controller tests.
        if (!QCoreApplication::instance()) {
            // Has to be set before the application is constructed, because the platform plugin is
            // chosen there.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            new QApplication(argc, argv);
        }
        // Installed before the tester is created, since the tester runs its first checks on
        // construction.
        previousHandler = qInstallMessageHandler(failOnWarnings);
        root = TMBTransactionRootObject::createRoot<TMBListTestRoot>();
        for (int i = 0; i < 2000; ++i) root->insertObjectInItemsAtIndex(item(*root, "item " + std::to_string(i)), static_cast<std::size_t>(i));
        // A new root starts with a transaction open, so the filling is committed here without a
        // begin. The undo manager is attached afterwards, which keeps the filling out of the undo
        // history.
        ASSERT_TRUE(root->endTransactionWithUndoAction(""));
        root->setUndoManager(&undoManager);
        model = std::make_unique<TMBCollectionItemModel>(*root, "items", [](const TMBValue& element, int role) -> QVariant {
            auto listItem = element.object<TMBListTestItem>();
            if (role != Qt::DisplayRole || !listItem) return {};
            return QString::fromStdString(listItem->name());
        });
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QObject::connect(model.get(), &QAbstractItemModel::modelAboutToBeReset, [this] { ++resets; });
    }
    void TearDown() override {
        // The tester goes before the model it watches. The message handler is put back last, so
        // that warnings during the teardown still fail the test.
        tester.reset();
        model.reset();
        root->setUndoManager(nullptr);
        qInstallMessageHandler(previousHandler);
    }
    // Wraps the body in one transaction, which makes it one undo step however many list calls it
    // contains.
    void change(const std::function<void()>& body) {
        ASSERT_TRUE(root->beginTransaction());
        body();
        ASSERT_TRUE(root->endTransactionWithUndoAction("Change"));
    }
    // The rows show the committed list, element by element.
    void expectRowsMatchTheList() {
        // Fetched anew at each call, because every commit brings a new committed state.
        TMBRef<TMBListTestRoot> shown = root->immutableTwin();
        ASSERT_EQ(static_cast<std::size_t>(model->rowCount()), shown->countOfItems());
        for (int row = 0; row < model->rowCount(); ++row)
            ASSERT_EQ(model->data(model->index(row)).toString().toStdString(), shown->objectInItemsAtIndex(static_cast<std::size_t>(row))->name())
                << "row " << row;
    }

    QtMessageHandler previousHandler = nullptr;
    TMBUndoManager undoManager;
    TMBRef<TMBListTestRoot> root;
    std::unique_ptr<TMBCollectionItemModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    int resets = 0;
};

}  // namespace

TEST_F(TMBCollectionItemModelTest, RowsFollowInsertRemoveMoveUndoAndRedoWithoutReset) {
    int inserted = 0, removed = 0, changed = 0;
    QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QObject::connect(model.get(), &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
    QObject::connect(model.get(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& first, const QModelIndex& last) {
        changed += last.row() - first.row() + 1;
    });
    expectRowsMatchTheList();

    change([&] { root->insertObjectInItemsAtIndex(item(*root, "new"), 10); });
    EXPECT_EQ(inserted, 1);
    expectRowsMatchTheList();
    change([&] { root->removeObjectFromItemsAtIndex(1500); });
    EXPECT_EQ(removed, 1);
    expectRowsMatchTheList();
    change([&] {  // move row 3 to row 7
        // The reference keeps the item while it is out of the list. Index 7 counts in the list
        // after the removal, so the item ends up at row 7 and the former rows 4 to 7 move up by
        // one.
        TMBRef<TMBListTestItem> moved = root->objectInItemsAtIndex(3);
        root->removeObjectFromItemsAtIndex(3);
        root->insertObjectInItemsAtIndex(moved, 7);
    });
    EXPECT_EQ(changed, 5);  // rows 3 to 7 show other items
    expectRowsMatchTheList();
    change([&] { root->mutableItems()->removeObjectsAtIndexes({0, 1, 2}); });
    // A running total: 1 from the single removal and 3 from this one. The move added nothing, as
    // it was reported as changed data.
    EXPECT_EQ(removed, 4);
    expectRowsMatchTheList();

    // Four undos for four changes. The row count goes from 1997 to 2000, stays there for the move,
    // rises to 2001 and returns to 2000; the redos walk the same way back.
    for (int step = 0; step < 4; ++step) {
        undoManager.undo();
        expectRowsMatchTheList();
    }
    EXPECT_EQ(model->rowCount(), 2000);
    for (int step = 0; step < 4; ++step) {
        undoManager.redo();
        expectRowsMatchTheList();
    }
    EXPECT_EQ(model->rowCount(), 1997);
    EXPECT_EQ(resets, 0);
}
