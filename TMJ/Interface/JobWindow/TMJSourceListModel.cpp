/*
 * Reads a model's source volume once, in the constructor, into plain rows that the view then asks
 * for by index. A volume with UDF extents is flattened to one row per extent, so a file split over
 * several places on the disc shows each of them. Every later call only reads those rows, so
 * nothing here goes back to the volume after construction.
 */
#include "TMJSourceListModel.h"

#include "TMBSourceDirectory.h"
#include "TMBSourceUDFExtent.h"
#include "TMBSourceUDFFile.h"
#include "TMBSourceUDFVolume.h"

TMJSourceListModel::TMJSourceListModel(TMJModel& model, QObject* parent) : QAbstractTableModel(parent) {
    TMBRef<TMBSourceVolume> volume = model.sourceVolume();
    // Without a source volume the list stays empty; rowCount then returns 0 and the headers still
    // show.
    if (!volume) return;
    auto* udfVolume = dynamic_cast<TMBSourceUDFVolume*>(volume.get());
    for (const TMBRef<TMBSourceFile>& file : volume->volumeFiles()) {
        TMBRef<TMBSourceDirectory> parentDirectory = file->parentDirectory();
        const QString name = QString::fromStdString(file->originalNodeName());
        const QString path = parentDirectory ? QString::fromStdString(parentDirectory->directoryPath()) : QString();
        auto* udfFile = dynamic_cast<TMBSourceUDFFile*>(file.get());
        // Extents need both the volume and the file to be UDF. Otherwise the file gets a single
        // row with segment 0 and first sector 0.
        if (!udfVolume || !udfFile) {
            rows_.push_back({name, path, 0, 0, file->sectorLength(), file->byteLength()});
            continue;
        }
        const std::size_t extents = udfFile->countOfFileExtents();
        for (std::size_t i = 0; i < extents; ++i) {
            TMBRef<TMBSourceUDFExtent> extent = udfFile->objectInFileExtentsAtIndex(i);
            // The extent's offset is relative to the volume's file sector base, so with base 1000
            // and offset 32 the row shows 1032. A file of three extents gets segments 1, 2 and 3;
            // a lone extent gets 0, which data() leaves blank. The byte length belongs to the
            // whole file, so only the first row carries it.
            rows_.push_back({name, path, extents >= 2 ? uint32_t(i + 1) : 0, uint64_t(udfVolume->fileSectorBase()) + extent->sectorOffset(),
                             extent->sectorLength(), i == 0 ? std::optional<uint64_t>(file->byteLength()) : std::nullopt});
        }
    }
}

int TMJSourceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int TMJSourceListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant TMJSourceListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // Relies on the column order: segmentColumn and the columns after it hold numbers and align
    // right.
    if (role == Qt::TextAlignmentRole) return index.column() >= segmentColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case fileColumn: return row.file;
    case pathColumn: return row.path;
    case segmentColumn: return row.segment ? QVariant(row.segment) : QVariant();
    case extentColumn: return QVariant::fromValue<qulonglong>(row.extent);
    case sizeColumn: return QVariant::fromValue<qulonglong>(row.size);
    // Tests whether a length is present, not its value, so an empty file shows 0 while later
    // extents show nothing.
    case bytesColumn: return row.bytes ? QVariant::fromValue<qulonglong>(*row.bytes) : QVariant();
    default: return {};
    }
}

QVariant TMJSourceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The titles stand in the order of the Column enum and must be changed together with it.
    static const char* titles[columnCount_] = {"File", "Path", "Segment", "Extent", "Size", "Bytes"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount_) return {};
    return QString(titles[section]);
}
