// The window's read and save, and the command line's read, give the same
// file byte for byte from the same virtual chip.

#include "clitestsupport.h"

#include "programmer/adapter/programminglink.h"
#include "programmer/window/maskedhexedit.h"
#include "programmer/window/programmerwindow.h"
#include "support/chooselist.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

namespace {

struct SameFileCase {
    const char* name;
    int position;
    const char* chipName;
    const char* readFlashEnd;  // the window's "Чт FL до", set to the chip's size as the command line reads
    const char* readEepromEnd;
};

// The user clicks a masked field, goes to its first place and types over it.
void TypeOver(MaskedHexEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, text);
    ASSERT_EQ(field->hexText(), text) << field->objectName().toStdString();
}

class WindowAndCommandLine : public CliFixture, public ::testing::WithParamInterface<SameFileCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Chips, WindowAndCommandLine,
    ::testing::Values(SameFileCase{"pic16f628", kPic16f628, "pic16f628", "07FF", "7F"},
                      SameFileCase{"pic12f675", kPic12f675, "pic12f675", "03FF", "7F"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(WindowAndCommandLine, GiveTheSameReadFile)
{
    const SameFileCase& chipCase = GetParam();
    writeState([&chipCase](VirtualAdapter& adapter) {
        VirtualChip& chip = adapter.chip(ChipName(chipCase.position));
        for (int w = 0; w < chip.type().flashWords; w += 7)
            chip.setProgramWord(w, quint16((w * 131 + 5) & 0x3FFF));
        for (int b = 0; b < chip.type().eepromBytes; b += 3)
            chip.setEepromByte(b, quint8(b * 7));
        for (int n = 0; n < 4; ++n)
            chip.setConfigAreaWord(n, quint16(n + 1));
        chip.setConfigAreaWord(7, 0x3F94);
        if (chip.type().hasCalibrationWord)
            chip.setProgramWord(0x3FF, 0x3455);
    });

    // The window: port "sim", the chip chosen, the read limits, F6 then F2.
    ProgrammerWindow window;
    const QString windowFile = path(QStringLiteral("window.hex"));
    window.chooseFileToSave = [&windowFile](const QString&, const QString&) { return windowFile; };
    window.show();
    QString error;
    ASSERT_TRUE(LoadVirtualAdapterState(*window.programmingLink().virtualAdapter(),
                                        readFile(QStringLiteral("state.txt")), &error));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ChooseFromList(window.cbNcomm, window.cbNcomm->findText(QStringLiteral("sim")));
    ChooseFromList(window.cbTipPic, chipCase.position);
    TypeOver(window.meEndRdFL, QString::fromLatin1(chipCase.readFlashEnd));
    TypeOver(window.meEndRdEE, QString::fromLatin1(chipCase.readEepromEnd));
    // The command line reads the whole chip, the calibration word included:
    // the window saves it with "OscCal" checked.
    if (window.cbPgmCalibr->isVisible())
        QTest::mouseClick(window.cbPgmCalibr, Qt::LeftButton, {}, QPoint(4, window.cbPgmCalibr->height() / 2));
    QTest::mouseClick(window.sbReadPic, Qt::LeftButton);
    ASSERT_EQ(window.edText1->text(), ru("PIC считан"));
    QTest::mouseClick(window.sbWriteFile, Qt::LeftButton);
    ASSERT_EQ(window.edText1->text(), ru("Программа - в файле"));

    QStringList arguments{QStringLiteral("read"), path(QStringLiteral("cli.hex")), QStringLiteral("--chip"),
                          QString::fromLatin1(chipCase.chipName)};
    const CliRun run = runCli(arguments + simArguments());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QByteArray fromWindow = readFile(QStringLiteral("window.hex"));
    EXPECT_FALSE(fromWindow.isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("cli.hex")), fromWindow);
    if (chipCase.position == kPic12f675) {
        EXPECT_TRUE(fromWindow.contains(":1007F000")) << "the backup holds the chip's calibration word";
    }
}

} // namespace
