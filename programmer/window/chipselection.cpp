// Choosing a chip, the configuration word and ID editor, the calibration word,
// and the image's clear operations with the fields that travel with them.

#include "programmer/window/programmerwindow.h"

#include "common/hextext.h"
#include "programmer/catalogue/calibration.h"
#include "programmer/catalogue/catalogueparser.h"
#include "programmer/catalogue/cataloguetexts.h"
#include "programmer/catalogue/configword.h"
#include "programmer/editor/memoryeditor.h"
#include "programmer/image/hexreader.h"
#include "programmer/window/maskedhexedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// Two complete range fields whose start lies after their end: nothing.
bool RangeEmpty(const MaskedHexEdit* begin, const MaskedHexEdit* end)
{
    return begin->isComplete() && end->isComplete() && HexToWord(begin->hexText()) > HexToWord(end->hexText());
}
} // namespace

// The chip box lists the chip table's rows in its order: this pair is the
// one mapping between the box's positions and the chips.
const ChipType* ProgrammerWindow::ChipAtBoxPosition(int position)
{
    const std::span<const ChipType> chips = Chips();
    if (position < 0 || position >= int(chips.size()))
        return nullptr;
    return &chips[std::size_t(position)];
}

int ProgrammerWindow::BoxPositionOf(const ChipType& chip)
{
    return int(&chip - Chips().data());
}

void ProgrammerWindow::selectChip(const ChipType& chip)
{
    setChipPosition(BoxPositionOf(chip));
}

void ProgrammerWindow::cbTipPicChange()
{
    edText1->clear();
    // A typed text has no list position: the chip applied last is applied again.
    const ChipType* listed = ChipAtBoxPosition(m_chipPosition);
    if (listed != nullptr)
        m_chipType = listed;
    const auto parsed = ParseFamilyText(FamilyTextLines(QString::fromLatin1(m_chipType->familyText)), m_chip);
    if (!parsed.ok)
        return; // the built-in texts are checked at start-up

    cbTipPic->setEditText(parsed.chipName);

    // The range ends become the chip's last addresses; an empty range (after
    // erasing the editor) stays empty rather than becoming a piece of one.
    const bool flashEmpty = RangeEmpty(meBegFL, meEndFL);
    if (!flashEmpty)
        meEndFL->setText(WordToHex(std::uint32_t(m_chip.FlashWords - 1), 4));
    lbSizeFL->setText(QStringLiteral("FL=%1").arg(m_chip.FlashWords));
    if (!RangeEmpty(meBegEE, meEndEE))
        meEndEE->setText(ByteToHex(std::uint8_t(m_chip.EepromBytes - 1)));
    lbSizeEE->setText(QStringLiteral("EE=%1").arg(m_chip.EepromBytes));
    tcEditMemory->setShownRows(m_chip.FlashWords / MemoryImage::kFlashColumns,
                               m_chip.EepromBytes / MemoryImage::kEepromColumns);

    setModeButtonFor(listed);

    if (!m_chip.HasOscCal) {
        meCalibr->hide();
        btRetlw->hide();
        cbPgmCalibr->hide();
    } else {
        meCalibr->show();
        cbPgmCalibr->setChecked(false); // runs its reaction when it was set
        cbPgmCalibr->show();
        if (!flashEmpty)
            meEndFL->setText(WordToHex(std::uint32_t(m_chip.FlashWords - 2), 4));
        meCalibr->setText(CalibrationByteText(m_image.FlashCell(m_chip.OscCalAddress)));
    }
    showConfigFields();
    ShowConfigWord();
}

// A typed chip name (no chip listed) leaves the button fixed at "Pgm".
void ProgrammerWindow::setModeButtonFor(const ChipType* chip)
{
    const ModeButton mode = chip != nullptr ? chip->modeButton : ModeButton::FixedPgm;
    switch (mode) {
    case ModeButton::Choice:
        // The user chooses the mode; press and caption stay.
        sbModeP->setEnabled(true);
        break;
    case ModeButton::FixedErsPgm:
        sbModeP->setEnabled(false);
        sbModeP->setChecked(true);
        sbModeP->setText(QStringLiteral("ErsPgm"));
        break;
    case ModeButton::FixedPgm:
        sbModeP->setEnabled(false);
        sbModeP->setChecked(false);
        sbModeP->setText(QStringLiteral("Pgm"));
        break;
    }
}

void ProgrammerWindow::showConfigFields()
{
    for (int n = 0; n < kMaxConfigFields; ++n) {
        if (n >= m_chip.FieldCount) {
            // Hidden; the old caption and items stay, unseen.
            lbCfg[n]->hide();
            cbCfg[n]->hide();
            continue;
        }
        const ConfigField& field = m_chip.Fields[n];
        lbCfg[n]->setText(field.Caption);
        lbCfg[n]->setToolTip(field.Hint);
        lbCfg[n]->adjustSize();
        lbCfg[n]->show();
        cbCfg[n]->clear();
        for (int t = 0; t <= field.LastOption; ++t)
            cbCfg[n]->addItem(field.OptionNames[t]);
        cbCfg[n]->setCurrentIndex(-1);
        cbCfg[n]->show();
    }
}

void ProgrammerWindow::ShowConfigWord()
{
    const FieldSelections selections = SelectionsForConfigWord(m_chip, HexToWord(m_image.ConfigCell(7)));
    for (int k = 0; k < kMaxConfigFields; ++k) {
        if (!selections[k])
            continue; // no option matches: the box keeps what it showed
        cbCfg[k]->setCurrentIndex(*selections[k]);
        if (k < m_chip.FieldCount)
            QApplication::processEvents();
    }
    meID->setText(IdTextFromCells(idCells()));
}

std::array<QString, 4> ProgrammerWindow::idCells() const
{
    return {m_image.ConfigCell(0), m_image.ConfigCell(1), m_image.ConfigCell(2), m_image.ConfigCell(3)};
}

void ProgrammerWindow::cbCfg0Change()
{
    FieldSelections selections{};
    for (int k = 0; k < kMaxConfigFields; ++k) {
        if (cbCfg[k]->currentIndex() >= 0)
            selections[k] = cbCfg[k]->currentIndex();
    }
    const std::int32_t word = ComposeConfigWord(m_chip, selections, HexToWord(m_image.ConfigCell(7)));
    m_image.SetConfigCell(7, WordToHex(std::uint32_t(word), 4));
    edText1->setFocus();
}

void ProgrammerWindow::sg2000SetEditText(int column, const QString& text)
{
    if (text.size() != 4)
        return;
    if (column >= 1 && column <= 4) {
        m_idFromGrid = true;
        meID->setText(IdTextFromCells(idCells()));
        m_idFromGrid = false;
    } else if (column == 8) {
        ShowConfigWord();
    }
}

void ProgrammerWindow::meIDChange()
{
    if (!m_idFromGrid) {
        const QString id = meID->hexText();
        for (int k = 0; k < 4 && k < id.size(); ++k)
            m_image.SetConfigCell(k, IdCellWithDigit(m_image.ConfigCell(k), id[k]));
    }
    m_idFromGrid = false;
}

void ProgrammerWindow::meCalibrChange()
{
    const QString cell = m_image.FlashCell(m_chip.OscCalAddress);
    m_image.SetFlashCell(m_chip.OscCalAddress, CalibrationCellWithByte(cell, meCalibr->hexText()));
}

void ProgrammerWindow::btRetlwClick()
{
    m_image.SetFlashCell(m_chip.OscCalAddress, RetlwCell(meCalibr->hexText()));
}

void ProgrammerWindow::cbPgmCalibrClick(bool checked)
{
    if (checked) {
        meEndFL->setText(QStringLiteral("03FF"));
        meCalibr->setText(CalibrationByteText(m_image.FlashCell(m_chip.OscCalAddress)));
        meCalibr->show();
        btRetlw->show();
    } else {
        meCalibr->hide();
        btRetlw->hide();
        if (meEndFL->hexText() == QStringLiteral("03FF"))
            meEndFL->setText(QStringLiteral("03FE"));
    }
}

void ProgrammerWindow::ClearFlashImage()
{
    m_image.ClearFlashImage();
    if (m_chip.HasOscCal)
        meCalibr->setText(QStringLiteral("FF"));
    // Nothing to program or save until a file or the user gives a range.
    meBegFL->setText(EmptyRangeTexts().begFL);
    meEndFL->setText(EmptyRangeTexts().endFL);
}

void ProgrammerWindow::ClearEepromImage()
{
    m_image.ClearEepromImage();
    meBegEE->setText(EmptyRangeTexts().begEE);
    meEndEE->setText(EmptyRangeTexts().endEE);
}

void ProgrammerWindow::ClearConfigImage()
{
    m_image.ClearConfigImage();
    meID->setText(QStringLiteral("FFFF"));
    ShowConfigWord();
}

void ProgrammerWindow::cbTipPicClick()
{
    // The box does not keep the focus after a choice.
    edText1->setFocus();
}
