// The monitor over a real serial device: the virtual target is served on
// the master side of a pseudo-terminal and the window opens the slave.

#include "monitor/link/virtualtargetptyserver.h"
#include "monitor/support/windowfixture.h"
#include "monitor/window/datagrid.h"

namespace {
VirtualTargetOptions PtyOptions()
{
    VirtualTargetOptions options;
    // The host is another thread here, often on a busy machine: a wider
    // listening gap keeps a late command from meeting the next frame.
    options.frameGap = std::chrono::milliseconds(8);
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
    EXPECT_TRUE(Exchange({
        {[&] { return Grid("sgDataRg1")->CellText(7) != ""; }, [&] { Button("sdWrRg")->click(); }},
        {[&] { return !window.State().RequestPending; }, [&] { Button("sdRdRg2")->click(); }},
        {[&] { return Grid("sgDataRg2")->CellText(0) == "5A"; }, {}},
    }));
    EXPECT_EQ(Grid("sgDataRg2")->CellText(3), "--");
    EXPECT_EQ(server.WithTarget([](VirtualTarget& t) { return t.Ram(0x030); }), 0x5A);
    EXPECT_EQ(server.WithTarget([](VirtualTarget& t) { return t.BaudRate(); }), GetParam());
    PressKey(Qt::Key_F2);
    EXPECT_EQ(Status(), "Порт закрыт");
}

INSTANTIATE_TEST_SUITE_P(BaudRates, PtyExchangeTest, testing::Values(9600, 115200));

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
