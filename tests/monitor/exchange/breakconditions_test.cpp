/*
 * Feeds single bytes with their addresses to EvaluateBreaks and checks which lamps light and
 * whether a halt is called for. Three breaks are covered: a check-point number, watched bits and a
 * value comparison, each with its own address text. The tests start from Defaults and arm only the
 * breaks they need, and they compare whole BreakHits where an extra lamp would matter.
 */
#include "monitor/exchange/breakconditions.h"

#include <gtest/gtest.h>

namespace {
// Each break gets a different address, so a byte can meet only one of them unless a test changes
// the texts. No mask or relation is set, so nothing hits until a test arms it.
BreakSettings Defaults()
{
    BreakSettings s;
    s.hpAddressText = "020";
    s.hbAddressText = "021";
    s.hvAddressText = "022";
    s.hvValueText = "80";
    return s;
}

TEST(CheckPointBreak, tickedCheckPointHaltsAndLightsItsLamp)
{
    BreakSettings s = Defaults();
    // The byte's value is the bit number: 0x03 picks bit 3, hence lamp 1 << 3 = 0x08.
    s.HpMask = 1u << 3;
    EXPECT_EQ(EvaluateBreaks(s, 0x020, 0x03), (BreakHits{.hpLamps = 0x08, .halt = true}));
    EXPECT_EQ(EvaluateBreaks(s, 0x020, 0x0B), BreakHits{}); // 11 names no check-point
    EXPECT_EQ(EvaluateBreaks(s, 0x021, 0x03), BreakHits{}); // another address
    s.HpMask = 0;
    EXPECT_EQ(EvaluateBreaks(s, 0x020, 0x03), BreakHits{});
}

TEST(BitBreak, watchedBitsWithTheChosenValueHalt)
{
    struct Case {
        bool haltOnOne;
        std::uint8_t value;
        std::uint8_t lamps;
    };
    // With haltOnOne false a watched bit hits when it is 0: ~0x7E & 0x81 = 0x81. The last case
    // shows that one of the two watched bits is enough.
    const Case cases[] = {{true, 0x81, 0x81}, {true, 0x7E, 0x00}, {false, 0x7E, 0x81}, {false, 0x81, 0x00},
                          {true, 0x01, 0x01}};
    for (const Case& c : cases) {
        BreakSettings s = Defaults();
        s.HbMask = 0x81;
        s.haltOnOne = c.haltOnOne;
        const BreakHits hits = EvaluateBreaks(s, 0x021, c.value);
        EXPECT_EQ(hits.hbLamps, c.lamps) << int(c.value) << " " << c.haltOnOne;
        EXPECT_EQ(hits.halt, c.lamps != 0);
    }
}

TEST(ValueBreak, lessOrEqualLightsOnlyTheRelationThatHolds)
{
    BreakSettings s = Defaults();
    s.less = s.equal = true;
    EXPECT_EQ(EvaluateBreaks(s, 0x022, 0x80), (BreakHits{.equalLamp = true, .halt = true}));
    EXPECT_EQ(EvaluateBreaks(s, 0x022, 0x7F), (BreakHits{.lessLamp = true, .halt = true}));
    EXPECT_EQ(EvaluateBreaks(s, 0x022, 0x81), BreakHits{});
}

TEST(ValueBreak, notEqualHaltsOnAnyOtherByte)
{
    BreakSettings s = Defaults();
    s.notEqual = true;
    EXPECT_EQ(EvaluateBreaks(s, 0x022, 0x80), BreakHits{});
    for (int v : {0x00, 0x7F, 0x81, 0xFF})
        EXPECT_EQ(EvaluateBreaks(s, 0x022, static_cast<std::uint8_t>(v)), (BreakHits{.notEqualLamp = true, .halt = true}));
}

TEST(ValueBreak, greaterComparesUnsignedAndNoButtonMeansNoTest)
{
    BreakSettings s = Defaults();
    EXPECT_EQ(EvaluateBreaks(s, 0x022, 0xFF), BreakHits{});
    s.greater = true;
    EXPECT_EQ(EvaluateBreaks(s, 0x022, 0xFF), (BreakHits{.greaterLamp = true, .halt = true}));
}

TEST(Breaks, allThreeAreTestedOnTheSameByte)
{
    BreakSettings s = Defaults();
    s.hpAddressText = s.hbAddressText = s.hvAddressText = "030";
    s.HpMask = 0x04;
    s.HbMask = 0x02;
    s.equal = true;
    s.hvValueText = "02";
    // 0x02 is check-point 2 (lamp 1 << 2 = 0x04), has watched bit 1 set (0x02) and equals the
    // value 02.
    EXPECT_EQ(EvaluateBreaks(s, 0x030, 0x02),
              (BreakHits{.hpLamps = 0x04, .hbLamps = 0x02, .equalLamp = true, .halt = true}));
}

TEST(Breaks, fieldTextsAreReadWithBlankPlacesAsZero)
{
    BreakSettings s = Defaults();
    s.hvAddressText = "_22";
    s.hvValueText = "8_";
    s.equal = true;
    EXPECT_TRUE(EvaluateBreaks(s, 0x022, 0x80).halt);
}
} // namespace
