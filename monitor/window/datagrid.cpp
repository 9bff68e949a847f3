#include "monitor/window/datagrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
constexpr int kColumnWidth = 21;
constexpr int kRowHeight = 23;
constexpr int kTextOffset = 2;

class PlainCellPainter final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* grid = static_cast<const QWidget*>(parent());
        painter->fillRect(option.rect, grid->palette().color(QPalette::Base));
        painter->setPen(grid->palette().color(QPalette::Text));
        painter->setFont(grid->font());
        painter->drawText(option.rect.adjusted(kTextOffset, kTextOffset, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data().toString());
    }
};
} // namespace

DataGrid::DataGrid(const QString& name, const QString& hint, QWidget* parent)
    : QTableWidget(1, kColumns, parent)
{
    setObjectName(name);
    setToolTip(hint);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setShowGrid(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setItemDelegate(new PlainCellPainter(this));
    for (int column = 0; column < kColumns; ++column) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(0, column, item);
    }
}

QString DataGrid::CellText(int column) const
{
    return item(0, column)->text();
}

void DataGrid::SetCellText(int column, const QString& text)
{
    item(0, column)->setText(text);
}
