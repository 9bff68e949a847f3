// The file commands: loading and saving Intel HEX files, and erasing the editor.

#include "programmer/window/programmerwindow.h"

#include "programmer/catalogue/calibration.h"
#include "programmer/image/hexreader.h"
#include "programmer/image/hexwriter.h"
#include "programmer/window/maskedhexedit.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

namespace {
const QString kHexFileFilter = QString::fromUtf8("hex файлы (*.hex);;все файлы (*.*)");
const QString kHexFileNotSavedText = QString::fromUtf8("Файл не записан");

// The error box's text for a save that failed: the path and why.
QString SaveFailureText(const QString& path, const FileSaveResult& result)
{
    const QString reason = result.outcome == FileSaveOutcome::NotRegularFile
        ? QString::fromUtf8("это не обычный файл, а устройство, канал, сокет или папка; он оставлен как был")
        : result.reason;
    return QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason;
}
} // namespace

void ProgrammerWindow::sbReadFileClick()
{
    const QString chosen = chooseFileToOpen(kHexFileFilter);
    if (chosen.isEmpty())
        return;
    const QString path = HexPathWithDefaultExtension(chosen);
    setOriginColour(edNameHex, OriginColour::Black);
    edNameHex->setText(QFileInfo(path).fileName());

    const HexFileLoad load = ReadHexFile(m_image, path);
    if (!load.opened) {
        showError(load.errorText);
        return;
    }
    if (load.result.fileError) {
        edText1->setText(kHexFileErrorText);
        return;
    }
    edText1->setText(kHexFileLoadedText);
    const HexRangeTexts ranges = RangeTextsAfterLoad(load.result);
    meBegFL->setText(ranges.begFL);
    meEndFL->setText(ranges.endFL);
    meBegEE->setText(ranges.begEE);
    meEndEE->setText(ranges.endEE);

    if (m_chip.HasOscCal) {
        meCalibr->setText(CalibrationByteText(m_image.FlashCell(m_chip.OscCalAddress)));
        // A file that brings its own calibration word gets it programmed.
        const bool reachesCalibrationWord = load.result.highestFlashByte == 0x7FF;
        cbPgmCalibr->setChecked(reachesCalibrationWord);
        if (reachesCalibrationWord)
            setOriginColour(meCalibr, OriginColour::Black);
    }
    setOriginColour(meID, OriginColour::Black);
    ShowConfigWord();
}

void ProgrammerWindow::sbWriteFileClick()
{
    const std::optional<HexSections> sections = saveSections();
    if (!sections)
        return;
    const QString path = chooseFileToSave(edNameHex->text(), kHexFileFilter);
    if (path.isEmpty())
        return;
    const FileSaveResult saved = SaveHexLines(path, WriteHexLines(m_image, *sections));
    if (!saved.saved()) {
        // The line must not go on showing an earlier success.
        edText1->setText(kHexFileNotSavedText);
        showError(SaveFailureText(path, saved));
        return;
    }
    edText1->setText(kHexFileSavedText);
}

void ProgrammerWindow::sbEraseEditClick()
{
    edText1->setText(QString::fromUtf8("Редактор стерт"));
    edNameHex->clear();
    if (sdClrFL->isChecked()) {
        m_image.SetOrigin(ImagePart::Flash, OriginColour::Black);
        if (m_chip.HasOscCal)
            setOriginColour(meCalibr, OriginColour::Black);
        ClearFlashImage();
    }
    if (sdClr2000->isChecked()) {
        m_image.SetOrigin(ImagePart::Config, OriginColour::Black);
        setOriginColour(meID, OriginColour::Black);
        ClearConfigImage();
    }
    if (sdClrEE->isChecked()) {
        m_image.SetOrigin(ImagePart::Eeprom, OriginColour::Black);
        ClearEepromImage();
    }
}
