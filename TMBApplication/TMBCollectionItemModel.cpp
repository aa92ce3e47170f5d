/*
 * Mirrors a committed list in rows_ and replays its announced changes as Qt row operations. The
 * constructor copies the list and then observes it; each finished change goes through apply, which
 * checks the indexes against the rows and the list before choosing a removal, insertion,
 * replacement or full reset. Views are served from rows_, not from the committed list, because the
 * list already holds the new state while the rows are still being moved step by step.
 */
#include "TMBCollectionItemModel.h"

#include <utility>
#include <vector>

#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionProperty.h"

namespace {
// The runs of consecutive indexes, as (first, last) pairs in ascending order.
std::vector<std::pair<int, int>> runsOf(const TMBValue::IndexSet& indexes) {
    std::vector<std::pair<int, int>> runs;
    // Relies on the set iterating in ascending order. Indexes 1, 2, 3, 7 give the runs (1, 3) and
    // (7, 7), which lets one Qt notification cover each block.
    for (uint64_t index : indexes) {
        int i = static_cast<int>(index);
        if (!runs.empty() && runs.back().second + 1 == i) runs.back().second = i;
        else runs.emplace_back(i, i);
    }
    return runs;
}
}  // namespace

TMBCollectionItemModel::TMBCollectionItemModel(const TMBTransactionObject& owner, std::string key, DataFunction data, QObject* parent)
    : QAbstractListModel(parent), owner_(owner.immutableSelf()), key_(std::move(key)), data_(std::move(data)) {
    rows_ = committedList();
    // The callback captures this, so the token must be kept for the destructor to end the
    // observation. owner_ holds the observed twin for as long as the model lives.
    observerToken_ = TMBKeyValueObserving::shared().addCollectionObserver(
        owner_.get(), key_, [this](const TMBObject&, const std::string&, TMBKeyValueObserving::Phase phase, const TMBKeyValueChange& change) {
            // The other phases are ignored: apply reads the committed list and needs it in its
            // changed state.
            if (phase == TMBKeyValueObserving::Phase::DidChange) apply(change);
        });
}

TMBCollectionItemModel::~TMBCollectionItemModel() { TMBKeyValueObserving::shared().removeObserver(observerToken_); }

const TMBValue::Array& TMBCollectionItemModel::committedList() const {
    return TMBto_keyPropertyOfObject(*owner_, key_).first->valueForMutability(false).arrayValue();
}

int TMBCollectionItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant TMBCollectionItemModel::data(const QModelIndex& index, int role) const {
    // An invalid or foreign index, or one with a parent, yields an empty QVariant instead of
    // reaching rows_.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    return data_(rows_[static_cast<std::size_t>(index.row())], role);
}

TMBValue TMBCollectionItemModel::elementAtRow(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? rows_[static_cast<std::size_t>(row)] : TMBValue();
}

void TMBCollectionItemModel::apply(const TMBKeyValueChange& change) {
    // A change that does not match the rows is not replayed; copying the whole list brings the
    // model back in step, at the cost of the view's selection.
    if (!fitsRows(change)) return resetRows();
    switch (change.kind) {
    case TMBKeyValueChange::Kind::Removal: return removeRows(change.indexes);
    case TMBKeyValueChange::Kind::Insertion: return insertRows(change.indexes);
    case TMBKeyValueChange::Kind::Replacement: return replaceRows(change.indexes);
    case TMBKeyValueChange::Kind::Setting: return resetRows();
    }
}

// Whether the change's indexes lie within the rows and the committed list as the change expects.
bool TMBCollectionItemModel::fitsRows(const TMBKeyValueChange& change) const {
    // Only a Setting may come without indexes; any other kind without them ends in a reset.
    if (change.indexes.empty()) return change.kind == TMBKeyValueChange::Kind::Setting;
    // The set is ordered, so checking its last index bounds them all.
    const uint64_t last = *change.indexes.rbegin();
    const std::size_t listSize = committedList().size();
    switch (change.kind) {
    case TMBKeyValueChange::Kind::Removal: return last < rows_.size();
    case TMBKeyValueChange::Kind::Insertion: return last < listSize && rows_.size() + change.indexes.size() <= listSize;
    case TMBKeyValueChange::Kind::Replacement: return last < rows_.size() && last < listSize;
    case TMBKeyValueChange::Kind::Setting: return true;
    }
    return false;
}

void TMBCollectionItemModel::resetRows() {
    beginResetModel();
    rows_ = committedList();
    endResetModel();
}

// Removal indexes are rows before the change: runs go from the last up so that earlier rows keep their places.
void TMBCollectionItemModel::removeRows(const TMBValue::IndexSet& indexes) {
    std::vector<std::pair<int, int>> runs = runsOf(indexes);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        beginRemoveRows(QModelIndex(), run->first, run->second);
        // Runs include their last row while erase stops before its end iterator, hence the + 1.
        // For rows A to F and indexes 1, 2, 5, F goes first, then B and C, leaving A, D, E.
        rows_.erase(rows_.begin() + run->first, rows_.begin() + run->second + 1);
        endRemoveRows();
    }
}

// Insertion indexes are rows after the change: runs go from the first down.
void TMBCollectionItemModel::insertRows(const TMBValue::IndexSet& indexes) {
    const TMBValue::Array& list = committedList();
    for (const auto& [first, last] : runsOf(indexes)) {
        beginInsertRows(QModelIndex(), first, last);
        // Ascending order makes each index right when its run is reached: with three rows and
        // indexes 1 and 4, inserting at 1 makes four rows, so 4 is then the end.
        rows_.insert(rows_.begin() + first, list.begin() + first, list.begin() + last + 1);
        endInsertRows();
    }
}

void TMBCollectionItemModel::replaceRows(const TMBValue::IndexSet& indexes) {
    const TMBValue::Array& list = committedList();
    for (const auto& [first, last] : runsOf(indexes)) {
        for (int row = first; row <= last; ++row) rows_[static_cast<std::size_t>(row)] = list[static_cast<std::size_t>(row)];
        // Sent after the whole run is stored, since views read the new values back through data.
        emit dataChanged(index(first), index(last));
    }
}
