#include "monitor/support/windowfixture.h"

#include "monitor/window/datagrid.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {
using Bytes = std::vector<std::uint8_t>;

class ExchangeTest : public MonitorWindowTest {
protected:
    DataGrid* Grid(const char* name) { return Control<DataGrid>(name); }
    QStringList Row(const char* name)
    {
        QStringList cells;
        for (int k = 0; k < 8; ++k)
            cells << Grid(name)->CellText(k);
        return cells;
    }
    // True once the scripted target has nothing more to send.
    std::function<bool()> ScriptPlayed()
    {
        return [this] { return fake->incoming.empty(); };
    }
};

TEST_F(ExchangeTest, refusesToStartWithoutPortOrPower)
{
    Button("sdOnOfMon")->click();
    EXPECT_EQ(Status(), "Откройте порт");
    EXPECT_FALSE(Button("sdOnOfMon")->isChecked());
    SetPort("fake");
    Button("sdOnOfRs")->click();
    Button("sdOnOfMon")->click();
    EXPECT_EQ(Status(), "5v выключено");
    EXPECT_FALSE(Button("sdOnOfMon")->isChecked());
}

// A click that finds no moment to reach the target within a second while
// frames come is dropped, and the status line says so until the next click.
TEST_F(ExchangeTest, aClickNotSentWithinASecondIsReportedUntilTheNextClick)
{
    using namespace std::chrono_literals;
    OpenAndPower("fake");
    fake->tooLateForTheGap = true;
    QString statusAfterMoreFrames;
    EXPECT_TRUE(Exchange({
        {{}, [&] { Button("sdHalt")->click(); }},
        Session::RepeatUntil([&] { fake->QueueAfter(5ms, {0x00, 0x11}); },
                             [&] { return Status() == "Запрос не отправлен"; }, 20ms),
        {{}, [&] {
             fake->QueueAfter(5ms, {0x00, 0x12});
             fake->QueueAfter(5ms, {0x00, 0x13});
         }},
        {ScriptPlayed(), [&] {
             statusAfterMoreFrames = Status();
             fake->tooLateForTheGap = false;
             Button("sdRun")->click();
             fake->QueueAfter(5ms, {0x00, 0x14});
         }},
        {ScriptPlayed(), {}},
    }));
    EXPECT_EQ(statusAfterMoreFrames, "Запрос не отправлен");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(fake->written, Bytes{0x00}); // the Run went; the Halt never did
}

// What the frames say of a click is said in the status line, and the Run and
// Halt buttons follow the frames: a Halt the target did not take (sent
// twice, answered, the frames still running), a Step whose frame did not
// come as it should (it cannot be told whether the target stepped).
struct FateCase {
    const char* name;
    const char* button;
    int header;                      // of the frames before and after the click
    std::function<void(ScriptedLink&)> afterRequest; // what the target sends next
    const char* status;
    const char* down;                // Run or Halt, as the frames show
};

void PrintTo(const FateCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClickFateTest : public ExchangeTest, public testing::WithParamInterface<FateCase> {};

TEST_P(ClickFateTest, saysWhatBecameOfTheClickAndTheButtonsFollowTheFrames)
{
    using namespace std::chrono_literals;
    const FateCase& c = GetParam();
    OpenAndPower("fake");
    EXPECT_TRUE(Exchange({
        {{}, [&] {
             for (int frame = 0; frame < 3; ++frame)
                 fake->QueueAfter(5ms, {c.header, 0x11}); // the target as it is
         }},
        {ScriptPlayed(), [&] {
             Button(c.button)->click();
             fake->QueueAfter(5ms, {c.header, 0x11});
         }},
        {[&] { return !fake->written.empty() && fake->incoming.empty(); }, [&] { c.afterRequest(*fake); }},
        Session::RepeatUntil([&] { fake->QueueAfter(5ms, {c.header, 0x11}); },
                             [&] { return Status() == c.status; }, 10ms),
    }));
    EXPECT_EQ(Status(), c.status);
    EXPECT_TRUE(Button(c.down)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    Fates, ClickFateTest,
    testing::Values(FateCase{"haltNotTaken", "sdHalt", 0x00, [](ScriptedLink&) {}, "Запрос не выполнен", "sdRun"},
                    FateCase{"stepNotConfirmed", "sdStep", 0x20,
                             [](ScriptedLink& link) {
                                 link.QueueAfter(std::chrono::microseconds(0), {0x20}); // its byte lost
                                 link.QueueSilence();
                             },
                             "Запрос не подтвержден", "sdHalt"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ExchangeTest, requestsAreRefusedWhileTheExchangeIsOff)
{
    for (const char* name : {"sdRun", "sdHalt", "sdStep", "sdRdRg1", "sdRdRg2", "sdRdEe", "sdWrRg", "sdWrEe"}) {
        Edit("edTextRs")->clear();
        Button(name)->click();
        EXPECT_EQ(Status(), "Обмен выключен") << name;
        EXPECT_FALSE(window.State().RequestPending) << name;
    }
}

TEST_F(ExchangeTest, f9WithTheExchangeOffLeavesRunDown)
{
    PressKey(Qt::Key_F9);
    EXPECT_EQ(Status(), "Обмен выключен");
    EXPECT_TRUE(Button("sdRun")->isChecked());
    PressKey(Qt::Key_F5);
    EXPECT_TRUE(Button("sdHalt")->isChecked());
    EXPECT_FALSE(Button("sdRun")->isChecked());
}

TEST_F(ExchangeTest, startShowsMclrUntilTheFirstWaitEndsAndPutsHaltAndRg1Down)
{
    OpenAndPower("fake");
    QStringList statusAtReads;
    bool haltDown = false;
    bool rg1Down = false;
    onRead = [&] {
        statusAtReads << Status();
        if (statusAtReads.size() == 3) {
            haltDown = Button("sdHalt")->isChecked();
            rg1Down = Button("sdRdRg1")->isChecked();
        }
    };
    EXPECT_TRUE(Exchange({{[&] { return statusAtReads.size() >= 3; }, {}}}));
    // The first pass waits for the line to be quiet, then for a header.
    ASSERT_GE(statusAtReads.size(), 3);
    EXPECT_EQ(statusAtReads[0], "Отключите MCLR");
    EXPECT_EQ(statusAtReads[1], "Отключите MCLR");
    EXPECT_EQ(statusAtReads[2], "");
    EXPECT_TRUE(haltDown); // until frames show the target running
    EXPECT_TRUE(rg1Down);
    EXPECT_FALSE(Button("sdOnOfMon")->isChecked());
}

TEST_F(ExchangeTest, framesFillTheGridsWithDashesBeyondTheWindow)
{
    OpenAndPower("fake");
    Edit("meNbRg")->setText("3");
    Edit("meNbEe")->setText("8");
    EXPECT_TRUE(Exchange({{{}, [&] {
                               Button("sdRdRg1")->click();
                               fake->Queue({0x00, 0x00}); // the read goes after this frame
                           }},
                          {ScriptPlayed(), [&] { fake->Queue({0x02, 0x12, 0x34, 0x56}); }},
                          {ScriptPlayed(), [&] {
                               Button("sdRdEe")->click();
                               fake->Queue({0x02, 0x12, 0x34, 0x56}); // and this one after this
                           }},
                          {ScriptPlayed(), [&] { fake->Queue({0x87, 1, 2, 3, 4, 5, 6, 7, 8}); }},
                          {ScriptPlayed(), {}}}));
    EXPECT_EQ(Row("sgDataRg1"), (QStringList{"12", "34", "56", "--", "--", "--", "--", "--"}));
    EXPECT_EQ(Row("sgDataEeRd"), (QStringList{"01", "02", "03", "04", "05", "06", "07", "08"}));
    EXPECT_EQ(Row("sgDataRg2"), QStringList(8, QString()));
}

TEST_F(ExchangeTest, whatWaitedBeforeTheStartIsDroppedAndNeverShownOrTested)
{
    OpenAndPower("fake");
    Control<QCheckBox>("cbHp3")->click();
    Edit("meAdrHp")->setText("000"); // the base of break matching before any read request
    fake->QueueStale({0x07, 3, 0, 0, 0, 0, 0, 0, 0}); // check-point 3, sent before the start
    EXPECT_TRUE(Exchange({{{}, [&] { fake->Queue({0x00, 0x05}); }}, {ScriptPlayed(), {}}}));
    EXPECT_EQ(fake->discarded, 9);
    EXPECT_EQ(Grid("sgDataRg1")->CellText(0), "05");
    EXPECT_TRUE(fake->written.empty());
    EXPECT_FALSE(window.findChild<QWidget*>("lbHp3")->property("lit").toBool());
}

TEST_F(ExchangeTest, rg2WithCount4At028GoesOutAfterTheNextFrameAndMovesRamFrames)
{
    OpenAndPower("fake");
    Edit("meNbRg2")->setText("4");
    EXPECT_TRUE(Exchange({
        {{}, [&] { Button("sdRdRg2")->click(); }},
        {{}, [&] { fake->Queue({0x00, 0x00}); }},
        {ScriptPlayed(), [&] {
             fake->Queue({0x03, 0xA1, 0xA2, 0xA3, 0xA4});
             fake->Queue({0x03, 0xA1, 0xA2, 0xA3, 0xA4}); // the next frame agrees: the read took
         }},
        {ScriptPlayed(), {}},
    }));
    EXPECT_EQ(fake->written, (Bytes{0x83, 0x28}));
    EXPECT_EQ(Row("sgDataRg2"), (QStringList{"A1", "A2", "A3", "A4", "--", "--", "--", "--"}));
    EXPECT_TRUE(window.State().RamWindow2);
    EXPECT_EQ(window.State().ReadAddress, 0x028);
}

// The start shows "Отключите MCLR" and handles the events waiting before
// its loop begins: a click among them goes out like any other.
TEST_F(ExchangeTest, aClickWhileTheExchangeStartsGoesOut)
{
    using namespace std::chrono_literals;
    OpenAndPower("fake");
    Edit("meNbRg2")->setText("4");
    QTimer::singleShot(0, &window, [this] { QTest::mouseClick(Button("sdRdRg2"), Qt::LeftButton); });
    EXPECT_TRUE(Exchange({
        Session::RepeatUntil([&] { fake->QueueAfter(5ms, {0x00, 0x00}); },
                             [&] { return fake->written.size() == 2 && fake->incoming.empty(); }, 20ms),
        {{}, [&] {
             fake->Queue({0x03, 0xA1, 0xA2, 0xA3, 0xA4});
             fake->Queue({0x03, 0xA1, 0xA2, 0xA3, 0xA4}); // the next frame agrees: the read took
         }},
        {ScriptPlayed(), {}},
    }));
    EXPECT_EQ(fake->written, (Bytes{0x83, 0x28}));
    EXPECT_EQ(Row("sgDataRg2"), (QStringList{"A1", "A2", "A3", "A4", "--", "--", "--", "--"}));
}

TEST_F(ExchangeTest, eeButtonIsDownAtTheStartAfterAnEepromRead)
{
    OpenAndPower("fake");
    EXPECT_TRUE(Exchange({
        {{}, [&] { Button("sdRdEe")->click(); }},
        {{}, [&] { fake->Queue({0x00, 0x11}); }},
        {ScriptPlayed(), {}},
    }));
    EXPECT_EQ(fake->written, (Bytes{0xA0, 0x00}));
    Button("sdRdRg1")->setChecked(true);
    bool eeDownAtStart = false;
    EXPECT_TRUE(Exchange({{{}, [&] { eeDownAtStart = Button("sdRdEe")->isChecked(); }}}));
    EXPECT_TRUE(eeDownAtStart);
}

TEST_F(ExchangeTest, writesReadTheirFieldsWhenClicked)
{
    OpenAndPower("fake");
    Edit("meAdrRgWr")->setText("1FF");
    Edit("meDataRgWr")->setText("55");
    EXPECT_TRUE(Exchange({
        {{}, [&] { Button("sdWrRg")->click(); }},
        {{}, [&] { fake->Queue({0x00, 0x11}); }},
        {ScriptPlayed(), [&] {
             Edit("meAdrEeWr")->setText("010");
             Button("sdWrEe")->click();
             fake->Queue({0x00, 0x11}); // right after a request: nothing goes after it
             fake->Queue({0x00, 0x11});
         }},
        {ScriptPlayed(), {}},
    }));
    EXPECT_EQ(fake->written, (Bytes{0xC8, 0xFF, 0x55, 0xE0, 0x10, 0x00}));
}

TEST_F(ExchangeTest, releaseEndsTheLoopAndNothingMoreIsSent)
{
    OpenAndPower("fake");
    std::size_t sentAtRelease = 0;
    EXPECT_TRUE(Exchange({
        {{}, [&] { fake->Queue({0x00, 0x11}); }},
        {ScriptPlayed(), [&] {
             Button("sdRun")->click();
             PressKey(Qt::Key_F4); // released in the same event processing
             fake->Queue({0x00, 0x11});
             sentAtRelease = fake->written.size();
         }},
    }));
    EXPECT_FALSE(window.ExchangeRunning());
    EXPECT_EQ(fake->written.size(), sentAtRelease);
    EXPECT_EQ(fake->incoming.size(), 2u); // the next frame was never read
}

// The exchange runs once F4 has reached the focused control, not while Qt is
// still delivering it there: a control can go away while the exchange runs
// (as the programmer's cell editor does when a dialog takes the focus).
TEST_F(ExchangeTest, f4sExchangeOutlivesTheControlThatHadTheKey)
{
    OpenAndPower("fake");
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
    QPointer<QLineEdit> passing = new QLineEdit(&window);
    passing->show();
    passing->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), passing);
    bool keyDelivered = false;
    bool deliveredWhenTheExchangeRan = false;
    Session session({{[&] { return window.ExchangeRunning(); }, [&] {
                          deliveredWhenTheExchangeRan = keyDelivered;
                          passing->deleteLater();
                      }},
                     {[&] { return passing.isNull(); }, [&] { PressKey(Qt::Key_F4); }}},
                    [&] {
                        if (Button("sdOnOfMon")->isChecked())
                            Button("sdOnOfMon")->click();
                    });
    QTest::keyClick(passing, Qt::Key_F4);
    keyDelivered = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.Finished() && !window.ExchangeRunning(); }, 20000));
    EXPECT_TRUE(deliveredWhenTheExchangeRan);
    EXPECT_TRUE(passing.isNull());
    EXPECT_FALSE(Button("sdOnOfMon")->isChecked());
    EXPECT_TRUE(window.isVisible());
}

// A key pressed between two passes acts between those two passes: its
// request goes out after the very next frame.
TEST_F(ExchangeTest, aKeyActsInTheEventProcessingThatDeliveredIt)
{
    OpenAndPower("fake");
    EXPECT_TRUE(Exchange({
        {{}, [&] {
             QTest::keyClick(KeyReceiver(), Qt::Key_F9); // nothing more runs in this step
             fake->Queue({0x00, 0x11});
         }},
        {ScriptPlayed(), {}},
    }));
    EXPECT_EQ(fake->written, (Bytes{0x00}));
    EXPECT_TRUE(Button("sdRun")->isChecked());
}

TEST_F(ExchangeTest, pressingAgainInTheSameEventProcessingRunsAnInnerLoop)
{
    OpenAndPower("fake");
    bool nested = false;
    EXPECT_TRUE(Exchange({
        {{}, [&] {
             Button("sdOnOfMon")->click(); // released ...
             Session inner({{{}, [&] { nested = window.ExchangeRunning(); }}},
                           [&] { Button("sdOnOfMon")->click(); });
             Button("sdOnOfMon")->click(); // ... and pressed again: runs here until released
         }},
    }));
    EXPECT_TRUE(nested);
    EXPECT_FALSE(window.ExchangeRunning());
}

TEST_F(ExchangeTest, lampsLightOnTrafficAndGoDarkAfterTheirTime)
{
    OpenAndPower("fake");
    auto* rx = Control<QWidget>("ShapeRx");
    auto* tx = Control<QWidget>("ShapeTx");
    bool rxLit = false;
    bool txLit = false;
    EXPECT_TRUE(Exchange({
        {{}, [&] {
             Button("sdRun")->click();
             fake->Queue({0x00, 0x11});
         }},
        {ScriptPlayed(), [&] {
             rxLit = rx->property("lit").toBool();
             txLit = tx->property("lit").toBool();
         }},
        {[&] { return !rx->property("lit").toBool() && !tx->property("lit").toBool(); }, {}},
    }));
    EXPECT_TRUE(rxLit);
    EXPECT_TRUE(txLit);
}

TEST_F(ExchangeTest, aPortThatFailedToOpenStillRunsAndStops)
{
    SetPort("/dev/no-such-serial-port");
    Button("sdOnOfRs")->click();
    Button("sdOnOf5v")->click();
    int passes = 0;
    EXPECT_TRUE(Exchange({{[&] { return ++passes > 3; }, {}}}));
    EXPECT_FALSE(window.ExchangeRunning());
}

TEST_F(ExchangeTest, virtualTargetStreamsDemoProgramAndObeysRequests)
{
    SetBaud("115200");
    OpenAndPower("vt");
    Edit("meAdrRgWr")->setText("1F0");
    Edit("meDataRgWr")->setText("AB");
    Edit("meAdrRgRd2")->setText("1F0");
    Edit("meNbRg2")->setText("2");
    EXPECT_TRUE(Exchange({
        {[&] { return Grid("sgDataRg1")->CellText(7) != ""; }, [&] { Button("sdWrRg")->click(); }},
        {[&] { return !window.State().RequestPending; }, [&] { Button("sdRdRg2")->click(); }},
        {[&] { return Grid("sgDataRg2")->CellText(0) == "AB"; }, [&] { PressKey(Qt::Key_F5); }},
        {[&] { return !target->Running(); }, {}},
    }));
    EXPECT_EQ(Row("sgDataRg2").mid(1), (QStringList{"00", "--", "--", "--", "--", "--", "--"}));
    EXPECT_EQ(target->Ram(0x1F0), 0xAB);
}
} // namespace
