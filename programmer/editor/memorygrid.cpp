#include "programmer/editor/memorygrid.h"

#include "programmer/editor/asccheck.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
constexpr int kRowHeight = 16;
constexpr int kTextOffset = 2;
} // namespace

// Paints data cells and the address column alike: the window colour behind,
// the text 2 pixels in from the top-left corner, no highlight for the
// selected or focused cell. Editors are plain line edits whose every change
// is stored in the cell at once.
class MemoryGridDelegate : public QStyledItemDelegate {
public:
    explicit MemoryGridDelegate(MemoryGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->fillRect(option.rect, option.palette.color(QPalette::Base));
        const QVariant foreground = index.data(Qt::ForegroundRole);
        painter->setPen(foreground.isValid() ? foreground.value<QColor>() : option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        const QRect textRect = option.rect.adjusted(kTextOffset, kTextOffset, 0, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data().toString());
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->installEventFilter(m_grid->m_keyFilter);
        editor->setValidator(new FilteringValidator(AscCheck, editor)); // pasted and dropped text too
        const QPersistentModelIndex cell(index);
        QObject::connect(editor, &QLineEdit::textEdited, m_grid, [grid = m_grid, cell, editor] {
            if (cell.isValid())
                grid->onEditorTextChanged(cell, editor);
        });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    // Every change was stored as it was typed.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    MemoryGrid* m_grid;
};

MemoryGrid::MemoryGrid(ImageTableModel* model, int columnWidth, int maxCellLength, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
    , m_maxCellLength(maxCellLength)
    , m_shownRows(model->rowCount())
    , m_keyFilter(new AscCheckFilter(AscCheckFilter::Backspace::Discard, this))
{
    setModel(model);
    setItemDelegate(new MemoryGridDelegate(this));
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(columnWidth);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(false);
    setWordWrap(false);
    installEventFilter(m_keyFilter);
    setCurrentIndex(model->index(0, 1));

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && current.column() > 0)
            emit cellSelected(current.column(), current.row());
    });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() > 0)
            emit cellSelected(index.column(), index.row());
    });
}

void MemoryGrid::setShownRows(int rows)
{
    m_shownRows = rows;
    // Hiding a section is linear in the header's size; toggling only the rows
    // whose state changes keeps a chip change cheap.
    setUpdatesEnabled(false);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const bool hide = row >= rows;
        if (isRowHidden(row) != hide)
            setRowHidden(row, hide);
    }
    setUpdatesEnabled(true);
    if (currentIndex().row() >= rows)
        setCurrentIndex(m_model->index(rows - 1, selectedColumn()));
}

void MemoryGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (current.isValid() && current.column() == 0) {
        // The selection model tells its other listeners of the address column
        // too; they ignore it and hear of column 1 right after.
        selectionModel()->setCurrentIndex(m_model->index(current.row(), 1), QItemSelectionModel::NoUpdate);
        return;
    }
    QTableView::currentChanged(current, previous);
}

int MemoryGrid::selectedColumn() const
{
    return qMax(1, currentIndex().column());
}

int MemoryGrid::selectedRow() const
{
    return qMax(0, currentIndex().row());
}

void MemoryGrid::onEditorTextChanged(const QModelIndex& index, QLineEdit* editor)
{
    QString kept = editor->text();
    if (kept.size() > m_maxCellLength) {
        kept = kept.left(m_maxCellLength);
        editor->setText(kept);
    }
    m_model->setData(index, kept, Qt::EditRole);
    emit cellTextEdited(index.column(), index.row(), kept);
}
