#include "programmer/editor/memoryeditor.h"

#include "common/hextext.h"
#include "programmer/editor/disassembler.h"

#include <QLabel>
#include <QTabBar>

namespace {

constexpr int kWordColumnWidth = 38;
constexpr int kByteColumnWidth = 20;
constexpr int kTabBarHeight = 21;
constexpr int kLabelTop = 24;
constexpr int kGridTop = 42;

} // namespace

MemoryEditor::MemoryEditor(MemoryImage* image, QWidget* parent)
    : QWidget(parent)
    , m_image(image)
    , m_tabs(new QTabBar(this))
    , m_flash(new MemoryGrid(new ImageTableModel(image, ImagePart::Flash, this), kWordColumnWidth, 4, this))
    , m_eeprom(new MemoryGrid(new ImageTableModel(image, ImagePart::Eeprom, this), kByteColumnWidth, 2, this))
    , m_config(new MemoryGrid(new ImageTableModel(image, ImagePart::Config, this), kWordColumnWidth, 4, this))
    , m_addr(new QLabel(QString::fromUtf8("А=0000"), this))
    , m_data(new QLabel(QStringLiteral("D=FFFF"), this))
    , m_mnem(new QLabel(this))
{
    setObjectName(QStringLiteral("tcEditMemory"));
    m_tabs->setObjectName(QStringLiteral("tcEditMemoryTabs"));
    m_flash->setObjectName(QStringLiteral("sgFLASH"));
    m_eeprom->setObjectName(QStringLiteral("sgEEprom"));
    m_config->setObjectName(QStringLiteral("sg2000"));
    m_addr->setObjectName(QStringLiteral("lbAddr"));
    m_data->setObjectName(QStringLiteral("lbData"));
    m_mnem->setObjectName(QStringLiteral("lbMnem"));

    m_tabs->addTab(QStringLiteral("Flash"));
    m_tabs->addTab(QStringLiteral("EEprom"));
    m_tabs->addTab(QStringLiteral("ID, Cfg"));
    m_tabs->setDrawBase(true);
    m_tabs->setExpanding(false);
    m_config->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_eeprom->hide();
    m_config->hide();

    connect(m_tabs, &QTabBar::currentChanged, this, &MemoryEditor::tcEditMemoryChange);
    connect(m_flash, &MemoryGrid::cellSelected, this, &MemoryEditor::sgFLASHClick);
    connect(m_eeprom, &MemoryGrid::cellSelected, this, &MemoryEditor::sgEEpromClick);
    connect(m_config, &MemoryGrid::cellSelected, this, &MemoryEditor::sg2000Click);
    connect(m_config, &MemoryGrid::cellTextEdited, this,
            [this](int column, int, const QString& text) { emit configCellEdited(column, text); });
}

void MemoryEditor::setShownRows(int flashRows, int eepromRows)
{
    m_flash->setShownRows(flashRows);
    m_eeprom->setShownRows(eepromRows);
}

void MemoryEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_tabs->setGeometry(0, 0, width(), kTabBarHeight);
    m_addr->setGeometry(8, kLabelTop, 60, 15);
    m_data->setGeometry(72, kLabelTop, 60, 15);
    m_mnem->setGeometry(140, kLabelTop, width() - 148, 15);
    const QRect gridArea(8, kGridTop, width() - 16, height() - kGridTop - 4);
    m_flash->setGeometry(gridArea);
    m_eeprom->setGeometry(gridArea);
    m_config->setGeometry(gridArea.x(), gridArea.y(), gridArea.width(), 16 + 2 * m_config->frameWidth());
}

void MemoryEditor::tcEditMemoryChange(int index)
{
    m_flash->setVisible(index == 0);
    m_eeprom->setVisible(index == 1);
    m_config->setVisible(index == 2);
    switch (index) {
    case 0:
        showSelection(ImagePart::Flash, m_flash->selectedColumn(), m_flash->selectedRow());
        // The instruction is shown again only at the next selection change.
        m_mnem->clear();
        m_mnem->show();
        break;
    case 1:
        showSelection(ImagePart::Eeprom, m_eeprom->selectedColumn(), m_eeprom->selectedRow());
        m_mnem->hide();
        break;
    default:
        showSelection(ImagePart::Config, m_config->selectedColumn(), m_config->selectedRow());
        m_mnem->hide();
        break;
    }
}

void MemoryEditor::showSelection(ImagePart part, int column, int row)
{
    const int cellsPerRow = ImageColumnCount(part) - 1;
    const int cell = row * cellsPerRow + column - 1;
    switch (part) {
    case ImagePart::Flash:
        m_addr->setText(QStringLiteral("A=") + WordToHex(std::uint32_t(cell), 4));
        break;
    case ImagePart::Eeprom:
        m_addr->setText(QStringLiteral("A=") + WordToHex(std::uint32_t(cell), 2));
        break;
    case ImagePart::Config:
        m_addr->setText(QStringLiteral("A=200") + WordToHex(std::uint32_t(column - 1), 1));
        break;
    }
    m_data->setText(QStringLiteral("D=") + m_image->Cell(part, cell));
}

// A grid's current cell can move while another tab is shown (a smaller chip
// moves it into the rows it shows); the labels speak of the shown grid only.
void MemoryEditor::sgFLASHClick(int column, int row)
{
    if (m_tabs->currentIndex() != 0)
        return;
    showSelection(ImagePart::Flash, column, row);
    const int word = row * MemoryImage::kFlashColumns + column - 1;
    m_mnem->setText(DisassembleWord(HexToWord(m_image->FlashCell(word))));
}

void MemoryEditor::sgEEpromClick(int column, int row)
{
    if (m_tabs->currentIndex() != 1)
        return;
    showSelection(ImagePart::Eeprom, column, row);
}

void MemoryEditor::sg2000Click(int column, int row)
{
    if (m_tabs->currentIndex() != 2)
        return;
    showSelection(ImagePart::Config, column, row);
}
