// The window's one mapping of its fields to the chip operations' requests.
// Every field a request needs must be complete: an incomplete one (a hot key
// or a toolbar button takes no focus, so it is never left) stops the command
// with the field's own message, and nothing runs.

#include "programmer/window/programmerwindow.h"

#include "common/hextext.h"
#include "programmer/window/maskedhexedit.h"

#include <QCheckBox>
#include <QToolButton>

#include <initializer_list>

namespace {

// The number a complete field holds.
int FieldValue(const MaskedHexEdit* field)
{
    return HexToWord(field->hexText());
}

// The range of two fields; start after end is the empty range.
std::optional<AddressRange> RangeOfFields(const MaskedHexEdit* begin, const MaskedHexEdit* end)
{
    const AddressRange range{FieldValue(begin), FieldValue(end)};
    if (range.first > range.last)
        return std::nullopt;
    return range;
}

} // namespace

bool ProgrammerWindow::fieldsComplete(std::initializer_list<MaskedHexEdit*> fields)
{
    for (MaskedHexEdit* field : fields) {
        if (!field->isComplete()) {
            field->reportIncomplete();
            return false;
        }
    }
    return true;
}

// The calibration byte goes into the Flash image as it is typed, and with
// OscCal ticked its word is programmed and saved: then it must be complete.
bool ProgrammerWindow::calibrationByteComplete()
{
    return !(m_chip.HasOscCal && cbPgmCalibr->isChecked()) || fieldsComplete({meCalibr});
}

// The writer uses the four range fields, shown or not.
std::optional<HexSections> ProgrammerWindow::saveSections()
{
    if (!fieldsComplete({meBegFL, meEndFL, meBegEE, meEndEE}) || !calibrationByteComplete())
        return std::nullopt;
    return HexSections{RangeOfFields(meBegFL, meEndFL), RangeOfFields(meBegEE, meEndEE)};
}

std::optional<ReadRequest> ProgrammerWindow::readRequest()
{
    ReadRequest request;
    request.chip = &chipInForce();
    if (cbRdFLfor->isChecked()) {
        if (!fieldsComplete({meEndRdFL}))
            return std::nullopt;
        request.flashLast = FieldValue(meEndRdFL);
    }
    if (cbRdEEfor->isChecked()) {
        if (!fieldsComplete({meEndRdEE}))
            return std::nullopt;
        request.eepromLast = FieldValue(meEndRdEE);
    }
    return request;
}

std::optional<ProgramRequest> ProgrammerWindow::programRequest()
{
    ProgramRequest request;
    request.chip = &chipInForce();
    if (cbPgmFL->isChecked()) {
        if (!fieldsComplete({meBegFL, meEndFL}) || !calibrationByteComplete())
            return std::nullopt;
        request.flash = RangeOfFields(meBegFL, meEndFL);
    }
    if (cbPgmEE->isChecked()) {
        if (!fieldsComplete({meBegEE, meEndEE}))
            return std::nullopt;
        request.eeprom = RangeOfFields(meBegEE, meEndEE);
    }
    request.ids = cbPgmID->isChecked();
    request.config = cbPgmCfg->isChecked();
    // Any caption but "Pgm" is the erase/program cycle.
    request.mode = sbModeP->text() == QStringLiteral("Pgm") ? ProgrammingMode::Pgm : ProgrammingMode::ErsPgm;
    return request;
}
