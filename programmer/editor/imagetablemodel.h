#pragma once

// Table model of one part of the memory image, for the window's grids
// (sgFLASH, sgEEprom, sg2000).
//
// Column 0 holds the row's first address ("0000".."1FF8", "00".."F0",
// "2000") and can be neither edited nor selected. Data cells show the cell
// text as stored (short or lower-case texts included) in the part's origin
// colour (Qt::ForegroundRole). Editing a data cell stores the text in the
// image and then sends cellEdited, where the window applies its edit rules
// (cutting to 4 or 2 characters, the configuration-word handler).

#include "programmer/image/memoryimage.h"

#include <QAbstractTableModel>
#include <QColor>

class ImageTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    ImageTableModel(MemoryImage* image, ImagePart part, QObject* parent = nullptr);

    ImagePart Part() const { return m_part; }

    // Cell index in the image of a grid position; -1 for column 0 and for
    // positions outside the image's grid (shown or not).
    int CellIndexAt(int column, int row) const;
    // Model index of a cell; invalid outside the image.
    QModelIndex IndexOfCell(int cellIndex) const;

    // Colour the data cells are painted in for an origin: the palette's
    // text colour for black, pure blue for blue.
    static QColor ForegroundOf(OriginColour origin);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The user (or a view's editor) stored `text` in a data cell.
    void cellEdited(int column, int row, const QString& text);

private:
    void OnCellsChanged(ImagePart part, int first, int last);
    void OnOriginChanged(ImagePart part);

    MemoryImage* m_image;
    ImagePart m_part;
    int m_cellsPerRow;
};
