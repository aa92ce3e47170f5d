#pragma once
// A Qt list model over one list property of a committed (immutable) twin: its rows follow the
// collection changes announced after each commit, undo and redo, as row removals, insertions and
// data changes, so views keep their selection and scroll position instead of being reset.
#include <QAbstractListModel>
#include <functional>
#include <string>

#include "TMBKeyValueObserving.h"
#include "TMBRef.h"
#include "TMBValue.h"

class TMBTransactionObject;

class TMBCollectionItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    // What a row shows for a role, from its element.
    using DataFunction = std::function<QVariant(const TMBValue& element, int role)>;

    // `owner` is any twin; the model shows its committed list `key`.
    TMBCollectionItemModel(const TMBTransactionObject& owner, std::string key, DataFunction data, QObject* parent = nullptr);
    ~TMBCollectionItemModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The element a row shows (none outside the rows).
    TMBValue elementAtRow(int row) const;

private:
    void apply(const TMBKeyValueChange& change);
    bool fitsRows(const TMBKeyValueChange& change) const;
    void resetRows();
    void removeRows(const TMBValue::IndexSet& indexes);
    void insertRows(const TMBValue::IndexSet& indexes);
    void replaceRows(const TMBValue::IndexSet& indexes);
    const TMBValue::Array& committedList() const;

    TMBRef<TMBTransactionObject> owner_;  // the immutable twin
    std::string key_;
    DataFunction data_;
    TMBValue::Array rows_;  // the list as the rows show it
    uint64_t observerToken_ = 0;
};
