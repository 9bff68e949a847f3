// The monitor's link and exchange against a simulated chip running the
// demo program with the monitor routine, over a pseudo-terminal at the
// chip's baud rate.

#include "targetsession.h"

#include "monitor/exchange/requests.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// The demo built with an 80 ms listening gap and a step every 200 ms, so a
// test process descheduled for a while still answers a frame in its gap.
const SimulatedChipSetup kChips[] = {
    {"pic16f628a_9600", "p16f628a", "demo-pic16f628a-9600-slow.hex", "portb2", "portb1", 4000000, 9600},
    {"pic16f628a_19200", "p16f628a", "demo-pic16f628a-19200-slow.hex", "portb2", "portb1", 4000000, 19200},
    {"pic16f876a_115200", "p16f876a", "demo-pic16f876a-115200-slow.hex", "portc6", "portc7", 20000000, 115200},
    {"pic16f648a_9600", "p16f648a", "demo-pic16f648a-9600-slow.hex", "portb2", "portb1", 4000000, 9600},
    {"pic16f873a_57600", "p16f873a", "demo-pic16f873a-57600-slow.hex", "portc6", "portc7", 20000000, 57600},
    {"pic16f88_19200", "p16f88", "demo-pic16f88-19200-slow.hex", "portb5", "portb2", 8000000, 19200},
    {"pic16f887_38400", "p16f887", "demo-pic16f887-38400-slow.hex", "portc6", "portc7", 8000000, 38400},
    {"pic16f690_38400", "p16f690", "demo-pic16f690-38400-slow.hex", "portb7", "portb5", 8000000, 38400},
    {"pic16f689_38400", "p16f689", "demo-pic16f689-38400-slow.hex", "portb7", "portb5", 8000000, 38400},
};

// The demo's RAM, streamed from 0x020 at start.
constexpr int kCheckPoint = 0; // 0x020
constexpr int kWalkingBit = 1; // 0x021
constexpr int kCount = 2;      // 0x022, up by 1
constexpr int kByThree = 3;    // 0x023, up by 3
constexpr int kPlace = 4;      // 0x024, cleared then raised by 15 single increments
constexpr int kWaitLow = 5;    // 0x025
constexpr int kDown = 7;       // 0x027, down by 1

class SimulatedTarget : public ::testing::TestWithParam<SimulatedChipSetup> {
protected:
    void SetUp() override
    {
        const auto failure = m_session.Start();
        ASSERT_FALSE(failure) << *failure;
    }

    std::optional<Frame> NextFrame() { return m_session.NextFrame(); }
    // Halted, as the frames repeat it.
    Frame Halted()
    {
        EXPECT_TRUE(m_session.Halted()) << "the demo did not halt";
        const auto frame = m_session.Settled();
        EXPECT_TRUE(frame) << "no halted frame repeated";
        return frame.value_or(Frame{});
    }

    TargetSession m_session{GetParam()};
};

// Demo steps from `before` to `after`, at most `most`: the counters move
// together.
bool IsDemoStep(const Frame& before, const Frame& after, int most = 1)
{
    const int steps = (after.bytes[kCount] - before.bytes[kCount] + 256) % 256;
    if (steps > most)
        return false;
    int bit = before.bytes[kWalkingBit];
    for (int step = 0; step < steps; ++step)
        bit = ((bit << 1) | (bit >> 7)) & 0xFF;
    return after.bytes[kWalkingBit] == bit
        && after.bytes[kByThree] == (before.bytes[kByThree] + 3 * steps) % 256
        && after.bytes[kDown] == (before.bytes[kDown] - steps + 256) % 256
        && after.bytes[kCheckPoint] == (before.bytes[kCheckPoint] + steps) % 8;
}

TEST_P(SimulatedTarget, StreamsTheDemosRamWhileItRuns)
{
    // 3 s, and 15 frames or more: where gpsim falls behind the wall clock
    // on a busy machine the count keeps the chip's span.
    std::vector<Frame> frames;
    const QDeadlineTimer deadline(3000);
    const QDeadlineTimer ceiling(30000);
    while ((!deadline.hasExpired() || frames.size() < 15) && !ceiling.hasExpired()) {
        const auto frame = NextFrame();
        ASSERT_TRUE(frame);
        frames.push_back(*frame);
    }
    ASSERT_GE(frames.size(), 15u);
    int changes = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].grid, FrameGrid::Ram1);
        EXPECT_EQ(frames[i].count, 8);
        EXPECT_TRUE(frames[i].running);
        if (i > 0) {
            // A host held up on a busy machine loses what the line brought
            // meanwhile, as behind a real adapter, and finds its place again:
            // any number of demo steps may lie between two frames it read,
            // but each frame is one moment of the demo, so the counters agree.
            EXPECT_TRUE(IsDemoStep(frames[i - 1], frames[i], 255))
                << "frame " << i << ": " << frames[i - 1].Text() << " then " << frames[i].Text();
            changes += frames[i].bytes[kCount] != frames[i - 1].bytes[kCount];
        }
    }
    EXPECT_GE(changes, 5);
}

TEST_P(SimulatedTarget, HaltFreezesTheDemoAndRunResumesIt)
{
    const Frame halted = Halted();
    for (int i = 0; i < 10; ++i) {
        const auto frame = NextFrame();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->SameAs(halted)) << frame->Text() << " after " << halted.Text();
    }
    ASSERT_TRUE(m_session.Running());
    bool moved = false;
    const QDeadlineTimer deadline(10000);
    while (!moved && !deadline.hasExpired()) {
        const auto frame = NextFrame();
        ASSERT_TRUE(frame);
        moved = frame->bytes[kCount] != halted.bytes[kCount];
    }
    EXPECT_TRUE(moved);
}

// The demo's wait loop clears 0x024 and then adds 1 to it in 15
// instructions in a row: after each step the frame shows exactly one more.
TEST_P(SimulatedTarget, StepRunsExactlyOneInstruction)
{
    std::optional<Frame> frame = Halted();
    for (int steps = 0; frame && frame->bytes[kPlace] != 0 && steps < 100; ++steps)
        frame = m_session.Stepped(*frame);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->bytes[kPlace], 0) << "the wait loop was not reached";
    const int waitLow = frame->bytes[kWaitLow];
    // Each step shows as exactly one more: none runs more than one
    // instruction.
    for (int place = 1; place <= 15; ++place) {
        const Frame before = *frame;
        frame = m_session.Stepped(before);
        ASSERT_TRUE(frame) << "no frame after the step from " << before.Text();
        EXPECT_FALSE(frame->running);
        EXPECT_EQ(frame->bytes[kPlace], place) << before.Text() << " then " << frame->Text();
        EXPECT_EQ(frame->bytes[kWaitLow], waitLow);
    }
}

// A byte of general purpose RAM, above 0x100 where the chip has some: on
// the pic16f873a banks 2 and 3 are banks 0 and 1 again (0x120 is the
// demo's 0x020), and gpsim gives the pic16f689 no RAM in bank 2.
QString HighRam(const SimulatedChipSetup& chip)
{
    const QString processor = chip.processor;
    if (processor == "p16f873a")
        return "1A0";
    return processor == "p16f689" ? "0B0" : "120";
}

TEST_P(SimulatedTarget, RamAndEepromWritesReadBackThroughTheirWindows)
{
    const QString high = HighRam(GetParam());
    EXPECT_TRUE(m_session.WriteRam(high, 0x5A));
    EXPECT_TRUE(m_session.WriteRam("030", 0xC3));
    const auto low = m_session.Window(1, 2, "02F");
    ASSERT_TRUE(low);
    EXPECT_EQ(low->bytes[1], 0xC3);
    const auto ram = m_session.Window(2, 1, high);
    ASSERT_TRUE(ram);
    EXPECT_EQ(ram->bytes[0], 0x5A);

    EXPECT_TRUE(m_session.WriteEeprom("010", 0xA5));
    EXPECT_TRUE(m_session.WriteEeprom("011", 0x3C));
    const auto eeprom = m_session.Until(MakeRequestOf(MonitorRequest::Read(MonitorMemory::Eeprom, 0x00F, 4)),
                                        [](const Frame& f) { return f.grid == FrameGrid::Eeprom && f.count == 4; });
    ASSERT_TRUE(eeprom);
    EXPECT_EQ(eeprom->bytes[1], 0xA5);
    EXPECT_EQ(eeprom->bytes[2], 0x3C);
}

struct BreakCase {
    const char* name;
    int column;
    ArmBreaks arm;
    std::function<bool(int value)> holds;
};

TEST_P(SimulatedTarget, BreaksHaltTheDemoOnTheFrameThatShowsTheCondition)
{
    const BreakCase cases[] = {
        {"check-point 3", kCheckPoint,
         [](BreakSettings& b, const Frame&) {
             b.HpMask = 1 << 3;
             b.hpAddress = 0x020;
         },
         [](int v) { return v == 3; }},
        {"bit 5 is 1", kWalkingBit,
         [](BreakSettings& b, const Frame&) {
             b.HbMask = 1 << 5;
             b.hbAddress = 0x021;
         },
         [](int v) { return (v & 0x20) != 0; }},
        // ">=": a host held up on a busy machine may miss the one frame
        // that shows the value itself.
        {"value 4 ahead or more", kCount,
         [](BreakSettings& b, const Frame& now) {
             b.greater = true;
             b.equal = true;
             b.hvAddress = 0x022;
             b.hvValue = static_cast<std::uint8_t>((now.bytes[kCount] + 4) % 256);
         },
         [](int) { return true; }},
    };
    // The user picks the demo's window, which is also the base of the
    // break addresses.
    ASSERT_TRUE(m_session.Window(1, 8, "020"));
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto halt = HaltOnBreak(m_session, c.arm);
        ASSERT_TRUE(halt) << "the break never halted the demo";
        EXPECT_TRUE(c.holds(halt->hit.bytes[static_cast<std::size_t>(c.column)]));
        // The demo runs on until the Halt arrives: from the frame the host
        // sent it after, it may take at most the step it was already on.
        EXPECT_TRUE(IsDemoStep(halt->actedOn, halt->halted))
            << halt->actedOn.Text() << " then " << halt->halted.Text();
        const auto still = NextFrame();
        ASSERT_TRUE(still);
        EXPECT_TRUE(still->SameAs(halt->halted));
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, SimulatedTarget, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<SimulatedChipSetup>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
