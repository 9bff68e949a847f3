// The monitor routine under programs unlike the demo, on a simulated
// pic16f628a at 19200 baud: a program that uses its own EEPROM, one that
// passes only check-points 6 and 7, one with a Timer0 interrupt handler,
// one that lets the watchdog reset it, and one for the routine's own
// registers, windows across the top of RAM and noise on the line.

#include "targetsession.h"

#include "monitor/exchange/requests.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

SimulatedChipSetup Program(const char* hexFile, int runs = 1)
{
    return {"pic16f628a_19200", "p16f628a", hexFile, "portb2", "portb1", 4000000, 19200, runs};
}

// How long the soaks run: ORSTUL_SOAK_SECONDS (60 for the full minute),
// 8 s by default, which catches each fault they look for within seconds.
int SoakMs()
{
    const char* seconds = std::getenv("ORSTUL_SOAK_SECONDS");
    const int value = seconds ? std::atoi(seconds) : 0;
    return (value > 0 ? value : 8) * 1000;
}

class ProgramSession : public ::testing::Test {
protected:
    explicit ProgramSession(const char* hexFile, int runs = 1) : m_session(Program(hexFile, runs)) {}
    void SetUp() override
    {
        const auto failure = m_session.Start();
        ASSERT_FALSE(failure) << *failure;
    }

    // Frames as they come, for `ms` of the test's time and of the chip's:
    // the programs' frames are at least 80 ms of simulated time apart, so
    // where gpsim falls behind the wall clock on a busy machine the count
    // keeps the span.
    std::vector<Frame> FramesFor(int ms)
    {
        std::vector<Frame> frames;
        const auto least = static_cast<std::size_t>(ms / 80);
        const QDeadlineTimer deadline(ms);
        const QDeadlineTimer ceiling(ms + 30000);
        while ((!deadline.hasExpired() || frames.size() < least) && !ceiling.hasExpired()) {
            const auto frame = m_session.NextFrame();
            if (!frame) {
                ADD_FAILURE() << "no frame from the chip";
                break;
            }
            frames.push_back(*frame);
        }
        return frames;
    }

    TargetSession m_session;
};

int Word(const Frame& frame, int low)
{
    return frame.bytes[static_cast<std::size_t>(low)] | frame.bytes[static_cast<std::size_t>(low) + 1] << 8;
}

// --- The program's own EEPROM ---------------------------------------------

class EepromProgram : public ProgramSession {
protected:
    EepromProgram() : ProgramSession("program-eeprom.hex") {}
};

// 0x020 wrong read-backs and EEIF surprises, 0x021..0x022 rounds.
TEST_F(EepromProgram, keepsItsReadBacksRightWhileTulvarStreamsAndWritesTheEeprom)
{
    const auto start = m_session.Window(1, 4, "020");
    ASSERT_TRUE(start);
    auto* random = QRandomGenerator::global();
    int hostWrites = 0;
    const QDeadlineTimer deadline(SoakMs());
    while (!deadline.hasExpired()) {
        // An EEPROM window streamed while the program writes its own bytes.
        ASSERT_TRUE(m_session.EepromWindow(8, "040"));
        FramesFor(500);
        // Host writes, some of them with the program halted wherever it was,
        // possibly between loading EEADR and EEDATA and its write. (Only
        // RAM frames tell a halted target from a running one.)
        ASSERT_TRUE(m_session.Window(1, 4, "020"));
        const bool halt = random->bounded(2) == 0;
        if (halt) {
            ASSERT_TRUE(m_session.Halted());
        }
        const int address = static_cast<int>(random->bounded(0x40));
        const int value = static_cast<int>(random->bounded(0x100));
        EXPECT_TRUE(m_session.WriteEeprom(HexText(address, 3), value));
        ++hostWrites;
        const auto ram = m_session.Window(1, 4, "020");
        ASSERT_TRUE(ram);
        if (halt) {
            ASSERT_TRUE(m_session.Running());
        }
        EXPECT_EQ(ram->bytes[0], 0) << "wrong read-backs after " << hostWrites << " host writes";
    }
    const auto end = FramesFor(300);
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end.back().bytes[0], 0);
    EXPECT_GT(Word(end.back(), 1), Word(*start, 1)) << "the program did not get on";
}

// --- Check-points -----------------------------------------------------------

class CheckPointsProgram : public ProgramSession {
protected:
    CheckPointsProgram() : ProgramSession("program-checkpoints.hex") {}
};

// 0x020 check-point, 0x021 W or STATUS changed, 0x022 rounds, 0x023 ticks.
TEST_F(CheckPointsProgram, framesShowOnlyTheCheckPointsItPasses)
{
    ASSERT_TRUE(m_session.Window(1, 4, "020"));
    const auto frames = FramesFor(SoakMs());
    ASSERT_GE(frames.size(), 20u);
    for (const Frame& frame : frames) {
        EXPECT_TRUE(frame.bytes[0] == 6 || frame.bytes[0] == 7) << frame.Text();
        EXPECT_EQ(frame.bytes[1], 0) << "CHECKPOINT changed W or STATUS: " << frame.Text();
    }
    EXPECT_NE(frames.front().bytes[2], frames.back().bytes[2]);
    EXPECT_NE(frames.front().bytes[3], frames.back().bytes[3]) << "the handler never ran";
}

// --- The program's own interrupt handler ----------------------------------

class Timer0Program : public ProgramSession {
protected:
    Timer0Program() : ProgramSession("program-timer0.hex") {}
    void SetUp() override
    {
        ProgramSession::SetUp();
        ASSERT_TRUE(m_session.Window(1, 6, "020"));
    }
};

// 0x020 check-point, 0x021 ticks (handler), 0x023 count (main), 0x025 place.
constexpr int kTicks = 1;
constexpr int kCount = 3;
constexpr int kPlace = 5;

TEST_F(Timer0Program, handlerCountsWhileTheMainProgramCounts)
{
    // The main loop goes round some 22000 times a second: within a second
    // its 16-bit count cannot wrap round.
    const auto frames = FramesFor(1000);
    ASSERT_GE(frames.size(), 5u);
    const int ticks = Word(frames.back(), kTicks) - Word(frames.front(), kTicks);
    const int counts = (Word(frames.back(), kCount) - Word(frames.front(), kCount) + 0x10000) % 0x10000;
    // Timer0 overflows every 65.5 ms: some 13 interrupts in the 0.9 s.
    EXPECT_GE(ticks, 6);
    EXPECT_GT(counts, 1000);
}

TEST_F(Timer0Program, haltedItsInterruptsWaitAndRunServesThem)
{
    ASSERT_TRUE(m_session.Halted());
    const auto halted = m_session.Settled();
    ASSERT_TRUE(halted);
    for (const Frame& frame : FramesFor(1000))
        EXPECT_TRUE(frame.SameAs(*halted)) << frame.Text() << " after " << halted->Text();
    ASSERT_TRUE(m_session.Running());
    const auto later = FramesFor(500);
    ASSERT_FALSE(later.empty());
    EXPECT_GT(Word(later.back(), kTicks), Word(*halted, kTicks));
}

// Halted longer than Timer0 takes to overflow, every step finds the
// interrupt due: its handler runs whole, then one instruction of the main
// program, so the place moves by exactly one and the ticks by at most one.
// A step that served the handler and ran no instruction, or that left the
// routine silent, fails here; but once in a while Timer0 overflows again in
// the dozen cycles before the instruction, and that step ends before it (as
// documented): one such step is let through.
TEST_F(Timer0Program, stepServesADueInterruptThenRunsOneInstruction)
{
    auto frame = m_session.Halted();
    ASSERT_TRUE(frame);
    frame = m_session.Settled();
    for (int steps = 0; frame && frame->bytes[kPlace] != 0 && steps < 60; ++steps)
        frame = m_session.Stepped(*frame);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->bytes[kPlace], 0) << "the counting run was not reached";
    int served = 0;
    bool endedEarly = false;
    for (int place = 1; place <= 12; ++place) {
        const Frame before = *frame;
        frame = m_session.Stepped(before);
        ASSERT_TRUE(frame) << "no frame after the step from " << before.Text();
        int ticks = Word(*frame, kTicks) - Word(before, kTicks);
        if (frame->bytes[kPlace] == place - 1 && ticks == 1 && !endedEarly) {
            endedEarly = true;
            served += ticks;
            const Frame early = *frame;
            frame = m_session.Stepped(early);
            ASSERT_TRUE(frame) << "no frame after the step from " << early.Text();
            ticks = Word(*frame, kTicks) - Word(early, kTicks);
        }
        EXPECT_FALSE(frame->running);
        EXPECT_EQ(frame->bytes[kPlace], place) << before.Text() << " then " << frame->Text();
        EXPECT_TRUE(ticks == 0 || ticks == 1) << before.Text() << " then " << frame->Text();
        served += ticks;
        EXPECT_EQ(Word(*frame, kCount), Word(before, kCount));
    }
    EXPECT_GE(served, 6);
}

// A handler that leaves its flag set (the bug a user may be stepping to
// find) is due again the moment it returns. Each step then runs it once and
// ends before the main program's instruction, with the routine still
// answering: the frames show the handler at work and the main program
// standing still. Once the flag is cleared again, steps reach the main
// program.
TEST_F(Timer0Program, aHandlerThatLeavesItsFlagSetKeepsTheRoutineAnsweringSteps)
{
    ASSERT_TRUE(m_session.Halted());
    ASSERT_TRUE(m_session.WriteRam("026", 1));
    ASSERT_TRUE(m_session.Window(1, 6, "020"));
    auto frame = m_session.Settled();
    ASSERT_TRUE(frame);
    for (int step = 0; step < 3; ++step) {
        const Frame before = *frame;
        frame = m_session.Stepped(before);
        ASSERT_TRUE(frame) << "no frame after the step from " << before.Text();
        EXPECT_EQ(Word(*frame, kTicks), Word(before, kTicks) + 1) << before.Text() << " then " << frame->Text();
        EXPECT_EQ(frame->bytes[kPlace], before.bytes[kPlace]) << before.Text() << " then " << frame->Text();
    }
    ASSERT_TRUE(m_session.WriteRam("026", 0));
    ASSERT_TRUE(m_session.Window(1, 6, "020"));
    ASSERT_TRUE(m_session.Running());
    const auto later = FramesFor(500);
    ASSERT_FALSE(later.empty());
    EXPECT_GT(Word(later.back(), kCount), Word(*frame, kCount)) << "the main program did not get on";
}

struct Timer0Break {
    const char* name;
    ArmBreaks arm;
    std::function<bool(const Frame&)> holds;
};

TEST_F(Timer0Program, breaksHaltItOnTheFrameThatShowsTheCondition)
{
    const Timer0Break cases[] = {
        {"check-point 1",
         [](BreakSettings& b, const Frame&) {
             b.HpMask = 1 << 1;
             b.hpAddress = 0x020;
         },
         [](const Frame& f) { return f.bytes[0] == 1; }},
        {"ticks bit 2 is 1",
         [](BreakSettings& b, const Frame&) {
             b.HbMask = 1 << 2;
             b.hbAddress = 0x021;
         },
         [](const Frame& f) { return (f.bytes[kTicks] & 0x04) != 0; }},
        // ">=": the ticks move faster than the frames come, so a frame need
        // not show each value.
        {"ticks 3 ahead or more",
         [](BreakSettings& b, const Frame& now) {
             b.greater = true;
             b.equal = true;
             b.hvAddress = 0x021;
             b.hvValue = static_cast<std::uint8_t>(std::min(now.bytes[kTicks] + 3, 0xFF));
         },
         [](const Frame&) { return true; }},
    };
    for (const Timer0Break& c : cases) {
        SCOPED_TRACE(c.name);
        const auto halt = HaltOnBreak(m_session, c.arm);
        ASSERT_TRUE(halt) << "the break never halted the program";
        EXPECT_TRUE(c.holds(halt->hit)) << halt->hit.Text();
        for (const Frame& frame : FramesFor(400))
            EXPECT_TRUE(frame.SameAs(halt->halted)) << frame.Text() << " after " << halt->halted.Text();
    }
}

// --- The watchdog -----------------------------------------------------------

class WatchdogProgram : public ProgramSession {
protected:
    // A reset every 150 ms of the test's few seconds, and more.
    WatchdogProgram() : ProgramSession("program-watchdog.hex", 3000) {}
};

// 0x020 watchdog resets, 0x021 counts since the last start. The watchdog
// runs out after some 150 ms (18 ms with a prescaler of 8).
TEST_F(WatchdogProgram, resetsTheRunningProgramButNotTheHaltedOne)
{
    const auto before = FramesFor(200);
    ASSERT_FALSE(before.empty());
    const auto running = FramesFor(1500);
    ASSERT_FALSE(running.empty());
    EXPECT_GE((running.back().bytes[0] - before.back().bytes[0] + 256) % 256, 3) << "the watchdog did not reset it";

    ASSERT_TRUE(m_session.Halted());
    const auto halted = m_session.Settled();
    ASSERT_TRUE(halted);
    for (const Frame& frame : FramesFor(1500))
        EXPECT_TRUE(frame.SameAs(*halted)) << frame.Text() << " after " << halted->Text();

    ASSERT_TRUE(m_session.Running());
    const auto again = FramesFor(1000);
    ASSERT_FALSE(again.empty());
    EXPECT_NE(again.back().bytes[0], halted->bytes[0]) << "running again, it was not reset";
}

// Each frame of an EEPROM window reads the EEPROM; that must not feed the
// watchdog. Once it has reset the program, the routine starts again with
// its RAM window at 0x020, which shows one reset more.
TEST_F(WatchdogProgram, isResetUnderAnEepromWindowAsUnderARamWindow)
{
    const auto before = m_session.NextFrame();
    ASSERT_TRUE(before);
    ASSERT_TRUE(m_session.EepromWindow(8, "000"));
    std::optional<Frame> restarted;
    for (const Frame& frame : FramesFor(1500)) {
        if (frame.grid != FrameGrid::Eeprom) {
            restarted = frame;
            break;
        }
    }
    ASSERT_TRUE(restarted) << "the EEPROM window went on for 1.5 s: the watchdog never ran out";
    EXPECT_EQ(restarted->grid, FrameGrid::Ram1);
    EXPECT_NE(restarted->bytes[0], before->bytes[0]) << restarted->Text();
}

// --- The routine's registers, windows and noise ----------------------------

class RegistersProgram : public ProgramSession {
protected:
    RegistersProgram() : ProgramSession("program-registers.hex") {}
    void SetUp() override
    {
        ProgramSession::SetUp();
        ASSERT_TRUE(m_session.Halted());
    }
    // The byte as the halted target's frames repeat it.
    std::optional<int> Read(const QString& address)
    {
        if (!m_session.Window(2, 1, address))
            return std::nullopt;
        const auto frame = m_session.Settled();
        return frame ? std::optional<int>(frame->bytes[0]) : std::nullopt;
    }
};

struct GuardedWrite {
    const char* address;
    int value;
    int mask; // the bits that must read back as they were
};

// Written while halted: each is answered (the exchange goes on, halted),
// and the routine's part of the register is left as it was.
TEST_F(RegistersProgram, writesToTheRoutinesRegistersAreAnsweredAndNotCarriedOut)
{
    const GuardedWrite writes[] = {
        {"002", 0x00, 0xFF}, // PCL: the routine would jump
        {"074", 0x00, 0xFF}, // the routine's window
        {"07A", 0xFF, 0x00}, // its state (which moves by itself: only alive after)
        {"00B", 0x00, 0xC0}, // INTCON: GIE and PEIE
        {"08C", 0x00, 0x32}, // PIE1: RCIE, TXIE, TMR2IE
        {"086", 0x00, 0x06}, // TRISB: the serial pins
        {"012", 0x00, 0xFF}, // T2CON
        {"092", 0x00, 0xFF}, // PR2
        {"018", 0x00, 0xFF}, // RCSTA
        {"099", 0x00, 0xFF}, // SPBRG
        {"0E8", 0x55, 0xFF}, // the frame buffer
    };
    for (const GuardedWrite& w : writes) {
        SCOPED_TRACE(w.address);
        const auto before = Read(w.address);
        ASSERT_TRUE(before);
        m_session.After(MakeRequestOf(MonitorRequest::Write(MonitorMemory::Ram, AddressFromText(w.address),
                                                             static_cast<std::uint8_t>(w.value))));
        const auto after = Read(w.address);
        ASSERT_TRUE(after) << "no frame after the write";
        if (QString(w.address) != "00B") // INTCON's flags move by themselves
            EXPECT_EQ(*after & w.mask, *before & w.mask);
        else
            EXPECT_EQ(*after & w.mask, 0x80 | (*before & 0x40));
        const auto frame = m_session.NextFrame();
        ASSERT_TRUE(frame);
        EXPECT_FALSE(frame->running);
    }
    // Still served: it runs and halts again.
    ASSERT_TRUE(m_session.Running());
    ASSERT_TRUE(m_session.Halted());
}

// The program's W is at 0x070: written there while halted, it is the W the
// program goes on with (it copies W to 0x030).
TEST_F(RegistersProgram, theProgramsWIsWrittenAt070)
{
    EXPECT_EQ(Read("070"), 0xA5);
    ASSERT_TRUE(m_session.WriteRam("070", 0x3C));
    ASSERT_TRUE(m_session.Running());
    FramesFor(200);
    EXPECT_EQ(Read("030"), 0x3C);
}

// Each byte of a window comes from its own 9-bit address: 0x1FF is
// followed by 0x000, and byte 7 of a window at 0x1FE is PORTA (0x0F).
TEST_F(RegistersProgram, windowsCrossTheTopOfRamInto000)
{
    const auto frame = m_session.Window(1, 8, "1FE");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->bytes[7] & 0x0F, 0x0F) << frame->Text();
}

// A write's later bytes come as late as a slow host sends them, timed on
// the chip's own clock. Within the routine's wait (200 ms) each is still
// part of the write; a byte taken for a command instead would show, since
// the data byte 0x00 is also a Run. A write whose data byte never comes is
// given up: the frames go on, nothing is written, nothing is run.
TEST_F(RegistersProgram, aWritesLaterBytesAreTakenAsLateAsTheRoutinesWait)
{
    using std::chrono::milliseconds;
    struct LateWrite {
        const char* name;
        milliseconds addressAfter;
        std::optional<milliseconds> dataAfter;
    };
    const LateWrite cases[] = {
        {"on time", milliseconds(1), milliseconds(1)},
        {"address byte late", milliseconds(190), milliseconds(1)},
        {"data byte late", milliseconds(1), milliseconds(190)},
        {"data byte never", milliseconds(1), std::nullopt},
    };
    for (const LateWrite& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_session.WriteRam("040", 0x5A));
        // The command in a listening gap, 5 ms after a frame's end.
        std::vector<SimulatedChip::TimedByte> bytes{{milliseconds(5), 0xC0}, {c.addressAfter, 0x40}};
        if (c.dataAfter)
            bytes.push_back({*c.dataAfter, 0x00});
        ASSERT_TRUE(m_session.Chip().SendTimed(bytes));
        const int expected = c.dataAfter ? 0x00 : 0x5A;
        // The halted frames until they show the write (a frame the host
        // reads out of step as it finds its place again is not repeated).
        std::optional<Frame> frame = m_session.Settled();
        const QDeadlineTimer deadline(10000);
        while (frame && frame->bytes[0] != expected && !deadline.hasExpired())
            frame = m_session.Settled();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->bytes[0], expected) << frame->Text();
        EXPECT_FALSE(frame->running) << "a byte of the write was taken for a Run";
        for (const Frame& later : FramesFor(600))
            EXPECT_TRUE(later.SameAs(*frame)) << later.Text() << " after " << frame->Text();
    }
}

// Bytes with a framing error (noise, or a host at half the baud rate):
// 0x00 and 0x80 sent at half the rate reach the chip as 0x00 (Run) with a
// framing error. Ignored: the program stays halted.
TEST_F(RegistersProgram, bytesWithAFramingErrorAreIgnored)
{
    ASSERT_TRUE(m_session.Window(1, 1, "030"));
    const auto halted = m_session.Settled();
    ASSERT_TRUE(halted);
    ASSERT_TRUE(m_session.Chip().SendNoise(QByteArray("\x00\x80\x00", 3)));
    for (const Frame& frame : FramesFor(1500))
        EXPECT_TRUE(frame.SameAs(*halted)) << frame.Text() << " after " << halted->Text();
    ASSERT_TRUE(m_session.Running());
}

} // namespace
