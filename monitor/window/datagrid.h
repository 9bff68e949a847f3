#pragma once

#include <QTableWidget>

// A one-row grid of 8 byte cells, not editable. Every cell is painted the
// same way (sgDataDrawCell): the grid's background, then the text 2 pixels
// right of and below the cell's corner, so no cell is ever highlighted.
class DataGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;

    DataGrid(const QString& name, const QString& hint, QWidget* parent);

    QString CellText(int column) const;
    void SetCellText(int column, const QString& text);
};
