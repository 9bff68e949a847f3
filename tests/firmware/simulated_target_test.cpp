// The monitor's link and exchange against a simulated chip running the
// demo program with the monitor routine, over a pseudo-terminal at the
// chip's baud rate.

#include "simulatedchip.h"

#include "monitor/exchange/breakconditions.h"
#include "monitor/exchange/exchangepass.h"
#include "monitor/exchange/requests.h"
#include "monitor/link/serialmonitorlink.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The demo built with an 80 ms listening gap and a step every 200 ms, so a
// test process descheduled for a while still answers a frame in its gap.
const SimulatedChipSpec kChips[] = {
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

struct Frame {
    FrameGrid grid = FrameGrid::Ram1;
    bool running = false; // RAM bytes went to the break conditions
    bool hit = false;     // a break condition held on this frame
    int count = 8;        // the header's count: cells from there on show "--"
    std::array<int, 8> bytes{-1, -1, -1, -1, -1, -1, -1, -1}; // -1: did not come in time

    bool Whole() const { return std::all_of(bytes.begin(), bytes.begin() + count, [](int b) { return b >= 0; }); }
    bool operator==(const Frame&) const = default;
};

// Shows nothing; keeps each frame as the exchange hands it over, and runs
// the break conditions as the window does.
class RecordingView : public ExchangeView {
public:
    explicit RecordingView(ExchangeState& state) : m_state(state) {}

    BreakSettings breaks;
    Frame frame;

    void ClearStatus() override {}
    void LightRxLamp() override { frame = Frame{}; }
    void LightTxLamp() override {}
    void ShowCell(FrameGrid grid, int column, const QString& text) override
    {
        frame.grid = grid;
        if (text != "--")
            frame.bytes[static_cast<std::size_t>(column)] = text.toInt(nullptr, 16);
        else if (column < frame.count)
            frame.count = column;
    }
    void CheckBreaks(int address, std::uint8_t value) override
    {
        frame.running = true;
        if (EvaluateBreaks(breaks, address, value).halt) {
            frame.hit = true;
            RequestHalt(m_state);
        }
    }
    void ShowHalted() override {}

private:
    ExchangeState& m_state;
};

class SimulatedTarget : public ::testing::TestWithParam<SimulatedChipSpec> {
protected:
    void SetUp() override
    {
        m_chip.emplace(GetParam());
        ASSERT_TRUE(m_chip->WaitReady()) << m_chip->error().toStdString();
        ASSERT_TRUE(m_link.Open(m_chip->Device()));
        m_link.Configure(GetParam().baud);
        m_link.SetTargetPower(true);
        // The line was opened in the middle of the stream: the exchange
        // finds where the frames start.
        ASSERT_TRUE(NextFrame());
    }

    // The next frame that came whole, after as many passes as it takes. A
    // frame with a byte that did not come in time (the simulation was held
    // up for a while on a busy machine) is passed over, as tulvar leaves
    // such a byte's cell as it was.
    std::optional<Frame> NextFrame()
    {
        const QDeadlineTimer deadline(3000);
        while (!deadline.hasExpired()) {
            if (RunExchangePass(m_link, m_state, m_view, m_line) && m_view.frame.Whole())
                return m_view.frame;
        }
        ADD_FAILURE() << "no frame from the chip";
        return std::nullopt;
    }

    // Makes a request; it goes out right after a frame (the next one, or a
    // later one when this process was held up), and the frame after that
    // shows its effect.
    Frame After(const std::function<void(ExchangeState&)>& request)
    {
        request(m_state);
        while (m_state.RequestPending) {
            if (!NextFrame())
                return {};
        }
        const auto frame = NextFrame();
        return frame ? *frame : Frame{};
    }

    Frame Halted()
    {
        const Frame frame = After(RequestHalt);
        EXPECT_FALSE(frame.running);
        return frame;
    }

    std::optional<SimulatedChip> m_chip;
    SerialMonitorLink m_link;
    LineStep m_line;
    ExchangeState m_state;
    RecordingView m_view{m_state};
};

std::string Bytes(const Frame& frame)
{
    std::string text;
    for (int b : frame.bytes)
        text += QString::number(b, 16).rightJustified(2, '0').toStdString() + " ";
    return text;
}

// One demo step from `before` to `after`: the counters move together.
bool IsDemoStep(const Frame& before, const Frame& after)
{
    const int steps = (after.bytes[kCount] - before.bytes[kCount] + 256) % 256;
    if (steps > 1)
        return false;
    const int bit = steps ? ((before.bytes[kWalkingBit] << 1) | (before.bytes[kWalkingBit] >> 7)) & 0xFF
                          : before.bytes[kWalkingBit];
    return after.bytes[kWalkingBit] == bit
        && after.bytes[kByThree] == (before.bytes[kByThree] + 3 * steps) % 256
        && after.bytes[kDown] == (before.bytes[kDown] - steps + 256) % 256
        && after.bytes[kCheckPoint] == (before.bytes[kCheckPoint] + steps) % 8;
}

TEST_P(SimulatedTarget, StreamsTheDemosRamWhileItRuns)
{
    std::vector<Frame> frames;
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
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
            EXPECT_TRUE(IsDemoStep(frames[i - 1], frames[i]))
                << "frame " << i << ": " << Bytes(frames[i - 1]) << " then " << Bytes(frames[i]);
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
        EXPECT_EQ(*frame, halted);
    }
    const Frame resumed = After(RequestRun);
    EXPECT_TRUE(resumed.running);
    bool moved = false;
    const QDeadlineTimer deadline(2000);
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
    Frame frame = Halted();
    for (int steps = 0; frame.bytes[kPlace] != 0 && steps < 100; ++steps)
        frame = After(RequestStep);
    ASSERT_EQ(frame.bytes[kPlace], 0) << "the wait loop was not reached";
    for (int place = 1; place <= 15; ++place) {
        const Frame stepped = After(RequestStep);
        EXPECT_FALSE(stepped.running);
        EXPECT_EQ(stepped.bytes[kPlace], place);
        EXPECT_EQ(stepped.bytes[kWaitLow], frame.bytes[kWaitLow]);
    }
}

// A byte of general purpose RAM, above 0x100 where the chip has some: on
// the pic16f873a banks 2 and 3 are banks 0 and 1 again (0x120 is the
// demo's 0x020), and gpsim gives the pic16f689 no RAM in bank 2.
QString HighRam(const SimulatedChipSpec& chip)
{
    const QString processor = chip.processor;
    if (processor == "p16f873a")
        return "1A0";
    return processor == "p16f689" ? "0B0" : "120";
}

TEST_P(SimulatedTarget, RamAndEepromWritesReadBackThroughTheirWindows)
{
    const QString high = HighRam(GetParam());
    After([&](ExchangeState& s) { RequestRamWrite(s, "5A", high); });
    After([](ExchangeState& s) { RequestRamWrite(s, "C3", "030"); });
    const Frame ram = After([&](ExchangeState& s) { RequestRamRead(s, 2, "1", high); });
    EXPECT_EQ(ram.grid, FrameGrid::Ram2);
    EXPECT_EQ(ram.count, 1);
    EXPECT_EQ(ram.bytes[0], 0x5A);
    const Frame low = After([](ExchangeState& s) { RequestRamRead(s, 1, "2", "02F"); });
    EXPECT_EQ(low.count, 2);
    EXPECT_EQ(low.bytes[1], 0xC3);

    After([](ExchangeState& s) { RequestEepromWrite(s, "010", "A5"); });
    After([](ExchangeState& s) { RequestEepromWrite(s, "011", "3C"); });
    const Frame eeprom = After([](ExchangeState& s) { RequestEepromRead(s, "4", "00F"); });
    EXPECT_EQ(eeprom.grid, FrameGrid::Eeprom);
    EXPECT_EQ(eeprom.count, 4);
    EXPECT_EQ(eeprom.bytes[1], 0xA5);
    EXPECT_EQ(eeprom.bytes[2], 0x3C);
}

struct BreakCase {
    const char* name;
    int column;
    std::function<void(BreakSettings&, const Frame& now)> arm;
    std::function<bool(int value)> holds;
};

TEST_P(SimulatedTarget, BreaksHaltTheDemoOnTheFrameThatShowsTheCondition)
{
    const BreakCase cases[] = {
        {"check-point 3", kCheckPoint,
         [](BreakSettings& b, const Frame&) {
             b.HpMask = 1 << 3;
             b.hpAddressText = "020";
         },
         [](int v) { return v == 3; }},
        {"bit 5 is 1", kWalkingBit,
         [](BreakSettings& b, const Frame&) {
             b.HbMask = 1 << 5;
             b.hbAddressText = "021";
         },
         [](int v) { return (v & 0x20) != 0; }},
        {"value 4 ahead", kCount,
         [](BreakSettings& b, const Frame& now) {
             b.equal = true;
             b.hvAddressText = "022";
             b.hvValueText = QString::number((now.bytes[kCount] + 4) % 256, 16).toUpper().rightJustified(2, '0');
         },
         [](int) { return true; }},
    };
    // The user picks the demo's window, which is also the base of the
    // break addresses.
    After([](ExchangeState& s) { RequestRamRead(s, 1, "8", "020"); });
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_view.breaks = {};
        const Frame now = After(RequestRun);
        ASSERT_TRUE(now.running);
        c.arm(m_view.breaks, now);
        // The Halt goes out right after the frame that shows the condition,
        // or after a later one that still shows it when this process was
        // held up.
        std::optional<Frame> hit, halted;
        const QDeadlineTimer deadline(8000);
        while (!halted && !deadline.hasExpired()) {
            const auto frame = NextFrame();
            ASSERT_TRUE(frame);
            if (frame->hit)
                hit = frame;
            else if (hit && !frame->running)
                halted = frame;
        }
        m_view.breaks = {};
        ASSERT_TRUE(hit) << "the break never held";
        ASSERT_TRUE(halted) << "the demo never halted";
        EXPECT_TRUE(c.holds(hit->bytes[static_cast<std::size_t>(c.column)]));
        // The demo runs on until the Halt arrives: it may take at most the
        // step it was already on.
        EXPECT_TRUE(IsDemoStep(*hit, *halted));
        const auto still = NextFrame();
        ASSERT_TRUE(still);
        EXPECT_EQ(*still, *halted);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, SimulatedTarget, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<SimulatedChipSpec>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
