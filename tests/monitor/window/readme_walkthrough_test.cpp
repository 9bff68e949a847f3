// The README's walk through tulvar on port sim, step by step as it is
// written there, with the keys and clicks it names: if the guide and the
// program part, this fails.

#include "monitor/support/windowfixture.h"
#include "monitor/window/datagrid.h"
#include "monitor/window/lamps.h"
#include "support/chooselist.h"

namespace {

class ReadmeWalkThrough : public MonitorWindowTest {
protected:
    ReadmeWalkThrough()
    {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    DataGrid* Grid() { return Control<DataGrid>("sgDataRg1"); }
    QStringList Row()
    {
        QStringList cells;
        for (int k = 0; k < DataGrid::kColumns; ++k)
            cells << Grid()->CellText(k);
        return cells;
    }
    bool RowFull()
    {
        const QStringList row = Row();
        return std::none_of(row.begin(), row.end(), [](const QString& cell) { return cell.isEmpty() || cell == "--"; });
    }
    // Starts the exchange with F4 and runs the steps inside it; F4 again
    // ends it.
    bool ExchangeByKeys(std::vector<Session::Step> steps)
    {
        steps.insert(steps.begin(), Session::Step{[this] { return window.ExchangeRunning(); }, {}});
        Session session(std::move(steps), [this] {
            if (Button("sdOnOfMon")->isChecked())
                PressKey(Qt::Key_F4);
        });
        PressKey(Qt::Key_F4);
        return session.Finished();
    }
};

TEST_F(ReadmeWalkThrough, tulvarOnPortSimWorksAsWritten)
{
    // 1. Choose sim, F2 opens the port, F3 switches on 5 V, F4 starts the
    // exchange: the first row fills with RAM 0x020..0x027.
    ChooseFromList(Control<QComboBox>("cbNcomm"), 19);
    ASSERT_EQ(Control<QComboBox>("cbNcomm")->currentText(), "sim");
    PressKey(Qt::Key_F2);
    EXPECT_EQ(Status(), "Порт открыт");
    PressKey(Qt::Key_F3);
    EXPECT_EQ(Status(), "5v включено");

    auto* lamp = Control<Lamp>("lbHp3");
    QString halted, stepped;
    int lastCheckPoint = -1;
    bool cameRound = false, haltedBeforeF5 = false;
    bool fullAtStart = false, fullAfterRg1 = false, haltedAfterF5 = false;
    const bool finished = ExchangeByKeys({
        {[&] { return RowFull(); }, [&] { fullAtStart = true; }},
        // 2. Type 8 into the count field beside Rg1 (its address field
        // holds 020) and click Rg1.
        {{}, [&] {
             QLineEdit* count = Edit("meNbRg"); // clicked in its middle, as a person does
             QTest::mouseClick(count, Qt::LeftButton, {}, count->rect().center());
             QTest::keyClicks(count, "8");
             QTest::mouseClick(Button("sdRdRg1"), Qt::LeftButton);
         }},
        {[&] { return !window.State().RequestPending && !window.State().AwaitedWindow; }, [&] {
             fullAfterRg1 = RowFull() && window.State().ReadAddress == 0x020;
             // 3. Tick check-point 3 in the "Hpnt" row (address 020).
             QTest::mouseClick(Control<QCheckBox>("cbHp3"), Qt::LeftButton);
         }},
        {[&] { return lamp->IsLit() && Button("sdHalt")->isChecked() && !window.State().AwaitedRunState; },
         [&] {
             halted = Grid()->CellText(0);
             // 4. F8 single-steps the halted target.
             PressKey(Qt::Key_F8);
         }},
        {[&] { return Grid()->CellText(0) != halted; }, [&] {
             stepped = Grid()->CellText(0);
             // 5. Untick check-point 3, and F9 runs the target again.
             QTest::mouseClick(Control<QCheckBox>("cbHp3"), Qt::LeftButton);
             PressKey(Qt::Key_F9);
         }},
        // It runs on past check-point 3: the counter comes round (7 to 0)
        // and goes beyond 3 without a halt.
        {[&] {
             const ExchangeState& state = window.State();
             if (Button("sdHalt")->isChecked() && !state.RequestPending && !state.AwaitedRunState)
                 return haltedBeforeF5 = true;
             if (state.RequestPending || state.AwaitedRunState)
                 return false;
             const int checkPoint = Grid()->CellText(0).toInt(nullptr, 16);
             cameRound = cameRound || checkPoint < lastCheckPoint;
             lastCheckPoint = checkPoint;
             return cameRound && checkPoint > 3;
         },
         [&] { PressKey(Qt::Key_F5); }}, // F5 halts it.
        {[&] { return Button("sdHalt")->isChecked() && !window.State().AwaitedRunState; },
         [&] { haltedAfterF5 = true; }},
    });
    EXPECT_TRUE(finished);
    EXPECT_TRUE(fullAtStart);
    EXPECT_TRUE(fullAfterRg1) << Row().join(' ').toStdString();
    EXPECT_EQ(Edit("meNbRg")->text(), "8");
    EXPECT_EQ(halted, "03");
    EXPECT_EQ(stepped, "04");
    EXPECT_FALSE(haltedBeforeF5) << "it halted by itself after check-point " << lastCheckPoint;
    EXPECT_TRUE(haltedAfterF5);
    EXPECT_FALSE(Button("sdOnOfMon")->isChecked());
}

} // namespace
