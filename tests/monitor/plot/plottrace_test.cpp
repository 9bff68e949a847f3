#include "monitor/plot/plottrace.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
using namespace std::chrono_literals;

const auto kOrigin = MonitorLink::Clock::now();

struct FrameRow {
    double seconds;
    std::vector<int> bytes; // -1: came too late
    int start = 0x020;
    bool halted = false;
    bool eeprom = false;
    bool followsLoss = false;
    bool startKnown = true; // frames have shown the window read to take effect
};

MonitorFrame Frame(const FrameRow& row)
{
    MonitorFrame frame;
    frame.arrived = kOrigin + std::chrono::duration_cast<MonitorLink::Clock::duration>(
                                  std::chrono::duration<double>(row.seconds));
    frame.header.count = static_cast<int>(row.bytes.size());
    frame.header.halted = row.halted;
    frame.header.eeprom = row.eeprom;
    frame.startAddress = row.start;
    frame.startKnown = row.startKnown;
    frame.followsLoss = row.followsLoss;
    for (std::size_t k = 0; k < row.bytes.size(); ++k) {
        if (row.bytes[k] >= 0)
            frame.bytes[k] = static_cast<std::uint8_t>(row.bytes[k]);
        else
            frame.whole = false;
    }
    return frame;
}

PlotHistory HistoryOf(const std::vector<FrameRow>& frames, std::size_t capacity = 64)
{
    PlotHistory history(kOrigin, capacity);
    for (const FrameRow& row : frames)
        history.FrameArrived(Frame(row));
    return history;
}

// What the trace shows: each value, and "|" where the line breaks.
std::string Shape(const std::vector<TracePoint>& trace)
{
    std::string shape;
    for (const TracePoint& point : trace)
        shape += std::isnan(point.value) ? std::string("|") : std::to_string(static_cast<long>(point.value)) + " ";
    return shape;
}

TEST(CurveValue, readsTheCurvesBytesWhereverTheWindowHoldsThem)
{
    using F = ValueFormat;
    struct Case {
        const char* name;
        FrameRow frame;
        CurveChoice curve;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"unsigned byte", {0, {0x10, 0xFF}}, {0x021, F::Unsigned8}, 255},
        {"signed byte", {0, {0x10, 0xFF}}, {0x021, F::Signed8}, -1},
        {"signed positive", {0, {0x7F}}, {0x020, F::Signed8}, 127},
        {"16 bits, low byte first", {0, {0, 0xFF, 0x01}}, {0x021, F::Word16LowFirst}, 0x01FF},
        {"16 bits, high byte first", {0, {0, 0xFF, 0x01}}, {0x021, F::Word16HighFirst}, 0xFF01},
        {"another window holding the address", {0, {7, 8, 9}, 0x022}, {0x023, F::Unsigned8}, 8},
        {"address before the window", {0, {7, 8, 9}, 0x022}, {0x021, F::Unsigned8}, std::nullopt},
        {"address past the count", {0, {7, 8}}, {0x022, F::Unsigned8}, std::nullopt},
        {"second byte past the count", {0, {7, 8}}, {0x021, F::Word16LowFirst}, std::nullopt},
        {"a byte that came too late", {0, {7, -1}}, {0x021, F::Unsigned8}, std::nullopt},
        {"half of a 16-bit value too late", {0, {7, -1}}, {0x020, F::Word16HighFirst}, std::nullopt},
        {"an EEPROM frame", {0, {7, 8}, 0x020, false, true}, {0x020, F::Unsigned8}, std::nullopt},
        {"a window whose start the host does not know yet", {0, {7, 8}, 0x000, false, false, false, false},
         {0x000, F::Unsigned8}, std::nullopt},
    };
    for (const Case& c : cases) {
        const PlotSample sample = PlotSample::Of(Frame(c.frame), 0);
        EXPECT_EQ(CurveValue(sample, c.curve), c.value) << c.name;
    }
}

TEST(CurveName, namesTheAddressesAndHowTheyAreRead)
{
    EXPECT_EQ(CurveName({0x020, ValueFormat::Unsigned8}), "020");
    EXPECT_EQ(CurveName({0x1FE, ValueFormat::Word16LowFirst}), QString::fromUtf8("1FE-1FF, младший первым"));
}

TEST(Trace, breaksAfterLostFramesAndWhereAFrameHasNoValue)
{
    const CurveChoice curve{0x020, ValueFormat::Unsigned8};
    struct Case {
        const char* name;
        std::vector<FrameRow> frames;
        std::string shape;
    };
    const Case cases[] = {
        {"frames in a row", {{1, {1}}, {2, {2}}, {3, {3}}}, "1 2 3 "},
        {"frames lost before the third", {{1, {1}}, {2, {2}}, {3, {3}, 0x020, false, false, true}, {4, {4}}},
         "1 2 |3 4 "},
        {"a byte too late", {{1, {1}}, {2, {-1}}, {3, {3}}}, "1 |3 "},
        {"an EEPROM frame between", {{1, {1}}, {2, {9}, 0, false, true}, {3, {3}}}, "1 |3 "},
        {"halted frames join the line", {{1, {1}}, {2, {1}, 0x020, true}, {3, {2}}}, "1 1 2 "},
    };
    for (const Case& c : cases) {
        const PlotHistory history = HistoryOf(c.frames);
        const auto trace = TraceOf(history, curve, 0, 10, 1000);
        EXPECT_EQ(Shape(trace), c.shape) << c.name;
        for (std::size_t i = 1; i < trace.size(); ++i)
            EXPECT_LE(trace[i - 1].seconds, trace[i].seconds) << c.name; // the plot takes its points in order
    }
}

// Many frames to a pixel column keep each column's extremes, so a one-frame
// spike among thousands still shows, and the points stay bounded by the width.
TEST(Trace, manyFramesPerColumnKeepEachColumnsLowestAndHighest)
{
    std::vector<FrameRow> frames;
    for (int i = 0; i < 10000; ++i)
        frames.push_back({i * 0.001, {i == 6543 ? 250 : 10 + (i % 3)}});
    const PlotHistory history = HistoryOf(frames, frames.size());
    const auto trace = TraceOf(history, {0x020, ValueFormat::Unsigned8}, 0, 10, 100);
    EXPECT_LE(trace.size(), 2u * 100 + 2);
    double highest = 0;
    double lowest = 255;
    for (const TracePoint& point : trace) {
        highest = std::max(highest, point.value);
        lowest = std::min(lowest, point.value);
    }
    EXPECT_EQ(highest, 250);
    EXPECT_EQ(lowest, 10);
}

TEST(HaltedPeriods, lastUntilTheNextFrameOrTheLastHaltedOneBeforeALoss)
{
    struct Case {
        const char* name;
        std::vector<FrameRow> frames;
        std::vector<std::pair<double, double>> periods;
    };
    const Case cases[] = {
        {"halted between running frames",
         {{1, {0}}, {2, {0}, 0x20, true}, {3, {0}, 0x20, true}, {4, {0}}, {5, {0}}},
         {{2, 4}}},
        {"still halted at the newest frame", {{1, {0}}, {2, {0}, 0x20, true}, {3, {0}, 0x20, true}}, {{2, 3}}},
        {"frames lost while halted",
         {{1, {0}, 0x20, true}, {2, {0}, 0x20, true}, {5, {0}, 0x20, false, false, true}},
         {{1, 2}}},
        {"two halts", {{1, {0}, 0x20, true}, {2, {0}}, {3, {0}, 0x20, true}, {4, {0}}}, {{1, 2}, {3, 4}}},
    };
    for (const Case& c : cases) {
        const PlotHistory history = HistoryOf(c.frames);
        std::vector<std::pair<double, double>> periods;
        for (const TimeSpan& span : HaltedPeriods(history, 0, 10, 1000))
            periods.emplace_back(span.from, span.to);
        ASSERT_EQ(periods.size(), c.periods.size()) << c.name;
        for (std::size_t i = 0; i < periods.size(); ++i) {
            EXPECT_NEAR(periods[i].first, c.periods[i].first, 1e-6) << c.name;
            EXPECT_NEAR(periods[i].second, c.periods[i].second, 1e-6) << c.name;
        }
    }
}

TEST(PlotHistory, keepsTheNewestFramesItHasRoomFor)
{
    const PlotHistory history = HistoryOf({{1, {1}}, {2, {2}}, {3, {3}}, {4, {4}}, {5, {5}}, {6, {6}}}, 4);
    EXPECT_EQ(history.Size(), 4u);
    EXPECT_EQ(history.Received(), 6u);
    EXPECT_NEAR(history.At(0).seconds, 3, 1e-6);
    EXPECT_EQ(history.Newest().bytes[0], 6);
    EXPECT_EQ(history.FirstAtOrAfter(4.5), 2u);
    EXPECT_EQ(history.FirstAtOrAfter(0), 0u);
    EXPECT_EQ(history.FirstAtOrAfter(7), 4u);
}
} // namespace
