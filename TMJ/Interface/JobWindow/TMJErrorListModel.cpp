/*
 * Joins two error lists of the job into one flat table without copying them. Each list has its own
 * adapter, and follow() repeats that adapter's signals with the row numbers shifted to the table's
 * own. Reading goes the opposite way: errorAtRow() turns a table row back into a row of one list,
 * and data() builds the cell from that error's keys.
 */
#include "TMJErrorListModel.h"

#include "TMBVirtualUDFVolume.h"

namespace {
// The adapters supply only elements and row counts; the cell text is made in data().
TMBCollectionItemModel::DataFunction noData() {
    return [](const TMBValue&, int) { return QVariant(); };
}
}  // namespace

TMJErrorListModel::TMJErrorListModel(TMJModel& model, QObject* parent) : QAbstractTableModel(parent) {
    permanent_ = std::make_unique<TMBCollectionItemModel>(model, "permanentReportableErrors", noData());
    temporary_ = std::make_unique<TMBCollectionItemModel>(model, "temporaryReportableErrors", noData());
    follow(*permanent_, [] { return 0; });
    // The offset is a function, not a number, because the permanent list can grow or shrink later.
    // Both adapters exist before either is followed, as this one reads permanent_.
    follow(*temporary_, [this] { return permanent_->rowCount(); });
}

TMJErrorListModel::~TMJErrorListModel() = default;

// With three permanent errors, temporary rows 0 to 1 are announced as table rows 3 to 4. The
// lambdas copy `offset`, since they outlive this call.
void TMJErrorListModel::follow(TMBCollectionItemModel& list, const std::function<int()>& offset) {
    connect(&list, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this, offset](const QModelIndex&, int first, int last) { beginInsertRows(QModelIndex(), offset() + first, offset() + last); });
    connect(&list, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, offset](const QModelIndex&, int first, int last) { beginRemoveRows(QModelIndex(), offset() + first, offset() + last); });
    connect(&list, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&list, &QAbstractItemModel::dataChanged, this, [this, offset](const QModelIndex& first, const QModelIndex& last) {
        emit dataChanged(index(offset() + first.row(), 0), index(offset() + last.row(), columnCount_ - 1));
    });
    connect(&list, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&list, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
}

int TMJErrorListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : permanent_->rowCount() + temporary_->rowCount();
}

int TMJErrorListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

TMBErrorRef TMJErrorListModel::errorAtRow(int row) const {
    const int permanentRows = permanent_->rowCount();
    // With three permanent errors, row 2 is the last of them and row 4 is temporary row 1. The row
    // must lie within rowCount(); data() checks this first.
    const TMBValue element = row < permanentRows ? permanent_->elementAtRow(row) : temporary_->elementAtRow(row - permanentRows);
    return element.object<TMBError>();
}

QVariant TMJErrorListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    TMBErrorRef error = errorAtRow(index.row());
    if (!error || role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case iconColumn: {
        const uint64_t type = error->objectForKey(TMBVirtualUDFVolume::errorTypeKey).uint64Value();
        // Type 0 has no image, 1 is an alert, and any other value counts as an error.
        return type == 0 ? QString() : type == 1 ? QString("Image Alert") : QString("Image Error");
    }
    case nameColumn: {
        const TMBValue& name = error->objectForKey(TMBVirtualUDFVolume::errorNodeNameKey);
        // An error without a string name leaves the cell blank; Location does the same when its
        // sector is not a number.
        return name.isString() ? QString::fromStdString(name.stringValue()) : QVariant();
    }
    case locationColumn: {
        const TMBValue& sector = error->objectForKey(TMBVirtualUDFVolume::errorSectorStartKey);
        return sector.isNumber() ? QVariant::fromValue<qulonglong>(sector.uint64Value()) : QVariant();
    }
    // The description is reduced to a single line to suit a table row.
    case errorColumn: return QString::fromStdString(TMJModel::singleLineText(error->localizedDescription()));
    default: return {};
    }
}

QVariant TMJErrorListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Titles follow the order of the Column enum; the icon column has an empty one.
    static const char* titles[columnCount_] = {"", "Name", "Location", "Error"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount_) return {};
    return QString(titles[section]);
}
