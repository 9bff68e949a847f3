// The monitor over a real serial device: the virtual target is served on
// the master side of a pseudo-terminal and the window opens the slave.

#include "monitor/support/virtualtargetptyserver.h"
#include "monitor/support/windowfixture.h"
#include "monitor/window/datagrid.h"
#include "monitor/window/lamps.h"

namespace {
VirtualTargetOptions PtyOptions()
{
    VirtualTargetOptions options;
    // The host is another thread here, often on a busy machine: a wider
    // listening gap keeps a late command from meeting the next frame.
    options.frameGap = std::chrono::milliseconds(25);
    return options;
}

class PtyExchangeTest : public MonitorWindowTest, public testing::WithParamInterface<int> {
protected:
    DataGrid* Grid(const char* name) { return Control<DataGrid>(name); }

    VirtualTargetPtyServer server{PtyOptions()};
};

TEST_P(PtyExchangeTest, framesFillTheGridAndRequestsTakeEffect)
{
    ASSERT_FALSE(server.DevicePath().isEmpty());
    SetBaud(QString::number(GetParam()));
    SetPort(server.DevicePath());
    PressKey(Qt::Key_F2);
    ASSERT_EQ(Status(), "Порт открыт");
    PressKey(Qt::Key_F3);
    Edit("meAdrRgWr")->setText("030");
    Edit("meDataRgWr")->setText("5A");
    Edit("meAdrRgRd2")->setText("030");
    Edit("meNbRg2")->setText("3");
    auto written = [&] { return server.WithTarget([](VirtualTarget& t) { return t.Ram(0x030); }) == 0x5A; };
    EXPECT_TRUE(Exchange({
        {[&] { return Grid("sgDataRg1")->CellText(7) != ""; }, {}},
        Session::RepeatUntil([&] { Button("sdWrRg")->click(); }, written),
        Session::RepeatUntil([&] { Button("sdRdRg2")->click(); },
                             [&] { return Grid("sgDataRg2")->CellText(0) == "5A"; }),
    }));
    EXPECT_EQ(Grid("sgDataRg2")->CellText(3), "--");
    EXPECT_EQ(server.WithTarget([](VirtualTarget& t) { return t.Ram(0x030); }), 0x5A);
    EXPECT_EQ(server.WithTarget([](VirtualTarget& t) { return t.BaudRate(); }), GetParam());
    PressKey(Qt::Key_F2);
    EXPECT_EQ(Status(), "Порт закрыт");
}

INSTANTIATE_TEST_SUITE_P(BaudRates, PtyExchangeTest, testing::Values(9600, 115200));

// A break condition against the demo program: it halts the target (halted
// frames follow and the lamp stays lit), Step advances it one step, and
// after the break is disarmed Run resumes it. The Halt goes out in the gap
// after a frame: after the frame of the hit, or after a later one when the
// host came too late for that gap, so the program may have moved on a few
// steps when it halts.
struct BreakCase {
    const char* name;
    std::function<void(MonitorWindowTest&)> arm;
    std::function<void(MonitorWindowTest&)> disarm;
    const char* lamp;
    int column;       // of the watched byte in the window 0x020..0x027
    int (*step)(int); // the watched byte after one step of the program
};

void PrintTo(const BreakCase& c, std::ostream* out)
{
    *out << c.name;
}

class PtyBreakTest : public MonitorWindowTest, public testing::WithParamInterface<BreakCase> {
protected:
    bool Running()
    {
        return server.WithTarget([](VirtualTarget& t) { return t.Running(); });
    }
    int FramesSent()
    {
        return server.WithTarget([](VirtualTarget& t) { return t.FramesSent(); });
    }

    VirtualTargetPtyServer server{PtyOptions()};
};

TEST_P(PtyBreakTest, haltsTheDemoProgramThenStepAndRunWork)
{
    const BreakCase& c = GetParam();
    SetBaud("115200");
    SetPort(server.DevicePath());
    PressKey(Qt::Key_F2);
    PressKey(Qt::Key_F3);
    Edit("meNbRg")->setText("8");
    auto* grid = window.findChild<DataGrid*>("sgDataRg1");
    auto* lamp = window.findChild<Lamp*>(c.lamp);
    ASSERT_NE(lamp, nullptr);
    QString halted, afterHalt, afterStep;
    bool lampStayedLit = false;
    bool haltShown = false;
    bool steppedStillHalted = false;
    int framesAtHalt = 0;
    // The target streams 0x020 with 8 bytes from power-up; the read request
    // makes 0x020 the base of break matching.
    auto readFrom020 = [&] { return window.State().ReadAddress == 0x020 && !window.State().RequestPending; };
    EXPECT_TRUE(Exchange({
        {[&] { return grid->CellText(7) != ""; }, {}},
        Session::RepeatUntil([&] { Button("sdRdRg1")->click(); }, readFrom020),
        {{}, [&] { c.arm(*this); }},
        {[&] { return lamp->IsLit() && !Running(); }, [&] {
             halted = grid->CellText(c.column);
             framesAtHalt = FramesSent();
         }},
        {[&] { return FramesSent() > framesAtHalt + 3; }, [&] {
             afterHalt = grid->CellText(c.column);
             lampStayedLit = lamp->IsLit();
             haltShown = Button("sdHalt")->isChecked();
         }},
        Session::RepeatUntil([&] { PressKey(Qt::Key_F8); }, [&] { return grid->CellText(c.column) != afterHalt; }),
        {{}, [&] {
             afterStep = grid->CellText(c.column);
             steppedStillHalted = !Running();
             c.disarm(*this);
         }},
        Session::RepeatUntil([&] { PressKey(Qt::Key_F9); }, [&] { return Running(); }),
    }));
    EXPECT_EQ(afterHalt, halted);
    EXPECT_TRUE(lampStayedLit);
    EXPECT_TRUE(haltShown);
    bool isHex = false;
    EXPECT_EQ(afterStep.toInt(&isHex, 16), c.step(halted.toInt(nullptr, 16))) << halted.toStdString();
    EXPECT_TRUE(isHex);
    EXPECT_TRUE(steppedStillHalted);
    EXPECT_TRUE(Button("sdRun")->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    DemoProgram, PtyBreakTest,
    testing::Values(
        BreakCase{"checkPointAt020",
                  [](MonitorWindowTest& fixture) { fixture.Control<QCheckBox>("cbHp5")->click(); },
                  [](MonitorWindowTest& fixture) { fixture.Control<QCheckBox>("cbHp5")->click(); }, "lbHp5", 0,
                  [](int v) { return (v + 1) % 8; }},
        BreakCase{"bitAt021",
                  [](MonitorWindowTest& fixture) { fixture.Control<QCheckBox>("cbHb4")->click(); },
                  [](MonitorWindowTest& fixture) { fixture.Control<QCheckBox>("cbHb4")->click(); }, "lbHb4", 1,
                  [](int v) { return v == 0x80 ? 0x01 : v << 1; }},
        BreakCase{"valueAt022",
                  [](MonitorWindowTest& fixture) {
                      fixture.Edit("meDataHv")->setText("40");
                      fixture.Button("sdHvEq")->click();
                  },
                  [](MonitorWindowTest& fixture) { fixture.Button("sdHvEq")->click(); }, "lbHvEq", 2,
                  [](int v) { return (v + 1) % 256; }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MonitorWindowTest, aPortThatVanishesLeavesTheLoopRunningWithoutFramesUntilStopped)
{
    VirtualTargetPtyServer server(PtyOptions());
    SetBaud("115200");
    OpenAndPower(server.DevicePath());
    auto* grid = window.findChild<DataGrid*>("sgDataRg1");
    int passesAfter = 0;
    EXPECT_TRUE(Exchange({
        {[&] { return grid->CellText(0) != ""; }, [&] { server.Vanish(); }},
        {[&] { return ++passesAfter > 20; }, {}},
    }));
    EXPECT_FALSE(window.ExchangeRunning());
    Button("sdOnOfRs")->click();
    EXPECT_EQ(Status(), "Порт закрыт");
}
} // namespace
