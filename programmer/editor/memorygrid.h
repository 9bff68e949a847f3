#pragma once

// One grid of the memory editor: a table view over a part of the image that
// paints like the programmer's string grids (no grid lines, no selection
// highlight, every data cell in its part's origin colour, the fixed address
// column in the window colour), edits cells in place through the hex key
// filter, and shows only the rows the current chip has.

#include "programmer/editor/imagetablemodel.h"

#include <QTableView>

class AscCheckFilter;
class QLineEdit;

class MemoryGrid : public QTableView {
    Q_OBJECT
public:
    // `maxCellLength`: an edited cell keeps at most this many characters.
    MemoryGrid(ImageTableModel* model, int columnWidth, int maxCellLength, QWidget* parent = nullptr);

    // Rows shown; the image keeps all its rows whatever is shown. A current
    // cell in a row no longer shown moves up to the last row shown.
    void setShownRows(int rows);
    int shownRows() const { return m_shownRows; }

    // The selected data cell (column 1.., row 0..). The address column is
    // never current: whatever would make it so (Left, Home, a click, a drag)
    // makes column 1 of that row current instead.
    int selectedColumn() const;
    int selectedRow() const;

signals:
    // The selected cell changed (mouse or keyboard) or was clicked.
    void cellSelected(int column, int row);
    // The text in a cell's editor changed and was stored in the cell.
    void cellTextEdited(int column, int row, const QString& text);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void onEditorTextChanged(const QModelIndex& index, QLineEdit* editor);

    ImageTableModel* m_model;
    int m_maxCellLength;
    int m_shownRows;
    AscCheckFilter* m_keyFilter;

    friend class MemoryGridDelegate;
};
