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

void CliOperationHost::applyChip(int position)
{
    const std::optional<FamilyText> family = FamilyForPosition(position);
    if (!family)
        return;
    const CatalogueParseResult parsed = ParseFamilyText(FamilyTextLines(*family), m_chip);
    if (!parsed.ok)
        return;  // the built-in texts are checked by their tests
    m_position = position;
    chipBoxText = parsed.chipName;
    endFL = WordToHex(std::uint32_t(m_chip.FlashWords - 1), 4);
    endEE = ByteToHex(std::uint8_t(m_chip.EepromBytes - 1));
    // The mode button: a free choice on four chips, fixed on the others.
    if (position == 9)
        mode = QStringLiteral("ErsPgm");
    else if (position != 0 && position != 1 && position != 2 && position != 8)
        mode = QStringLiteral("Pgm");
}

void CliOperationHost::chooseMode(const QString& caption)
{
    if (m_position == 0 || m_position == 1 || m_position == 2 || m_position == 8)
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

void CliOperationHost::selectChip(int position)
{
    applyChip(position);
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
