#pragma once
// The Source tab's list: one row per extent of a UDF image source, one row per file of a folder
// source, with the file's name, parent path, segment number (files of several extents), first sector,
// length in sectors and byte length (on the file's first row). The source does not change while a
// model shows it: a new model (a revert) makes a new list.
#include <QAbstractTableModel>
#include <vector>

#include "TMJModel.h"

class TMJSourceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { fileColumn, pathColumn, segmentColumn, extentColumn, sizeColumn, bytesColumn, columnCount_ };

    explicit TMJSourceListModel(TMJModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString file;
        QString path;
        uint32_t segment = 0;  // 0: not shown
        uint64_t extent = 0;
        uint64_t size = 0;
        std::optional<uint64_t> bytes;
    };
    std::vector<Row> rows_;
};
