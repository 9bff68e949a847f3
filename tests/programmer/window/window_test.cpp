#include "support/captionfit.h"
#include "support/layoutkeys.h"
#include "support/smallfilesystem.h"
#include "windowfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using WindowTest = ProgrammerWindowTest;

TEST_F(WindowTest, opensWithTheDocumentedState)
{
    EXPECT_EQ(window->windowTitle(), ru("Программатор pic12,pic16. v02"));
    EXPECT_EQ(window->size(), QSize(394, 448));
    EXPECT_EQ(window->pos(), QPoint(1, 2));
    for (const char* name : {"sdClrFL", "sdClr2000", "sdClrEE"})
        EXPECT_TRUE(find<QToolButton>(name)->isChecked()) << name;
    for (const char* name : {"cbPgmFL", "cbPgmCfg", "cbPgmID", "cbPgmEE", "cbRdFLfor", "cbRdEEfor"})
        EXPECT_TRUE(find<QCheckBox>(name)->isChecked()) << name;
    EXPECT_FALSE(window->sbModeP->isChecked());
    EXPECT_FALSE(window->ProgressBar->isVisible());
    EXPECT_FALSE(window->edAdrTmp->isVisible());
    EXPECT_EQ(window->cbNcomm->currentText(), "com1");
    EXPECT_EQ(window->cbNcomm->itemText(19), "sim");
    EXPECT_EQ(window->edTprg->text(), "20");
    EXPECT_EQ(find<QToolButton>("sbReadPic")->toolTip(), ru("Чтение PIC`a"));
    EXPECT_EQ(find<QToolButton>("sbReadPic")->geometry(), QRect(132, 8, 29, 29));
    EXPECT_EQ(find<QLineEdit>("meEndRdFL")->toolTip(), ru("Чт FL до"));
    EXPECT_FALSE(find<QToolButton>("sbReadFile")->icon().isNull());
}

// A USB adapter's device is not in the list: the user types its name.
TEST_F(WindowTest, aDeviceNameTypedIntoThePortBoxIsKeptWhole)
{
    QComboBox* box = window->cbNcomm;
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "/dev/ttyUSB0");
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->currentText(), "/dev/ttyUSB0");
    EXPECT_TRUE(window->edText1->hasFocus()) << "Enter ends the typing as a choice from the list does";
}

// A name the list holds, typed and left with a click elsewhere: the box
// reports it as if chosen, but the focus stays where the user clicked.
TEST_F(WindowTest, aClickElsewhereAfterTypingAPortNameKeepsTheFocusThere)
{
    QComboBox* box = window->cbNcomm;
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "com3");
    QTest::mouseClick(window->edNameHex, Qt::LeftButton);
    EXPECT_TRUE(window->edNameHex->hasFocus());
    EXPECT_EQ(box->currentText(), "com3");
}

// The hot keys win over the keys of the control that has the focus: a port
// box being typed into and a configuration box (their own F4
// opens their list, which would then take the keys that follow), a memory
// grid (its own F2 opens a cell's editor).
TEST_F(WindowTest, hotKeysWinOverTheFocusedControlsOwnKeys)
{
    QTemporaryDir dir;
    fileToSave = dir.filePath("out.hex");
    struct Case {
        const char* control;
        std::function<void()> focus;
        Qt::Key key;
        const char* status;
    };
    const Case cases[] = {
        {"typed port name",
         [&] {
             QTest::mouseClick(window->cbNcomm->lineEdit(), Qt::LeftButton);
             window->cbNcomm->lineEdit()->selectAll();
             QTest::keyClicks(window->cbNcomm->lineEdit(), "sim");
         },
         Qt::Key_F4, "Редактор стерт"},
        {"configuration box, its list closed with Esc",
         [&] {
             QComboBox* box = window->cbCfg[0];
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
             ASSERT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible(); }));
             QTest::keyClick(box->view(), Qt::Key_Escape);
             ASSERT_FALSE(box->view()->isVisible());
             // The offscreen platform does not give the activation back
             // when a popup closes, as a window manager does.
             window->activateWindow();
             ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
         },
         Qt::Key_F4, "Редактор стерт"},
        {"Flash grid", [&] { clickCell(window->tcEditMemory->sgFLASH(), 1, 2); }, Qt::Key_F2,
         "Программа - в файле"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        c.focus();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, window->edText1);
        window->edText1->clear();
        pressAndRelease(c.key);
        EXPECT_EQ(window->edText1->text(), ru(c.status));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a list was opened";
        EXPECT_EQ(QApplication::focusWidget(), focused) << "the key acted in the control";
    }
    EXPECT_EQ(window->cbNcomm->currentText(), "sim");
    // The typed port is the one the chip operations use.
    window->cbNcomm->setFocus();
    pressAndRelease(Qt::Key_F9);
    EXPECT_EQ(window->edText1->text(), ru("Тип PIC считан"));
}

// A list opened with the mouse does not take the hot keys either: the key
// acts, and the list closes as after a click elsewhere.
TEST_F(WindowTest, aHotKeyPressedWhileAListIsOpenActsAndClosesIt)
{
    QComboBox* box = window->cbTipPic;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible(); }));
    pressAndRelease(Qt::Key_F4);
    EXPECT_EQ(window->edText1->text(), ru("Редактор стерт"));
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_EQ(box->currentText(), "pic12f675"); // closed without a choice
}

// Every caption fits its control in the window's font, whichever chip shows
// its sizes and configuration fields; a field's caption also ends before its box.
class CaptionsFit : public ProgrammerWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(CaptionsFit, forTheChipAtPosition)
{
    chooseChip(GetParam());
    for (const std::string& misfit : CaptionsThatDoNotFit(window.get()))
        ADD_FAILURE() << misfit;
    for (int n = 0; n < window->chip().FieldCount; ++n)
        EXPECT_LE(window->lbCfg[n]->geometry().right(), window->cbCfg[n]->geometry().left())
            << window->lbCfg[n]->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Chips, CaptionsFit, ::testing::Values(0, 1, 2, 3, 5, 9));

TEST_F(WindowTest, theReadCheckBoxesAreNeverBothClear)
{
    QTest::mouseClick(window->cbRdFLfor, Qt::LeftButton);
    EXPECT_FALSE(window->cbRdFLfor->isChecked());
    EXPECT_TRUE(window->cbRdEEfor->isChecked());
    QTest::mouseClick(window->cbRdEEfor, Qt::LeftButton);
    EXPECT_FALSE(window->cbRdEEfor->isChecked());
    EXPECT_TRUE(window->cbRdFLfor->isChecked());
}

TEST_F(WindowTest, programmingCheckBoxesShowAndHideTheirRanges)
{
    QTest::mouseClick(window->cbPgmFL, Qt::LeftButton);
    EXPECT_FALSE(window->meBegFL->isVisible());
    EXPECT_FALSE(window->meEndFL->isVisible());
    QTest::mouseClick(window->cbPgmEE, Qt::LeftButton);
    EXPECT_FALSE(window->meBegEE->isVisible());
    QTest::mouseClick(window->cbPgmFL, Qt::LeftButton);
    EXPECT_TRUE(window->meEndFL->isVisible());
}

TEST_F(WindowTest, delayFieldTakesDigitsAndBackspaceDropsTheLastOne)
{
    window->edTprg->setFocus();
    window->edTprg->setCursorPosition(0);
    QTest::keyClicks(window->edTprg, "a5-");
    EXPECT_EQ(window->edTprg->text(), "520");
    window->edTprg->setCursorPosition(0);
    QTest::keyClick(window->edTprg, Qt::Key_Backspace);
    EXPECT_EQ(window->edTprg->text(), "52");
}

TEST_F(WindowTest, altXEndsTheProgramAndXAloneDoesNot)
{
    window->edText1->setFocus();
    pressAndRelease(Qt::Key_X);
    pressAndRelease(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
    pressAndRelease(Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, delayFieldHoldsAtMostFourDigits)
{
    window->edTprg->setFocus();
    window->edTprg->setCursorPosition(2);
    QTest::keyClicks(window->edTprg, "345");
    EXPECT_EQ(window->edTprg->text(), "2034");
    window->edTprg->setCursorPosition(0);
    QTest::keyClick(window->edTprg, Qt::Key_9);
    EXPECT_EQ(window->edTprg->text(), "2034") << "a full field takes no digit in front";
    QApplication::clipboard()->setText("99");
    QTest::keyClick(window->edTprg, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window->edTprg->text(), "2034") << "nor a pasted one";
}

std::string EntryName(TextEntry entry)
{
    switch (entry) {
    case TextEntry::CtrlV: return "CtrlV";
    case TextEntry::ContextMenuPaste: return "ContextMenuPaste";
    case TextEntry::Drop: return "Drop";
    }
    return {};
}

// Pasted and dropped text passes the delay field's rule: digits only, at most 4.
class DelayFieldWholeText : public ProgrammerWindowTest, public ::testing::WithParamInterface<TextEntry> {};

TEST_P(DelayFieldWholeText, keepsOnlyItsFirstFourDigits)
{
    window->edTprg->setFocus();
    enterWhole(GetParam(), "1a2-b3 4x5");
    EXPECT_EQ(window->edTprg->text(), "1234");
}

INSTANTIATE_TEST_SUITE_P(Entries, DelayFieldWholeText, ::testing::Values(
    TextEntry::CtrlV, TextEntry::ContextMenuPaste,
    TextEntry::Drop),
    [](const auto& row) { return EntryName(row.param); });

TEST_F(WindowTest, altXEndsTheProgramWithARussianLayoutActive)
{
    window->meID->setFocus();
    auto pressAndReleaseX = [](Qt::KeyboardModifiers modifiers) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key = RussianLayoutXKey(type, modifiers);
            QApplication::sendEvent(QApplication::focusWidget(), &key);
        }
    };
    pressAndReleaseX(Qt::NoModifier);
    EXPECT_TRUE(window->isVisible()) << "the letter alone is no exit";
    pressAndReleaseX(Qt::AltModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, escRaisesTheAbortFlagAndF7DoesNothing)
{
    window->edText1->setFocus();
    window->edText1->setText("x");
    pressAndRelease(Qt::Key_F7);
    EXPECT_EQ(window->edText1->text(), "x");
    EXPECT_FALSE(window->AbortRequested);
    pressAndRelease(Qt::Key_Escape);
    EXPECT_TRUE(window->AbortRequested);
}

TEST_F(WindowTest, eraseEditorClearsThePartsWhoseTogglesAreDown)
{
    image().SetFlashCell(3, "1234");
    image().SetEepromCell(3, "12");
    image().SetConfigCell(7, "0000");
    image().SetOrigin(ImagePart::Flash, OriginColour::Blue);
    window->edNameHex->setText("a.hex");
    QTest::mouseClick(window->sdClrEE, Qt::LeftButton); // up: EEPROM kept
    window->edText1->setFocus();
    pressAndRelease(Qt::Key_F4);
    EXPECT_EQ(window->edText1->text(), ru("Редактор стерт"));
    EXPECT_TRUE(window->edNameHex->text().isEmpty());
    EXPECT_EQ(image().FlashCell(3), "3FFF");
    EXPECT_EQ(image().Origin(ImagePart::Flash), OriginColour::Black);
    EXPECT_EQ(image().ConfigCell(7), "3FFF");
    EXPECT_EQ(image().EepromCell(3), "12");
    EXPECT_EQ(window->meCalibr->hexText(), "FF");
    EXPECT_EQ(window->meEndFL->hexText(), "0000");
}

TEST_F(WindowTest, eraseEditorWithAllTogglesUpChangesNoCell)
{
    image().SetFlashCell(3, "1234");
    window->edNameHex->setText("a.hex");
    for (QToolButton* toggle : {window->sdClrFL, window->sdClr2000, window->sdClrEE})
        QTest::mouseClick(toggle, Qt::LeftButton);
    window->sbEraseEditClick();
    EXPECT_EQ(image().FlashCell(3), "1234");
    EXPECT_EQ(window->edText1->text(), ru("Редактор стерт"));
    EXPECT_TRUE(window->edNameHex->text().isEmpty());
}

class FileCommands : public ProgrammerWindowTest {
protected:
    QString writeFile(const char* name, const QByteArray& content)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(FileCommands, loadingSetsRangesCalibrationAndConfigurationFields)
{
    // Words 0..1 and the calibration word 0x3FF (byte 0x7FE..0x7FF), the
    // configuration word 0x3FC4, EEPROM bytes 0..1.
    fileToOpen = writeFile("prog.hex",
                           ":0400000005280800C7\r\n"
                           ":0207FE008034C7\r\n"
                           ":02400E00C43FAD\r\n"
                           ":0442000011002200C5\r\n"
                           ":00000001FF\r\n");
    window->edText1->setFocus();
    pressAndRelease(Qt::Key_F3);
    EXPECT_EQ(window->edText1->text(), ru("Файл в программаторе"));
    EXPECT_EQ(window->edNameHex->text(), "prog.hex");
    EXPECT_EQ(image().FlashCell(0), "2805");
    EXPECT_EQ(image().FlashCell(0x3FF), "3480");
    EXPECT_EQ(window->meBegFL->hexText(), "0000");
    EXPECT_EQ(window->meEndFL->hexText(), "03FF");
    EXPECT_EQ(window->meBegEE->hexText(), "00");
    EXPECT_EQ(window->meEndEE->hexText(), "01");
    EXPECT_TRUE(window->cbPgmCalibr->isChecked());
    EXPECT_EQ(window->meCalibr->hexText(), "80");
    EXPECT_EQ(window->cbCfg[0]->currentText(), "IRC"); // 0x3FC4: Osc = 4
    EXPECT_EQ(image().ConfigCell(7), "3FC4");
}

TEST_F(FileCommands, aFileEndingBelowTheCalibrationWordClearsItsBox)
{
    window->cbPgmCalibr->click();
    fileToOpen = writeFile("short.hex", ":02000000FF3FC0\r\n:0207FC00FF3FC5\r\n:00000001FF\r\n");
    window->sbReadFileClick();
    EXPECT_FALSE(window->cbPgmCalibr->isChecked());
    EXPECT_EQ(window->meEndFL->hexText(), "03FE");
}

TEST_F(FileCommands, anEmptyLineStopsTheLoadWithAnError)
{
    fileToOpen = writeFile("broken.hex", ":020000000528D1\r\n\r\n:00000001FF\r\n");
    window->sbReadFileClick();
    EXPECT_EQ(window->edText1->text(), ru("Ошибка в файле"));
    EXPECT_EQ(image().FlashCell(0), "2805");
    EXPECT_EQ(window->meEndFL->hexText(), "03FE"); // ranges not updated
}

TEST_F(FileCommands, aFileThatCannotBeOpenedShowsTheSystemsReason)
{
    fileToOpen = dir.filePath("missing.hex");
    window->sbReadFileClick();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(window->edNameHex->text(), "missing.hex");
}

TEST_F(FileCommands, aNameWithoutDotGetsTheHexExtension)
{
    writeFile("plain.hex", ":020000000528D1\r\n:00000001FF\r\n");
    fileToOpen = dir.filePath("plain");
    window->sbReadFileClick();
    EXPECT_EQ(window->edNameHex->text(), "plain.hex");
    EXPECT_EQ(image().FlashCell(0), "2805");
}

TEST_F(FileCommands, savingWritesTheRangesAndReadingBackRestoresThem)
{
    image().SetFlashCell(5, "2805");
    window->meBegFL->setText("0005");
    window->meEndFL->setText("0009");
    window->meBegEE->setText("00");
    window->meEndEE->setText("00");
    QTest::mouseClick(window->cbPgmFL, Qt::LeftButton); // hidden fields still count
    window->edNameHex->setText("h000.hex");
    fileToSave = dir.filePath("out.hex");
    window->edText1->setFocus();
    pressAndRelease(Qt::Key_F2);
    EXPECT_EQ(presetSaveName, "h000.hex");
    EXPECT_EQ(window->edText1->text(), ru("Программа - в файле"));
    QFile file(fileToSave);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_TRUE(lines[0].startsWith(":06000A000528FF3FFF3F")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], ":04001000FF3FFF3F70\r");

    window->meBegFL->setText("0000");
    window->meEndFL->setText("0000");
    fileToOpen = fileToSave;
    window->sbReadFileClick();
    EXPECT_EQ(window->meBegFL->hexText(), "0005");
    EXPECT_EQ(window->meEndFL->hexText(), "0009");
}

struct SaveFaultCase {
    const char* name;
    SaveFault fault;
    int systemError; // the system's reason, or 0 for our own refusal
};

void PrintTo(const SaveFaultCase& c, std::ostream* out) { *out << c.name; }

class FailedSave : public FileCommands, public ::testing::WithParamInterface<SaveFaultCase> {
};

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedSave,
    ::testing::Values(SaveFaultCase{"MissingFolder", SaveFault::MissingFolder, ENOENT},
                      SaveFaultCase{"FullDisk", SaveFault::FullDisk, ENOSPC},
                      SaveFaultCase{"ReadOnlyFolder", SaveFault::ReadOnlyFolder, EROFS},
                      SaveFaultCase{"Fifo", SaveFault::Fifo, 0},
                      SaveFaultCase{"DeviceNode", SaveFault::DeviceNode, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// After a good save the line says so; a failed one must not leave that
// standing, must give the reason, and must leave the target as it was.
TEST_P(FailedSave, saysSoAndLeavesTheTargetAsItWas)
{
    const QByteArray oldContents = "old\r\n";
    const FaultyTarget faulty(GetParam().fault, dir.path(), "old.hex", oldContents);
    const QString target = faulty.path();
    if (target.isEmpty())
        GTEST_SKIP() << faulty.whyNot().toStdString();
    const QFileInfo before(target);

    fileToSave = dir.filePath("good.hex");
    window->edText1->setFocus();
    pressAndRelease(Qt::Key_F2);
    ASSERT_EQ(window->edText1->text(), ru("Программа - в файле"));

    fileToSave = target;
    pressAndRelease(Qt::Key_F2);
    EXPECT_EQ(window->edText1->text(), ru("Файл не записан"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(target)) << errors[0].toStdString();
    const QString reason = GetParam().systemError != 0 ? QString::fromLocal8Bit(std::strerror(GetParam().systemError))
                                                       : ru("это не обычный файл");
    EXPECT_TRUE(errors[0].contains(reason)) << errors[0].toStdString();
    const QFileInfo after(target);
    EXPECT_EQ(after.exists(), before.exists());
    EXPECT_EQ(after.isFile(), before.isFile());
    if (after.isFile()) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), oldContents);
    }
}

} // namespace
