#include "programmer/editor/imagetablemodel.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

ImageTableModel::ImageTableModel(MemoryImage* image, ImagePart part, QObject* parent)
    : QAbstractTableModel(parent)
    , m_image(image)
    , m_part(part)
    , m_cellsPerRow(ImageColumnCount(part) - 1)
{
    connect(m_image, &MemoryImage::cellsChanged, this, &ImageTableModel::OnCellsChanged);
    connect(m_image, &MemoryImage::originChanged, this, &ImageTableModel::OnOriginChanged);
}

int ImageTableModel::CellIndexAt(int column, int row) const
{
    if (column < 1 || column > m_cellsPerRow || row < 0 || row >= ImageRowCount(m_part))
        return -1;
    return row * m_cellsPerRow + column - 1;
}

QModelIndex ImageTableModel::IndexOfCell(int cellIndex) const
{
    if (cellIndex < 0 || cellIndex >= MemoryImage::CellCount(m_part))
        return {};
    return index(cellIndex / m_cellsPerRow, cellIndex % m_cellsPerRow + 1);
}

QColor ImageTableModel::ForegroundOf(OriginColour origin)
{
    if (origin == OriginColour::Blue)
        return QColor(Qt::blue);
    return QGuiApplication::palette().color(QPalette::Text);
}

int ImageTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ImageRowCount(m_part);
}

int ImageTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ImageColumnCount(m_part);
}

QVariant ImageTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return RowAddressText(m_part, index.row());
        return {};
    }
    const int cell = CellIndexAt(index.column(), index.row());
    if (cell < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_image->Cell(m_part, cell);
    case Qt::ForegroundRole:
        return ForegroundOf(m_image->Origin(m_part));
    default:
        return {};
    }
}

bool ImageTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const int cell = CellIndexAt(index.column(), index.row());
    if (cell < 0)
        return false;
    const QString text = value.toString();
    m_image->SetCell(m_part, cell, text);
    emit cellEdited(index.column(), index.row(), text);
    return true;
}

Qt::ItemFlags ImageTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void ImageTableModel::OnCellsChanged(ImagePart part, int first, int last)
{
    if (part != m_part)
        return;
    const int firstRow = first / m_cellsPerRow;
    const int lastRow = std::min(last / m_cellsPerRow, rowCount() - 1);
    if (firstRow > lastRow)
        return;
    // One cell: exactly that cell; more: the whole rows they span.
    const int firstColumn = first == last ? first % m_cellsPerRow + 1 : 1;
    const int lastColumn = first == last ? firstColumn : m_cellsPerRow;
    emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn),
                     {Qt::DisplayRole, Qt::EditRole});
}

void ImageTableModel::OnOriginChanged(ImagePart part)
{
    if (part != m_part)
        return;
    emit dataChanged(index(0, 1), index(rowCount() - 1, m_cellsPerRow), {Qt::ForegroundRole});
}
