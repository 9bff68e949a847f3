// A user debugging the demo on a simulated pic16f628a through tulvar's
// window, as the README walks through it: the port is the simulated chip's
// pseudo-terminal.

#include "simulatedchip.h"

#include "monitor/support/windowfixture.h"
#include "monitor/window/datagrid.h"
#include "monitor/window/lamps.h"
#include "support/chooselist.h"

namespace {

const SimulatedChipSetup kChip{"pic16f628a_9600", "p16f628a", "demo-pic16f628a-9600-slow.hex", "portb2", "portb1",
                              4000000, 9600};

class SimulatedWindowTest : public MonitorWindowTest {
protected:
    void SetUp() override { ASSERT_TRUE(chip.WaitReady()) << chip.error().toStdString(); }
    DataGrid* Grid() { return window.findChild<DataGrid*>("sgDataRg1"); }
    QStringList Row()
    {
        QStringList cells;
        for (int k = 0; k < DataGrid::kColumns; ++k)
            cells << Grid()->CellText(k);
        return cells;
    }
    // The row shows 8 bytes that the chip sent as a RAM frame. On a busy
    // machine the simulation can stand still in the middle of a frame for
    // longer than the line's pace allows, and the host may then show a
    // frame read from the wrong place for a moment; what the test reads off
    // the row is what the chip sent.
    bool RowSent()
    {
        QByteArray frame;
        for (const QString& cell : Row()) {
            bool hex = false;
            frame.append(static_cast<char>(cell.toInt(&hex, 16)));
            if (!hex)
                return false;
        }
        const QByteArray sent = chip.BytesSent();
        for (qsizetype at = sent.indexOf(frame); at > 0; at = sent.indexOf(frame, at + 1)) {
            const auto header = static_cast<std::uint8_t>(sent[at - 1]);
            if ((header & 0x87) == 0x07)
                return true;
        }
        return false;
    }

    SimulatedChip chip{kChip};
};

// The README's "the same without hardware" walk-through, as written: type
// the simulated chip's port into the port box, choose its baud rate, and go
// on with F2, F3, F4, the count field and Rg1, F5, F8, F9 and a check-point.
TEST_F(SimulatedWindowTest, theReadmeWalkThroughWorksAsWritten)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* port = Control<QComboBox>("cbNcomm");
    QTest::mouseClick(port->lineEdit(), Qt::LeftButton);
    port->lineEdit()->selectAll();
    QTest::keyClicks(port->lineEdit(), chip.Device());
    ASSERT_EQ(port->currentText(), chip.Device());
    ChooseFromList(Control<QComboBox>("cbV232"), 0);
    ASSERT_EQ(Control<QComboBox>("cbV232")->currentText(), "9600");
    PressKey(Qt::Key_F2);
    ASSERT_EQ(Status(), "Порт открыт");
    PressKey(Qt::Key_F3);
    ASSERT_EQ(Status(), "5v включено");

    auto* lamp = window.findChild<Lamp*>("lbHp3");
    ASSERT_NE(lamp, nullptr);
    QStringList firstRow;
    QString haltedCount, haltedCheckPoint, placeBefore, placeStepped, checkPointStepped, actedOn, breakHalted;
    auto settled = [&] {
        return !window.State().RequestPending && !window.State().AwaitedRunState && !window.State().AwaitedWindow;
    };
    std::vector<Session::Step> steps{
        {[&] { return window.ExchangeRunning(); }, {}},
        // The first row shows RAM 0x020..0x027, changing while the demo runs.
        {[&] { return RowSent(); }, [&] { firstRow = Row(); }},
        {[&] { return Row() != firstRow && RowSent(); }, [&] {
             QLineEdit* count = Edit("meNbRg");
             QTest::mouseClick(count, Qt::LeftButton, {}, QPoint(3, count->height() / 2));
             QTest::keyClicks(count, "8");
             QTest::mouseClick(Button("sdRdRg1"), Qt::LeftButton);
         }},
        {[&] { return settled() && window.State().ReadAddress == 0x020; }, [&] { PressKey(Qt::Key_F5); }},
        // Halted: the frames carry the halted flag and stop changing.
        {[&] { return settled() && Button("sdHalt")->isChecked() && RowSent(); }, [&] {
             haltedCount = Grid()->CellText(2);
             haltedCheckPoint = Grid()->CellText(0);
             placeBefore = Grid()->CellText(4);
         }},
        // F8 steps one instruction: 0x024 counts along fifteen of them.
        Session::RepeatUntil([&] { PressKey(Qt::Key_F8); }, [&] { return Grid()->CellText(4) != placeBefore && RowSent(); }),
        {{}, [&] {
             placeStepped = Grid()->CellText(4);
             checkPointStepped = Grid()->CellText(0);
             PressKey(Qt::Key_F9);
         }},
        {[&] { return settled() && Grid()->CellText(2) != haltedCount && RowSent(); },
         [&] { QTest::mouseClick(Control<QCheckBox>("cbHp3"), Qt::LeftButton); }},
        // The frame the Halt went out after: on a busy machine the host may
        // miss the gap after the frame that showed check-point 3, and the
        // Halt waits for a later one.
        {[&] { return lamp->IsLit() && !window.State().RequestPending && RowSent(); },
         [&] { actedOn = Grid()->CellText(0); }},
        {[&] { return lamp->IsLit() && Button("sdHalt")->isChecked() && settled() && RowSent(); },
         [&] { breakHalted = Grid()->CellText(0); }},
    };
    Session session(std::move(steps), [this] {
        if (Button("sdOnOfMon")->isChecked())
            PressKey(Qt::Key_F4);
    }, std::chrono::seconds(60));
    PressKey(Qt::Key_F4);
    EXPECT_TRUE(session.Finished()) << "stopped at step " << session.StepReached();
    // The place counter moves by one with each step (or starts again at 0)
    // while the rest of the demo stands still at the check-point.
    EXPECT_EQ(checkPointStepped, haltedCheckPoint);
    const int place = placeStepped.toInt(nullptr, 16);
    EXPECT_TRUE(place == placeBefore.toInt(nullptr, 16) + 1 || place == 0)
        << placeBefore.toStdString() << " to " << placeStepped.toStdString();
    // The demo may have reached the next check-point before the Halt
    // arrived.
    const int point = actedOn.toInt(nullptr, 16);
    EXPECT_TRUE(breakHalted.toInt(nullptr, 16) == point || breakHalted.toInt(nullptr, 16) == (point + 1) % 8)
        << actedOn.toStdString() << " then " << breakHalted.toStdString();
}

} // namespace
