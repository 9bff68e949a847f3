#include "monitor/support/windowfixture.h"
#include "monitor/window/datagrid.h"
#include "monitor/window/lamps.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// Break conditions in the window, fed by scripted frames: the window is
// first set to stream RAM from 0x020 with 8 bytes (so break matching has
// that base), then the frames under test follow, the last of them once
// more (the routine sends a frame again and again): a Halt made on a frame
// goes after the next frame that agrees with it.
class BreakTest : public MonitorWindowTest {
protected:
    BreakTest() { OpenAndPower("fake"); }

    bool Lit(const char* lamp) { return Control<Lamp>(lamp)->IsLit(); }
    QStringList LitLamps()
    {
        QStringList lit;
        for (Lamp* lamp : window.findChildren<Lamp*>())
            if (lamp->IsLit() && lamp->objectName().startsWith("lb"))
                lit << lamp->objectName();
        lit.sort();
        return lit;
    }

    // Plays the frames after a read of `count` bytes from `base`; yields
    // what was sent after the read request.
    Bytes Play(const std::vector<std::vector<int>>& frames, const QString& base = "020", int count = 8,
               std::function<void()> beforeFrames = {})
    {
        Edit("meAdrRgRd1")->setText(base);
        Edit("meNbRg")->setText(QString::number(count));
        std::vector<Session::Step> steps{
            {{}, [&] {
                 Button("sdRdRg1")->click();
                 fake->Queue({0x00, 0x00}); // a frame carries the read request
             }},
            {[&] { return fake->incoming.empty(); }, [&] {
                 fake->written.clear();
                 if (beforeFrames)
                     beforeFrames();
             }},
        };
        for (const auto& frame : frames) {
            steps.push_back({[&] { return fake->incoming.empty(); }, [this, frame] { fake->Queue(frame); }});
        }
        if (!frames.empty()) {
            steps.push_back(
                {[&] { return fake->incoming.empty(); }, [this, last = frames.back()] { fake->Queue(last); }});
        }
        steps.push_back({[&] { return fake->incoming.empty(); }, {}});
        EXPECT_TRUE(Exchange(std::move(steps)));
        return fake->written;
    }
};

TEST_F(BreakTest, checkPointHaltsOnItsNumberOnly)
{
    Button("sdRun")->click();
    Control<QCheckBox>("cbHp3")->click();
    EXPECT_EQ(Play({{0x00, 0x0B}}, "020", 1), Bytes{});
    EXPECT_TRUE(LitLamps().isEmpty());
    EXPECT_TRUE(Button("sdRun")->isChecked());
    bool runShownAfterTheHit = false;
    const Bytes sent = Play({{0x00, 0x03}, {0x00, 0x03}, {0x20, 0x03}}, "020", 1, [&] {
        fake->onWrite = [&] { runShownAfterTheHit = Button("sdRun")->isChecked(); };
    });
    EXPECT_EQ(sent, Bytes{0x20});
    EXPECT_EQ(LitLamps(), QStringList{"lbHp3"});
    EXPECT_TRUE(runShownAfterTheHit); // the Halt went, but no frame showed it yet
    EXPECT_TRUE(Button("sdHalt")->isChecked()); // the halted frame after it did
}

TEST_F(BreakTest, noCheckPointTickedMeansNoTest)
{
    EXPECT_EQ(Play({{0x00, 0x03}}, "020", 1), Bytes{});
    EXPECT_TRUE(LitLamps().isEmpty());
}

TEST_F(BreakTest, bitBreakForBothBitValues)
{
    struct Case {
        bool one;
        int value;
        QStringList lamps;
    };
    const Case cases[] = {{true, 0x81, {"lbHb0", "lbHb7"}}, {true, 0x7E, {}}, {false, 0x7E, {"lbHb0", "lbHb7"}},
                          {false, 0x81, {}}};
    Control<QCheckBox>("cbHb0")->click();
    Control<QCheckBox>("cbHb7")->click();
    for (const Case& c : cases) {
        if ((Button("sdSetBit")->text() == "1") != c.one)
            Button("sdSetBit")->click();
        Button("SpeedButton2")->click();
        const Bytes sent = Play({{0x01, 0x00, c.value}}, "020", 2);
        EXPECT_EQ(LitLamps(), c.lamps) << c.value << " " << c.one;
        EXPECT_EQ(sent, c.lamps.isEmpty() ? Bytes{} : Bytes{0x20});
    }
}

TEST_F(BreakTest, bitValueButtonShowsItsValue)
{
    EXPECT_TRUE(Button("sdSetBit")->isChecked());
    EXPECT_EQ(Button("sdSetBit")->text(), "1");
    Button("sdSetBit")->click();
    EXPECT_EQ(Button("sdSetBit")->text(), "0");
}

TEST_F(BreakTest, valueBreakLessOrEqual)
{
    Button("sdHvDn")->click();
    Button("sdHvEq")->click();
    struct Case {
        int value;
        QStringList lamps;
    };
    for (const Case& c : {Case{0x80, {"lbHvEq"}}, Case{0x7F, {"lbHvDn"}}, Case{0x81, {}}}) {
        Button("SpeedButton3")->click();
        const Bytes sent = Play({{0x02, 0x00, 0x00, c.value}}, "020", 3);
        EXPECT_EQ(LitLamps(), c.lamps) << c.value;
        EXPECT_EQ(sent, c.lamps.isEmpty() ? Bytes{} : Bytes{0x20});
    }
}

TEST_F(BreakTest, valueBreakNotEqual)
{
    Button("sdHvNe")->click();
    EXPECT_EQ(Play({{0x02, 0x00, 0x00, 0x80}}, "020", 3), Bytes{});
    EXPECT_EQ(Play({{0x02, 0x00, 0x00, 0x00}}, "020", 3), Bytes{0x20});
    EXPECT_EQ(LitLamps(), QStringList{"lbHvNe"});
}

TEST_F(BreakTest, haltedAndEepromFramesNeverLightALamp)
{
    Control<QCheckBox>("cbHp3")->click();
    Button("sdHvNe")->click();
    EXPECT_EQ(Play({{0x27, 3, 0, 0x55, 0, 0, 0, 0, 0}}), Bytes{});
    Edit("meNbEe")->setText("8");
    Edit("meAdrEeRd")->setText("020");
    EXPECT_TRUE(Exchange({
        {{}, [&] {
             Button("sdRdEe")->click();
             fake->Queue({0x00, 0x00});
         }},
        {[&] { return fake->incoming.empty(); }, [&] { fake->Queue({0x87, 3, 0, 0x55, 0, 0, 0, 0, 0}); }},
        {[&] { return fake->incoming.empty(); }, [&] { fake->Queue({0x87, 3, 0, 0x55, 0, 0, 0, 0, 0}); }},
        {[&] { return fake->incoming.empty(); }, {}},
    }));
    EXPECT_EQ(Control<DataGrid>("sgDataEeRd")->CellText(0), "03"); // shown, and not tested
    EXPECT_TRUE(LitLamps().isEmpty());
}

TEST_F(BreakTest, bitAddressOutsideAOneByteWindowIsNeverTestedInsideATwoByteOneItIs)
{
    Control<QCheckBox>("cbHb0")->click();
    EXPECT_EQ(Play({{0x00, 0xFF}}, "020", 1), Bytes{});
    EXPECT_EQ(Play({{0x01, 0x00, 0x01}}, "020", 2), Bytes{0x20});
    EXPECT_EQ(LitLamps(), QStringList{"lbHb0"});
}

TEST_F(BreakTest, lampsStayLitUntilResetByTheirRowOrTheirOwnBox)
{
    for (const char* box : {"cbHp3", "cbHp5"})
        Control<QCheckBox>(box)->click();
    Play({{0x00, 0x03}, {0x00, 0x05}}, "020", 1);
    EXPECT_EQ(LitLamps(), (QStringList{"lbHp3", "lbHp5"}));
    Control<QCheckBox>("cbHp5")->click(); // unticking darkens its own lamp only
    EXPECT_EQ(LitLamps(), QStringList{"lbHp3"});
    Button("SpeedButton1")->click();
    EXPECT_TRUE(LitLamps().isEmpty());
}

TEST_F(BreakTest, aChangedAddressDoesNotDarkenALitLamp)
{
    Control<QCheckBox>("cbHp3")->click();
    Play({{0x00, 0x03}}, "020", 1);
    Edit("meAdrHp")->setText("030");
    EXPECT_TRUE(Lit("lbHp3"));
}

TEST_F(BreakTest, aHitInTheSamePassAsAUserRequestSendsHaltInstead)
{
    Control<QCheckBox>("cbHp3")->click();
    const Bytes sent = Play({{0x00, 0x03}}, "020", 1, [&] { Button("sdWrRg")->click(); });
    EXPECT_EQ(sent, Bytes{0x20});
}

TEST_F(BreakTest, comparisonButtonsReleaseEachOther)
{
    struct Case {
        std::vector<const char*> clicks;
        QString down; // of "<", "=", ">", "!=" in that order
    };
    const Case cases[] = {
        {{"sdHvDn", "sdHvEq", "sdHvNe"}, "0001"},
        {{"sdHvNe", "sdHvDn"}, "1000"},
        {{"sdHvDn", "sdHvEq", "sdHvUp"}, "0110"},
        {{"sdHvUp", "sdHvEq", "sdHvDn"}, "1100"},
        {{"sdHvNe", "sdHvEq"}, "0100"},
        {{"sdHvNe", "sdHvNe"}, "0000"},
    };
    const char* order[] = {"sdHvDn", "sdHvEq", "sdHvUp", "sdHvNe"};
    for (const Case& c : cases) {
        for (const char* name : order)
            Button(name)->setChecked(false);
        for (const char* name : c.clicks)
            Button(name)->click();
        QString down;
        for (const char* name : order)
            down += Button(name)->isChecked() ? "1" : "0";
        EXPECT_EQ(down, c.down) << c.clicks.size();
    }
}

TEST_F(BreakTest, clickingAComparisonButtonDarkensItsLamp)
{
    Button("sdHvNe")->click();
    Play({{0x02, 0x00, 0x00, 0x00}});
    ASSERT_TRUE(Lit("lbHvNe"));
    Button("sdHvNe")->click();
    EXPECT_FALSE(Lit("lbHvNe"));
}
} // namespace
