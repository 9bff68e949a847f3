#include "programmer/cli/clioperationhost.h"

#include "common/hextext.h"
#include "programmer/catalogue/calibration.h"
#include "programmer/catalogue/catalogueparser.h"
#include "programmer/catalogue/cataloguetexts.h"

#include <QCoreApplication>

CliOperationHost::CliOperationHost(CliOutput& output) : m_output(output) {}

void CliOperationHost::setStatus(const QString& text)
{
    m_output.status(text);
}

void CliOperationHost::applyChip(const ChipType& chip)
{
    const CatalogueParseResult parsed = ParseFamilyText(FamilyTextLines(QString::fromLatin1(chip.familyText)), m_chip);
    if (!parsed.ok)
        return;  // the built-in texts are checked by their tests
    m_chipType = &chip;
    chipBoxText = parsed.chipName;
    endFL = WordToHex(std::uint32_t(m_chip.FlashWords - 1), 4);
    endEE = ByteToHex(std::uint8_t(m_chip.EepromBytes - 1));
    if (chip.modeButton == ModeButton::FixedErsPgm)
        mode = QStringLiteral("ErsPgm");
    else if (chip.modeButton == ModeButton::FixedPgm)
        mode = QStringLiteral("Pgm");
}

void CliOperationHost::chooseMode(const QString& caption)
{
    if (m_chipType != nullptr && m_chipType->modeButton == ModeButton::Choice)
        mode = caption;
}

// The calibration field is a masked field of two upper-case places, and its
// change writes the byte back into the calibration word's cell.
void CliOperationHost::setCalibrationText(const QString& text)
{
    calibrationText = text.toUpper();
    if (m_chip.HasOscCal) {
        const QString cell = m_image.FlashCell(m_chip.OscCalAddress);
        m_image.SetFlashCell(m_chip.OscCalAddress, CalibrationCellWithByte(cell, calibrationText));
    }
}

void CliOperationHost::selectChip(const ChipType& chip)
{
    applyChip(chip);
}

void CliOperationHost::ProcessMessages()
{
    QCoreApplication::processEvents();
}

// The erase question is answered once, by --yes or by the user at the terminal.
void CliOperationHost::AwaitMessages()
{
    if (m_answer == EraseAnswer::None)
        m_answer = answerEraseQuestion();
}
