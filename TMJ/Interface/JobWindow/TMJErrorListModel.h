#pragma once
// The Errors tab's table: the job's permanent reportable errors followed by its temporary ones, each
// list followed through the collection adapter (rows inserted and removed as commits change them).
// Columns "Icon" (the type's image name), "Name", "Location" (first sector), "Error" (the reason).
#include <QAbstractTableModel>
#include <memory>

#include "TMBCollectionItemModel.h"
#include "TMJModel.h"

class TMJErrorListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { iconColumn, nameColumn, locationColumn, errorColumn, columnCount_ };

    explicit TMJErrorListModel(TMJModel& model, QObject* parent = nullptr);
    ~TMJErrorListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The error of a row.
    TMBErrorRef errorAtRow(int row) const;

private:
    // Forwards the row changes of a list shown from row `offset()` on.
    void follow(TMBCollectionItemModel& list, const std::function<int()>& offset);

    std::unique_ptr<TMBCollectionItemModel> permanent_;
    std::unique_ptr<TMBCollectionItemModel> temporary_;
};
