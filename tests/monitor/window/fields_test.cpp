#include "monitor/support/windowfixture.h"
#include "monitor/window/updownspinner.h"

namespace {
class FieldTest : public MonitorWindowTest {
protected:
    UpDownSpinner* Spinner(const char* name) { return Control<UpDownSpinner>(name); }
    void ClickSpinner(const char* name, bool up)
    {
        auto* arrow = Spinner(name)->findChild<QToolButton*>(up ? "up" : "down");
        ASSERT_NE(arrow, nullptr);
        arrow->click();
    }
    // Types into a field as the user does: the cursor at `place`, then keys.
    void TypeInto(const char* name, int place, const QString& keys)
    {
        QLineEdit* edit = Edit(name);
        edit->setFocus();
        edit->setCursorPosition(place);
        QTest::keyClicks(edit, keys);
    }
};

struct SpinCase {
    const char* edit;
    const char* spinner;
    const char* from;
    bool up;
    const char* to;
};

TEST_F(FieldTest, spinnersStepAndWrapRoundTheirRange)
{
    const SpinCase cases[] = {
        {"meAdrRgRd1", "udAdrRgRd", "000", false, "1FF"}, {"meAdrRgRd1", "udAdrRgRd", "1FF", true, "000"},
        {"meAdrHv", "udAdrHv", "022", true, "023"},        {"meAdrEeWr", "udAdrEeWr", "100", false, "0FF"},
        {"meNbRg", "udNbRg", "1", false, "8"},            {"meNbRg2", "udNbRg2", "8", true, "1"},
        {"meNbEe", "udNbEe", "4", true, "5"},             {"meDataRgWr", "udDataRgWr", "FF", true, "00"},
        {"meDataHv", "udDataHv", "00", false, "FF"},      {"meDataEeWr", "udDataEeWr", "0F", true, "10"},
    };
    for (const SpinCase& c : cases) {
        Edit(c.edit)->setText(c.from);
        ClickSpinner(c.spinner, c.up);
        EXPECT_EQ(Edit(c.edit)->displayText(), c.to) << c.edit << " from " << c.from;
        EXPECT_FALSE(Edit(c.edit)->hasSelectedText());
    }
}

TEST_F(FieldTest, spinnersStartAtTheirFieldsValues)
{
    const std::pair<const char*, int> cases[] = {
        {"udAdrRgRd", 0x20}, {"udAdrRgRd2", 0x28}, {"udAdrEeRd", 0}, {"udNbRg", 1},    {"udAdrHp", 0x20},
        {"udAdrHb", 0x21},   {"udAdrHv", 0x22},    {"udDataHv", 0x80}, {"udDataRgWr", 0},
    };
    for (const auto& [name, position] : cases)
        EXPECT_EQ(Spinner(name)->Position(), position) << name;
}

TEST_F(FieldTest, typingFollowsTheSpinnerAndCorrectsValuesBeyondTheRange)
{
    TypeInto("meAdrRgRd1", 0, "3");
    EXPECT_EQ(Edit("meAdrRgRd1")->displayText(), "1FF");
    EXPECT_EQ(Spinner("udAdrRgRd")->Position(), 0x1FF);
    TypeInto("meNbRg", 0, "C");
    EXPECT_EQ(Edit("meNbRg")->displayText(), "8");
    TypeInto("meDataHv", 0, "3");
    EXPECT_EQ(Edit("meDataHv")->displayText(), "30");
    EXPECT_EQ(Spinner("udDataHv")->Position(), 0x30);
}

// A user clicks a field anywhere and types: the digits land on its places,
// the last place when the click was beyond it. A one-place count field takes
// a digit wherever it was clicked, and a second digit replaces the first.
TEST_F(FieldTest, digitsTypedAfterAClickAnywhereAreTaken)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct ClickCase {
        const char* edit;
        const char* before;
        double across; // where the click lands, as a share of the field's width
        const char* keys;
        const char* after;
    };
    const ClickCase cases[] = {
        {"meNbRg", "1", 0.5, "8", "8"},        {"meNbRg2", "1", 0.9, "8", "8"},
        {"meNbEe", "1", 0.5, "84", "4"},       {"meNbRg", "5", 0.1, "3", "3"},
        {"meDataRgWr", "00", 0.9, "5", "05"},  {"meDataHv", "80", 0.1, "4", "40"},
        {"meAdrRgRd1", "020", 0.9, "7", "027"}, {"meAdrHp", "020", 0.05, "1", "120"},
        {"meAdrEeWr", "000", 0.9, "a", "00A"},
    };
    for (const ClickCase& c : cases) {
        QLineEdit* edit = Edit(c.edit);
        edit->setText(c.before);
        const int x = static_cast<int>(edit->width() * c.across);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
        ASSERT_TRUE(edit->hasFocus()) << c.edit;
        QTest::keyClicks(edit, c.keys);
        EXPECT_EQ(edit->displayText(), c.after) << c.edit << " clicked at x=" << x << " of " << edit->width();
    }
}

TEST_F(FieldTest, aCountOfZeroBecomesOne)
{
    TypeInto("meNbRg2", 0, "0");
    EXPECT_EQ(Edit("meNbRg2")->displayText(), "1");
    EXPECT_EQ(Spinner("udNbRg2")->Position(), 1);
}

TEST_F(FieldTest, onlyHexDigitsAreTakenAndLowerCaseComesOutUpper)
{
    for (const char* keys : {"g", "-", " ", "z"}) {
        TypeInto("meAdrHb", 0, QString::fromLatin1(keys));
        EXPECT_EQ(Edit("meAdrHb")->displayText(), "021") << keys;
    }
    TypeInto("meDataRgWr", 0, "a");
    EXPECT_EQ(Edit("meDataRgWr")->displayText(), "A0");
    TypeInto("meAdrEeRd", 1, "fc");
    EXPECT_EQ(Edit("meAdrEeRd")->displayText(), "0FC");
}

TEST_F(FieldTest, aBlankedPlaceReadsAsZero)
{
    Edit("meAdrRgRd2")->setText("1F8");
    TypeInto("meAdrRgRd2", 2, "");
    QTest::keyClick(Edit("meAdrRgRd2"), Qt::Key_Delete);
    EXPECT_EQ(Edit("meAdrRgRd2")->displayText(), "1F_");
    EXPECT_EQ(Spinner("udAdrRgRd2")->Position(), 0x1F0);
    // A request made from it goes to 0x1F0.
    OpenAndPower("fake");
    EXPECT_TRUE(Exchange({{{}, [&] {
                               Button("sdRdRg2")->click();
                               fake->Queue({0x00, 0x00});
                           }},
                          {[&] { return fake->incoming.empty(); }, {}}}));
    EXPECT_EQ(fake->written, (std::vector<std::uint8_t>{0x88, 0xF0}));
}

TEST_F(FieldTest, aBlankedCountBecomesOne)
{
    Edit("meNbEe")->setText("5");
    TypeInto("meNbEe", 1, "");
    QTest::keyClick(Edit("meNbEe"), Qt::Key_Backspace);
    EXPECT_EQ(Edit("meNbEe")->displayText(), "1");
}
} // namespace
