#include "monitor/support/windowfixture.h"
#include "monitor/window/datagrid.h"
#include "monitor/window/lamps.h"
#include "support/captionfit.h"
#include "support/layoutkeys.h"
#include "monitor/window/updownspinner.h"

#include <QLabel>
#include <QSignalSpy>

namespace {
TEST(MonitorWindowFrame, hasItsCaptionAndFixedClientSize)
{
    MonitorWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Tulvar. v02");
    EXPECT_EQ(window.size(), QSize(359, 394));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowSystemMenuHint));
}

class WindowTest : public MonitorWindowTest {};

struct Place {
    const char* name;
    int top;
    const char* hint;
};

TEST_F(WindowTest, controlsSitInTheirRowsWithTheirHints)
{
    const Place places[] = {
        {"sdExit", 16, "Alt-X"},
        {"sdOnOfRs", 56, "COM-порт"},
        {"sdOnOf5v", 56, "5 вольт"},
        {"sdOnOfMon", 56, "Обмен"},
        {"sdRun", 96, "Run"},
        {"sdHalt", 96, "Halt"},
        {"sdStep", 96, "Step"},
        {"sdRdRg1", 136, "Чтение RAM 1"},
        {"sgDataRg1", 136, "Данные RAM 1"},
        {"sdRdRg2", 168, "Чтение RAM 2"},
        {"sgDataRg2", 168, "Данные RAM 2"},
        {"sdRdEe", 200, "Чтение EEPROM"},
        {"sgDataEeRd", 200, "Данные EEPROM"},
        {"sdWrRg", 240, "Запись в RAM"},
        {"sdWrEe", 240, "Запись в EEPROM"},
        {"Panel1", 288, "Останов по точке"},
        {"SpeedButton1", 288, "Сброс подсветки"},
        {"Panel2", 320, "Останов по биту"},
        {"sdSetBit", 320, "Бит ="},
        {"SpeedButton2", 320, "Сброс подсветки"},
        {"Panel3", 352, "Останов по значению"},
        {"sdHvDn", 352, "Разрешение Меньше"},
        {"sdHvEq", 352, "Разрешение Равны"},
        {"sdHvUp", 352, "Разрешение Больше"},
        {"sdHvNe", 352, "Разрешение Не равны"},
        {"SpeedButton3", 352, "Сброс подсветки"},
    };
    for (const Place& p : places) {
        auto* control = Control<QWidget>(p.name);
        ASSERT_NE(control, nullptr);
        // Row top within the row's height (fields sit 2 pixels lower).
        EXPECT_GE(control->y(), p.top) << p.name;
        EXPECT_LE(control->y(), p.top + 2) << p.name;
        EXPECT_EQ(control->toolTip(), QString::fromUtf8(p.hint)) << p.name;
    }
}

TEST_F(WindowTest, hexFieldsAndCheckBoxesCarryTheirHintsAndOthersNone)
{
    EXPECT_EQ(Edit("meNbRg2")->toolTip(), "Кол-во байт RAM 2");
    EXPECT_EQ(Edit("meDataHv")->toolTip(), "Значение");
    EXPECT_EQ(Control<QCheckBox>("cbHp0")->toolTip(), "Разрешение 0 точки");
    EXPECT_EQ(Control<QCheckBox>("cbHb7")->toolTip(), "Разрешение 7 бита");
    for (const char* silent : {"cbNcomm", "cbV232", "edTextRs", "udAdrHp", "udNbRg", "lbBit7", "ShapeRx"})
        EXPECT_TRUE(Control<QWidget>(silent)->toolTip().isEmpty()) << silent;
}

TEST_F(WindowTest, pictureButtonsShowPicturesAndNoCaption)
{
    for (const char* name : {"sdOnOfRs", "sdOnOf5v", "sdOnOfMon", "sdRun", "sdHalt", "sdStep"}) {
        EXPECT_TRUE(Button(name)->text().isEmpty()) << name;
        EXPECT_FALSE(Button(name)->icon().isNull()) << name;
        EXPECT_EQ(Button(name)->icon().availableSizes().value(0), QSize(24, 24)) << name;
    }
}

TEST_F(WindowTest, startsWithItsInitialState)
{
    for (const char* name : {"sdOnOfRs", "sdOnOf5v", "sdOnOfMon", "sdRun", "sdHalt", "sdRdRg1", "sdRdRg2", "sdRdEe",
                             "sdHvDn", "sdHvEq", "sdHvUp", "sdHvNe"})
        EXPECT_FALSE(Button(name)->isChecked()) << name;
    EXPECT_TRUE(Button("sdSetBit")->isChecked());
    EXPECT_EQ(Control<QComboBox>("cbNcomm")->currentText(), "com1");
    EXPECT_EQ(Control<QComboBox>("cbNcomm")->itemText(19), "sim");
    EXPECT_EQ(Control<QComboBox>("cbV232")->currentText(), "9600");
    EXPECT_TRUE(Status().isEmpty());
    const std::pair<const char*, const char*> texts[] = {
        {"meAdrRgRd1", "020"}, {"meNbRg", "1"},     {"meAdrRgRd2", "028"}, {"meAdrEeRd", "000"},
        {"meAdrRgWr", "020"},  {"meDataRgWr", "00"}, {"meAdrHp", "020"},    {"meAdrHb", "021"},
        {"meAdrHv", "022"},    {"meDataHv", "80"},
    };
    for (const auto& [name, text] : texts)
        EXPECT_EQ(Edit(name)->displayText(), text) << name;
    for (Lamp* lamp : window.findChildren<Lamp*>())
        EXPECT_FALSE(lamp->IsLit()) << lamp->objectName().toStdString();
    for (int bit = 0; bit < 8; ++bit) {
        const QByteArray name = QStringLiteral("lbBit%1").arg(bit).toLatin1();
        auto* label = Control<QLabel>(name);
        EXPECT_EQ(label->text(), QString::number(bit));
        // Their row is at 278, over the check-box columns and clear of them.
        EXPECT_EQ(label->y(), 278) << name.constData();
        EXPECT_LE(label->geometry().bottom(), Control<QCheckBox>(QStringLiteral("cbHp%1").arg(bit).toLatin1())->y());
    }
}

TEST_F(WindowTest, runAndHaltKeepOneDownOnceOneWasPressed)
{
    Button("sdRun")->click();
    Button("sdRun")->click();
    EXPECT_TRUE(Button("sdRun")->isChecked());
    Button("sdHalt")->click();
    EXPECT_FALSE(Button("sdRun")->isChecked());
    EXPECT_TRUE(Button("sdHalt")->isChecked());
    Button("sdRdRg2")->click();
    Button("sdRdEe")->click();
    EXPECT_FALSE(Button("sdRdRg2")->isChecked());
    EXPECT_TRUE(Button("sdRdEe")->isChecked());
}

// The hot keys are the window's alone (a box's own F4 would open its list);
// every other key is the focused control's.
TEST_F(WindowTest, hotKeysAreTheWindowsAndOtherKeysTheFocusedControls)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* field = Edit("meAdrHp");
    field->setFocus();
    field->setCursorPosition(0);
    int keysSeen = 0;
    struct Counter : QObject {
        int* seen;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++*seen;
            return false;
        }
    } counter;
    counter.seen = &keysSeen;
    field->installEventFilter(&counter);
    PressKey(Qt::Key_F9);
    EXPECT_EQ(keysSeen, 0);
    EXPECT_TRUE(Button("sdRun")->isChecked());
    EXPECT_EQ(Status(), "Обмен выключен");
    PressKey(Qt::Key_1);
    EXPECT_EQ(keysSeen, 1);
    EXPECT_EQ(field->displayText(), "120");
    field->removeEventFilter(&counter);
}

TEST_F(WindowTest, dataGridCellsAreNeverHighlighted)
{
    auto* grid = Control<DataGrid>("sgDataRg1");
    grid->SetCellText(2, "AB");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(2 * 21 + 15, 18));
    ASSERT_FALSE(grid->selectedItems().isEmpty());
    const QImage image = grid->viewport()->grab().toImage();
    const QColor background = grid->palette().color(QPalette::Base);
    EXPECT_EQ(image.pixelColor(2 * 21 + 19, 20), background); // inside the selected cell, beside its text
    EXPECT_EQ(image.pixelColor(0 * 21 + 10, 12), background);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(WindowTest, exitButtonAndAltXEndTheProgramWithThePortButtonUp)
{
    QSignalSpy exits(&window, &MonitorWindow::exitRequested);
    SetPort("fake");
    Button("sdOnOfRs")->click();
    Button("sdExit")->click();
    EXPECT_EQ(exits.count(), 1);
    EXPECT_FALSE(Button("sdOnOfRs")->isChecked());
    PressKey(Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(exits.count(), 2);
}

TEST_F(WindowTest, everyCaptionFitsItsControl)
{
    for (const std::string& misfit : CaptionsThatDoNotFit(&window))
        ADD_FAILURE() << misfit;
}

TEST_F(WindowTest, altXEndsTheProgramWithARussianLayoutActive)
{
    QSignalSpy exits(&window, &MonitorWindow::exitRequested);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
    Edit("meAdrHp")->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Edit("meAdrHp"));
    QKeyEvent che = RussianLayoutXKey(QEvent::KeyPress, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &che);
    EXPECT_EQ(exits.count(), 0) << "the letter alone is no exit";
    QKeyEvent altChe = RussianLayoutXKey(QEvent::KeyPress, Qt::AltModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &altChe);
    EXPECT_EQ(exits.count(), 1);
}

class ExitTest : public MonitorWindowTest, public testing::WithParamInterface<bool> {};

TEST_P(ExitTest, duringTheExchangeStopsItFirst)
{
    const bool byKey = GetParam();
    QSignalSpy exits(&window, &MonitorWindow::exitRequested);
    OpenAndPower("fake");
    std::size_t sentAtExit = 0;
    EXPECT_TRUE(Exchange({{{}, [&] {
                               Button("sdRun")->click();
                               if (byKey)
                                   PressKey(Qt::Key_X, Qt::AltModifier);
                               else
                                   Button("sdExit")->click();
                               fake->Queue({0x00, 0x00});
                               sentAtExit = fake->written.size();
                           }}}));
    EXPECT_FALSE(window.ExchangeRunning());
    EXPECT_EQ(fake->written.size(), sentAtExit); // the frame after the exit was never answered
    EXPECT_EQ(exits.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(ButtonAndAltX, ExitTest, testing::Bool());

TEST_F(WindowTest, aKeyWhoseActionHasYetToRunIsDroppedByAltX)
{
    QSignalSpy exits(&window, &MonitorWindow::exitRequested);
    SetPort("fake");
    // With no event processing between the keys.
    QTest::keyClick(KeyReceiver(), Qt::Key_F2);
    QTest::keyClick(KeyReceiver(), Qt::Key_X, Qt::AltModifier);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(exits.count(), 1);
    EXPECT_EQ(opens, 0);
    EXPECT_FALSE(Button("sdOnOfRs")->isChecked());
}

TEST_F(WindowTest, closingTheWindowDuringTheExchangeStopsIt)
{
    OpenAndPower("fake");
    EXPECT_TRUE(Exchange({{{}, [&] { window.close(); }}}));
    EXPECT_FALSE(window.ExchangeRunning());
    EXPECT_FALSE(Button("sdOnOfMon")->isChecked());
}

TEST_F(WindowTest, closingTheWindowAsTheExchangeStartsKeepsItFromStarting)
{
    OpenAndPower("fake");
    fake->Queue({0x00, 0x00});
    QTimer::singleShot(0, &window, [&] { window.close(); }); // runs in the start's event processing
    Button("sdOnOfMon")->click();                             // returns: no loop ran
    EXPECT_FALSE(Button("sdOnOfMon")->isChecked());
    EXPECT_EQ(fake->reads, 0);
}
} // namespace
