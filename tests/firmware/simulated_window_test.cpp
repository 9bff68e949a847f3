// A user debugging the demo on a simulated pic16f628a through tulvar's
// window: the port is the simulated chip's pseudo-terminal.

#include "simulatedchip.h"

#include "monitor/support/windowfixture.h"
#include "monitor/window/datagrid.h"
#include "monitor/window/lamps.h"

namespace {

const SimulatedChipSpec kChip{"pic16f628a_9600", "p16f628a", "demo-pic16f628a-9600-slow.hex", "portb2", "portb1",
                              4000000, 9600};

class SimulatedWindowTest : public MonitorWindowTest {
protected:
    void SetUp() override { ASSERT_TRUE(chip.WaitReady()) << chip.error().toStdString(); }
    DataGrid* Grid() { return window.findChild<DataGrid*>("sgDataRg1"); }

    SimulatedChip chip{kChip};
};

TEST_F(SimulatedWindowTest, checkPointBreakHaltsTheDemoThenStepAndRunWork)
{
    SetBaud("9600");
    OpenAndPower(chip.Device());
    ASSERT_EQ(Status(), "5v включено");
    Edit("meNbRg")->setText("8");
    auto* lamp = window.findChild<Lamp*>("lbHp3");
    ASSERT_NE(lamp, nullptr);
    QString actedOn, halted, placeBefore, stepped, countAtHalt;
    auto readFrom020 = [&] { return window.State().ReadAddress == 0x020 && !window.State().RequestPending; };
    EXPECT_TRUE(Exchange({
        {[&] { return Grid()->CellText(7) != ""; }, {}},
        Session::RepeatUntil([&] { Button("sdRdRg1")->click(); }, readFrom020),
        {{}, [&] { Control<QCheckBox>("cbHp3")->click(); }},
        // The frame the Halt went out after: on a busy machine the host may
        // miss the gap after the frame that showed check-point 3, and the
        // Halt waits for a later one.
        {[&] { return lamp->IsLit() && !window.State().RequestPending; }, [&] { actedOn = Grid()->CellText(0); }},
        {[&] { return lamp->IsLit() && Button("sdHalt")->isChecked(); }, [&] {
             halted = Grid()->CellText(0);
             countAtHalt = Grid()->CellText(2);
             placeBefore = Grid()->CellText(4);
         }},
        // The place counter moves by one with each step while the rest of
        // the demo stands still at the check-point.
        Session::RepeatUntil([&] { PressKey(Qt::Key_F8); }, [&] { return Grid()->CellText(4) != placeBefore; }),
        {{}, [&] {
             stepped = Grid()->CellText(0);
             Control<QCheckBox>("cbHp3")->click();
         }},
        Session::RepeatUntil([&] { PressKey(Qt::Key_F9); }, [&] { return Grid()->CellText(2) != countAtHalt; }),
    }, std::chrono::seconds(30)));
    // The demo may have reached the next check-point before the Halt
    // arrived.
    const int point = actedOn.toInt(nullptr, 16);
    EXPECT_TRUE(halted.toInt(nullptr, 16) == point || halted.toInt(nullptr, 16) == (point + 1) % 8)
        << actedOn.toStdString() << " then " << halted.toStdString();
    EXPECT_EQ(stepped, halted);
    EXPECT_FALSE(lamp->IsLit()); // its own box was unticked
    EXPECT_TRUE(Button("sdRun")->isChecked());
}

} // namespace
