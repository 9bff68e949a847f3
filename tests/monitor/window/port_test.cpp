#include "monitor/support/windowfixture.h"

#include "monitor/exchange/monitorprotocol.h"
#include "support/chooselist.h"
#include "support/layoutkeys.h"

#include <QAbstractItemView>
#include <QSignalSpy>

namespace {
using Log = std::vector<std::string>;

class PortTest : public MonitorWindowTest {};

// The baud box as the user works it: typing a rate, then Enter or a click
// elsewhere, or a choice from the list.
class BaudBoxTest : public MonitorWindowTest {
protected:
    BaudBoxTest()
    {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QComboBox* Box() { return Control<QComboBox>("cbV232"); }
    void TypeRate(const QString& rate)
    {
        QTest::mouseClick(Box()->lineEdit(), Qt::LeftButton);
        Box()->lineEdit()->selectAll();
        QTest::keyClicks(Box()->lineEdit(), rate);
    }
};

TEST_F(BaudBoxTest, aClickIntoAHexFieldAfterTypingARateKeepsTheFocusThere)
{
    for (const char* rate : {"19200", "4800"}) { // in the list, and not
        Edit("meAdrHp")->setText("020");
        TypeRate(QString::fromLatin1(rate));
        QLineEdit* field = Edit("meAdrHp");
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(3, field->height() / 2));
        QTest::keyClick(field, Qt::Key_1);
        EXPECT_TRUE(field->hasFocus()) << rate;
        EXPECT_EQ(field->displayText(), "120") << rate;
        EXPECT_EQ(Box()->currentText(), rate);
    }
}

TEST_F(BaudBoxTest, enterConfirmsATypedRateAndKeepsTheFocusInTheBox)
{
    TypeRate("38400");
    QTest::keyClick(Box()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Box()->currentText(), "38400");
    EXPECT_TRUE(Box()->hasFocus());
}

TEST_F(BaudBoxTest, aChoiceFromTheListSendsTheFocusToTheStatusLine)
{
    QTest::mouseClick(Box()->lineEdit(), Qt::LeftButton);
    Box()->showPopup();
    QAbstractItemView* list = Box()->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QModelIndex item = list->model()->index(3, 0); // "57600"
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    EXPECT_EQ(Box()->currentText(), "57600");
    EXPECT_TRUE(Edit("edTextRs")->hasFocus());
}

// A USB adapter's device is not in the list: the user types it, letter by
// letter, and the box keeps the focus and every letter until Enter. Enter
// and a choice from the list send the focus to the status line.
class PortBoxTest : public BaudBoxTest {
protected:
    QComboBox* PortBox() { return Control<QComboBox>("cbNcomm"); }
};

TEST_F(PortBoxTest, aWholeDeviceNameCanBeTypedAndOpensThatDevice)
{
    QTest::mouseClick(PortBox()->lineEdit(), Qt::LeftButton);
    PortBox()->lineEdit()->selectAll();
    QTest::keyClicks(PortBox()->lineEdit(), "/dev/ttyUSB9");
    EXPECT_EQ(PortBox()->currentText(), "/dev/ttyUSB9");
    EXPECT_TRUE(PortBox()->hasFocus());
    QTest::keyClick(PortBox()->lineEdit(), Qt::Key_Return);
    PressKey(Qt::Key_F2);
    EXPECT_EQ(Status(), "Порт занят"); // no such device here: the name went to the system as typed
    EXPECT_EQ(PortBox()->currentText(), "/dev/ttyUSB9");
}

TEST_F(PortBoxTest, aChoiceFromTheListSendsTheFocusToTheStatusLine)
{
    QTest::mouseClick(PortBox()->lineEdit(), Qt::LeftButton);
    ChooseFromList(PortBox(), 19);
    EXPECT_EQ(PortBox()->currentText(), "sim");
    EXPECT_TRUE(Edit("edTextRs")->hasFocus());
}

// A port name typed into the box, then the session's keys as the README
// gives them, with the name confirmed by Enter or not: each key acts as its
// button does and none reaches the box, whose own F4 would open its list
// (which would then take the keys that follow).
class TypedPortThenKeys : public PortBoxTest, public testing::WithParamInterface<bool> {};

TEST_P(TypedPortThenKeys, startTheExchangeAndHaltTheTarget)
{
    const bool confirmed = GetParam();
    QTest::mouseClick(PortBox()->lineEdit(), Qt::LeftButton);
    PortBox()->lineEdit()->selectAll();
    QTest::keyClicks(PortBox()->lineEdit(), "fake");
    if (confirmed)
        QTest::keyClick(PortBox()->lineEdit(), Qt::Key_Return);
    // Enter ends the typing as a choice from the list does.
    EXPECT_TRUE(confirmed ? Edit("edTextRs")->hasFocus() : PortBox()->hasFocus());
    EXPECT_EQ(PortBox()->currentText(), "fake");

    PressKey(Qt::Key_F2);
    EXPECT_EQ(Status(), "Порт открыт");
    PressKey(Qt::Key_F3);
    EXPECT_EQ(Status(), "5v включено");
    bool listShown = false;
    Session session({{[&] { return window.ExchangeRunning(); }, [&] { fake->Queue({0x00, 0x00}); }},
                     {[&] { return fake->incoming.empty(); }, [&] {
                          listShown = PortBox()->view()->isVisible();
                          PressKey(Qt::Key_F5);
                          fake->Queue({0x00, 0x11});
                      }},
                     {[&] { return !fake->written.empty(); }, [&] { fake->Queue({0x20, 0x11}); }},
                     {[&] { return fake->incoming.empty() && !window.State().AwaitedRunState; }, {}}},
                    [&] {
                        if (Button("sdOnOfMon")->isChecked())
                            PressKey(Qt::Key_F4);
                        if (Button("sdOnOfMon")->isChecked()) // the key went astray: end it anyway
                            Button("sdOnOfMon")->click();
                    });
    PressKey(Qt::Key_F4);
    EXPECT_TRUE(session.Finished());
    EXPECT_FALSE(listShown);
    EXPECT_EQ(fake->written, std::vector<std::uint8_t>{CmdHalt});
    EXPECT_TRUE(Button("sdHalt")->isChecked());
    EXPECT_FALSE(Button("sdOnOfMon")->isChecked());
    EXPECT_FALSE(PortBox()->view()->isVisible());

    // Alt+X by its place, with a Russian layout active.
    QSignalSpy exits(&window, &MonitorWindow::exitRequested);
    QKeyEvent altChe = RussianLayoutXKey(QEvent::KeyPress, Qt::AltModifier);
    QApplication::sendEvent(KeyReceiver(), &altChe);
    EXPECT_EQ(exits.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutEnter, TypedPortThenKeys, testing::Bool());

// The list opened with the mouse does not take the window's keys either: a
// key acts and the list closes, as after a click elsewhere.
TEST_F(PortBoxTest, aKeyPressedWhileTheListIsOpenActsAndClosesIt)
{
    SetPort("fake");
    QTest::mouseClick(PortBox(), Qt::LeftButton, {}, QPoint(PortBox()->width() - 6, PortBox()->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([this] { return PortBox()->view()->isVisible(); }));
    PressKey(Qt::Key_F2);
    EXPECT_EQ(Status(), "Порт открыт");
    EXPECT_FALSE(PortBox()->view()->isVisible());
    EXPECT_EQ(PortBox()->currentText(), "fake");
}

TEST_F(PortTest, portThatDoesNotExistIsBusyAndTheButtonStaysDown)
{
    SetPort("/dev/no-such-serial-port");
    Button("sdOnOfRs")->click();
    EXPECT_EQ(Status(), "Порт занят");
    EXPECT_TRUE(Button("sdOnOfRs")->isChecked());
    Button("sdOnOf5v")->click(); // works on no port, harmlessly
    EXPECT_EQ(Status(), "5v включено");
    Button("sdOnOfRs")->click();
    EXPECT_EQ(Status(), "Порт закрыт");
    EXPECT_FALSE(Button("sdOnOfRs")->isChecked());
    EXPECT_FALSE(Button("sdOnOf5v")->isChecked());
}

TEST_F(PortTest, openConfiguresAtTheBaudRateAsTyped)
{
    SetBaud("4800");
    SetPort("fake");
    Button("sdOnOfRs")->click();
    EXPECT_EQ(Status(), "Порт открыт");
    EXPECT_EQ(fake->log, Log{"configure 4800"});
}

TEST_F(PortTest, changedBaudRateWaitsForTheNextOpen)
{
    SetPort("fake");
    Button("sdOnOfRs")->click();
    SetBaud("115200");
    EXPECT_EQ(fake->log, Log{"configure 9600"});
    Button("sdOnOfRs")->click();
    Button("sdOnOfRs")->click();
    EXPECT_EQ(fake->log.back(), "configure 115200");
}

TEST_F(PortTest, closingLowersRtsThenDtrThenClosesAndShowsHaltDown)
{
    OpenAndPower("fake");
    Button("sdRun")->click();
    fake->log.clear();
    Button("sdOnOfRs")->click();
    EXPECT_EQ(fake->log, (Log{"RTS off", "DTR off", "close"}));
    EXPECT_EQ(Status(), "Порт закрыт");
    EXPECT_FALSE(Button("sdOnOf5v")->isChecked());
    EXPECT_FALSE(Button("sdOnOfMon")->isChecked());
    EXPECT_FALSE(Button("sdRun")->isChecked());
    EXPECT_TRUE(Button("sdHalt")->isChecked());
}

TEST_F(PortTest, choosingAnotherPortClosesAtOnceAndKeepsRunAndHalt)
{
    OpenAndPower("fake");
    Button("sdRun")->click();
    fake->log.clear();
    SetPort("com2");
    EXPECT_EQ(fake->log, Log{"close"}); // no line is lowered first
    EXPECT_EQ(Status(), "Порт закрыт");
    EXPECT_FALSE(Button("sdOnOfRs")->isChecked());
    EXPECT_FALSE(Button("sdOnOf5v")->isChecked());
    EXPECT_TRUE(Button("sdRun")->isChecked());
    EXPECT_TRUE(Edit("edTextRs")->hasFocus() || !window.isActiveWindow());
}

TEST_F(PortTest, powerWithThePortClosedSpringsBack)
{
    Button("sdOnOf5v")->click();
    EXPECT_EQ(Status(), "Откройте порт");
    EXPECT_FALSE(Button("sdOnOf5v")->isChecked());
    EXPECT_EQ(opens, 0);
}

TEST_F(PortTest, powerRaisesAndReleaseLowersRts)
{
    OpenAndPower("fake");
    EXPECT_EQ(Status(), "5v включено");
    EXPECT_EQ(fake->log.back(), "RTS on");
    Button("sdRun")->click();
    Button("sdOnOf5v")->click();
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(fake->log.back(), "RTS off");
    EXPECT_FALSE(Button("sdOnOfMon")->isChecked());
    EXPECT_TRUE(Button("sdHalt")->isChecked());
}

TEST_F(PortTest, baudTextThatIsNotANumberIsReportedAndTheRestSkipped)
{
    for (const char* text : {"96OO", "99999999999", ""}) {
        errors.clear();
        fake->log.clear();
        SetPort("fake");
        SetBaud(QString::fromLatin1(text));
        Button("sdOnOfRs")->click();
        EXPECT_EQ(Status(), "Порт открыт") << text;
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_TRUE(errors.front().contains(QString::fromLatin1(text)));
        EXPECT_TRUE(fake->log.empty()) << text; // not configured
        EXPECT_TRUE(Button("sdOnOfRs")->isChecked());
        Button("sdOnOfRs")->click();
    }
}

TEST_F(PortTest, functionKeysToggleTheButtonsAndRunTheirHandlers)
{
    SetPort("fake");
    PressKey(Qt::Key_F2);
    EXPECT_TRUE(Button("sdOnOfRs")->isChecked());
    EXPECT_EQ(Status(), "Порт открыт");
    PressKey(Qt::Key_F3);
    EXPECT_TRUE(Button("sdOnOf5v")->isChecked());
    EXPECT_EQ(fake->log.back(), "RTS on");
    PressKey(Qt::Key_F3);
    EXPECT_EQ(fake->log.back(), "RTS off");
    PressKey(Qt::Key_F2);
    EXPECT_FALSE(Button("sdOnOfRs")->isChecked());
    EXPECT_EQ(Status(), "Порт закрыт");
}
} // namespace
