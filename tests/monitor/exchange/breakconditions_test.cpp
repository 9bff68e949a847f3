#include "monitor/exchange/breakconditions.h"
#include "monitor/exchange/breakwatch.h"
#include "monitor/exchange/exchange.h"

#include <gtest/gtest.h>

namespace {
BreakSettings Defaults()
{
    BreakSettings s;
    s.hpAddress = 0x020;
    s.hbAddress = 0x021;
    s.hvAddress = 0x022;
    s.hvValue = 0x80;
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
    s.hpAddress = s.hbAddress = s.hvAddress = 0x030;
    s.HpMask = 0x04;
    s.HbMask = 0x02;
    s.equal = true;
    s.hvValue = 0x02;
    EXPECT_EQ(EvaluateBreaks(s, 0x030, 0x02),
              (BreakHits{.hpLamps = 0x04, .hbLamps = 0x02, .equalLamp = true, .halt = true}));
}

// The watch over the frames: a running RAM frame's bytes are tested at the
// addresses of the window it shows, and a hit makes a Halt.
class BreakWatchOnFrames : public testing::Test {
protected:
    BreakWatchOnFrames()
    {
        settings.HpMask = 1u << 3;
        settings.hpAddress = 0x000;
    }
    MonitorFrame Frame(int header, int start, std::vector<int> bytes)
    {
        MonitorFrame frame;
        frame.headerByte = static_cast<std::uint8_t>(header);
        frame.header = DecodeFrameHeader(frame.headerByte);
        frame.startAddress = start;
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            if (bytes[k] >= 0)
                frame.bytes[k] = static_cast<std::uint8_t>(bytes[k]);
        }
        return frame;
    }

    Exchange exchange;
    BreakSettings settings;
    int hits = 0;
    BreakWatch watch{exchange, [this] { return settings; }, [this](const BreakHits&) { ++hits; }};
};

TEST_F(BreakWatchOnFrames, aHitMakesAHaltAndLightsItsLamps)
{
    watch.FrameArrived(Frame(0x01, 0x1FF, {0x00, 0x03})); // the window runs on from 0x000
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(exchange.State().RequestPending);
    EXPECT_EQ(exchange.State().PendingRequest, MonitorRequest::Halt());
}

TEST_F(BreakWatchOnFrames, haltedEepromAndLateBytesAreNotTested)
{
    watch.FrameArrived(Frame(0x21, 0x1FF, {0x00, 0x03})); // halted
    watch.FrameArrived(Frame(0x81, 0x1FF, {0x00, 0x03})); // EEPROM
    watch.FrameArrived(Frame(0x01, 0x1FF, {0x00, -1}));   // the byte came late
    EXPECT_EQ(hits, 0);
    EXPECT_FALSE(exchange.State().RequestPending);
}
} // namespace
