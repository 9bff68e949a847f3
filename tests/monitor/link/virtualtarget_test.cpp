#include "monitor/link/virtualtarget.h"
#include "monitor/link/virtualtargetlink.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using Clock = VirtualTarget::Clock;
using Bytes = std::vector<std::uint8_t>;

template <typename Change>
VirtualTargetOptions With(Change change)
{
    VirtualTargetOptions options;
    change(options);
    return options;
}

// Drives a target on a clock of its own: time moves only when the test says.
class VirtualTargetTest : public testing::Test {
protected:
    explicit VirtualTargetTest(VirtualTargetOptions options = {})
        : target(options)
    {
        target.SetBaudRate(9600);
        target.SetPower(true, now);
    }

    // Every byte that reaches the host within `span`, reading as it arrives.
    Bytes Collect(Clock::duration span)
    {
        Bytes bytes;
        const auto end = now + span;
        while (now < end) {
            while (const auto byte = target.TakeArrivedByte(now))
                bytes.push_back(*byte);
            const auto next = target.NextEventTime();
            now = next && *next > now ? std::min(*next, end) : end;
        }
        while (const auto byte = target.TakeArrivedByte(now))
            bytes.push_back(*byte);
        return bytes;
    }

    // The next frame, read as the monitor would; the time ends right after it.
    Bytes NextFrame()
    {
        Bytes frame;
        while (frame.empty() || frame.size() < static_cast<std::size_t>((frame[0] & 7) + 2)) {
            if (const auto byte = target.TakeArrivedByte(now)) {
                frame.push_back(*byte);
                continue;
            }
            const auto next = target.NextEventTime();
            if (!next)
                break;
            now = std::max(now, *next);
        }
        return frame;
    }

    // Sends a command right after a frame, each byte after its answer.
    Bytes Command(const Bytes& bytes)
    {
        Bytes answers;
        for (std::uint8_t byte : bytes) {
            now += target.ByteTime();
            target.Receive(byte, now);
            const auto answer = target.NextEventTime();
            now = std::max(now, *answer);
            if (const auto echo = target.TakeArrivedByte(now))
                answers.push_back(*echo);
        }
        return answers;
    }

    Clock::time_point now = Clock::time_point{} + 1s;
    VirtualTarget target;
};

TEST_F(VirtualTargetTest, powerUpStreamsRamFrom020WithEightBytesRunning)
{
    const Bytes frame = NextFrame();
    ASSERT_EQ(frame.size(), 9u);
    EXPECT_EQ(frame[0] & 0xA7, 0x07);  // 8 RAM bytes, running
    EXPECT_EQ(frame[0] & 0x58, 0x58);  // bits the monitor ignores are set
    EXPECT_EQ(frame[1], 1);            // check-point counter after one step
    EXPECT_EQ(frame[2], 0x01);         // walking bit
    EXPECT_EQ(frame[3], 1);            // counts up by 1
    EXPECT_EQ(frame[4], 3);            // counts by 3
    const Bytes second = NextFrame();
    EXPECT_EQ(second[1], 2);
    EXPECT_EQ(second[2], 0x02);
    EXPECT_EQ(second[4], 6);
}

TEST_F(VirtualTargetTest, bytesTakeTenBitTimesEach)
{
    const auto start = now;
    NextFrame();
    const auto frameTime = now - start;
    // A 3 ms gap before the first frame, then 9 bytes of 10 bits at 9600 baud.
    EXPECT_EQ(frameTime, target.Options().frameGap + 9 * target.ByteTime());
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(target.ByteTime()).count(), 1041);
}

TEST_F(VirtualTargetTest, answersEveryCommandByteAndSwitchesTheWindow)
{
    NextFrame();
    EXPECT_EQ(Command({0xA1, 0x10}), (Bytes{0xA1, 0x10}));
    const Bytes frame = NextFrame();
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[0] & 0xA7, 0x81);
    EXPECT_EQ(frame[1], 0xFF); // a fresh EEPROM
}

TEST_F(VirtualTargetTest, haltSetsTheFlagAndStopsTheProgramStepRunsOneStep)
{
    NextFrame();
    Command({0x20});
    const Bytes halted = NextFrame();
    EXPECT_EQ(halted[0] & 0x20, 0x20);
    EXPECT_EQ(NextFrame()[1], halted[1]); // the program stands
    Command({0x40});
    const Bytes stepped = NextFrame();
    EXPECT_EQ(stepped[0] & 0x20, 0x20);
    EXPECT_EQ(stepped[1], (halted[1] + 1) % 8);
    Command({0x00});
    EXPECT_EQ(NextFrame()[0] & 0x20, 0);
}

TEST_F(VirtualTargetTest, writesReachRamAndEepromAtFullAddresses)
{
    NextFrame();
    Command({0x20});
    NextFrame();
    Command({0xC8, 0xFF, 0x55});
    NextFrame();
    Command({0xE8, 0x10, 0x66}); // EEPROM addresses are taken mod 256
    NextFrame();
    EXPECT_EQ(target.Ram(0x1FF), 0x55);
    EXPECT_EQ(target.Eeprom(0x10), 0x66);
    Command({0x88, 0xFF});
    EXPECT_EQ(NextFrame(), (Bytes{0x20 | 0x58, 0x55}));
}

TEST_F(VirtualTargetTest, powerCycleClearsRamAndKeepsEeprom)
{
    NextFrame();
    Command({0xE0, 0x01, 0x42});
    target.SetPower(false, now);
    EXPECT_TRUE(Collect(50ms).empty());
    target.SetPower(true, now);
    const Bytes frame = NextFrame();
    EXPECT_EQ(frame[1], 1);
    EXPECT_EQ(target.Eeprom(0x01), 0x42);
}

TEST_F(VirtualTargetTest, aByteDuringAFrameIsNoCommandAndBuysAQuietSpellToFallBackIntoStep)
{
    NextFrame();
    now += 5ms; // the gap is over and the next frame is on its way
    target.Receive(0x20, now);
    EXPECT_TRUE(target.Running());
    const auto stray = now;
    NextFrame();  // the frame that was on its way
    const auto quietFrom = now;
    Bytes next = NextFrame();
    EXPECT_EQ(next.size(), 9u);
    EXPECT_GT(now - quietFrom, 2 * 20ms); // longer than two read time-outs
    EXPECT_GT(now, stray);
}

TEST_F(VirtualTargetTest, recordsWhereEachReceivedByteCameAndWhenItsFramesEnded)
{
    NextFrame();
    const auto frameEnd = now;
    ASSERT_FALSE(target.FrameLog().empty());
    EXPECT_EQ(target.FrameLog().back().end, frameEnd);
    EXPECT_EQ(target.FrameLog().back().bytes.size(), 9u);
    Command({0x87, 0x20});
    now += 5ms; // into the next frame
    target.Receive(0x00, now);
    const auto& log = target.ReceivedLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].when, ReceivedByte::When::InGap);
    EXPECT_EQ(log[0].lastFrameEnd, frameEnd);
    EXPECT_EQ(log[0].arrival - frameEnd, target.ByteTime());
    EXPECT_EQ(log[1].when, ReceivedByte::When::InCommand);
    ASSERT_TRUE(log[1].previousAnswer.has_value());
    EXPECT_LE(*log[1].previousAnswer, log[1].arrival);
    EXPECT_EQ(log[2].when, ReceivedByte::When::Sending);
}

// The routine waits 200 ms for a request's next byte. One that comes in time
// completes the request; one that comes after the wait finds the routine
// listening after a frame's gap again, and is carried out as a command of
// its own: 0x20, meant as an address, halts the program.
struct NextByteCase {
    const char* name;
    std::chrono::milliseconds after; // from the answer to the command byte
    Bytes executed;
    bool running;
};

class NextByteWait : public VirtualTargetTest, public testing::WithParamInterface<NextByteCase> {};

TEST_P(NextByteWait, completesTheRequestWithinTheWaitAndTakesALaterByteForACommand)
{
    NextFrame();
    ASSERT_EQ(Command({0xC0}), Bytes{0xC0});
    now += GetParam().after - target.ByteTime(); // the next byte's own line time follows
    Command(GetParam().executed.size() == 3 ? Bytes{0x20, 0x5A} : Bytes{0x20});
    ASSERT_EQ(target.ExecutedLog().size(), 1u);
    EXPECT_EQ(target.ExecutedLog().front().bytes, GetParam().executed);
    EXPECT_EQ(target.Running(), GetParam().running);
}

INSTANTIATE_TEST_SUITE_P(Routine, NextByteWait,
                         testing::Values(NextByteCase{"within", 195ms, {0xC0, 0x20, 0x5A}, true},
                                         NextByteCase{"after", 201ms, {0x20}, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(VirtualTargetTest, afterAStepTheFrameFollowsTheAnswerAtOnce)
{
    NextFrame();
    Command({0x20});
    NextFrame();
    now += target.ByteTime();
    target.Receive(0x40, now);
    const auto answered = now + target.ByteTime();
    ASSERT_EQ(target.FrameLog().back().start, answered);
    const Bytes stepped = (Collect(target.ByteTime()), NextFrame());
    EXPECT_EQ(stepped.size(), 9u);
    EXPECT_EQ(stepped[0] & 0x20, 0x20);
}

// A faulty line between target and host: bytes lost, repeated and late,
// always in the order they were sent, the same for the same seed; the
// target's own log keeps what it really sent.
TEST(FaultyLineTarget, losesRepeatsAndDelaysBytesInOrderAsItsSeedSays)
{
    auto collect = [](std::uint32_t seed) {
        VirtualTarget target(With([seed](VirtualTargetOptions& o) {
            o.dropChance = o.duplicateChance = o.delayChance = 0.1;
            o.faultSeed = seed;
        }));
        auto now = Clock::time_point{} + 1s;
        target.SetPower(true, now);
        std::vector<std::pair<Clock::time_point, std::uint8_t>> seen;
        while (target.FramesSent() < 40) {
            now = *target.NextEventTime();
            while (const auto byte = target.TakeArrivedByte(now))
                seen.emplace_back(now, *byte);
        }
        Bytes sent;
        for (const SentFrame& frame : target.FrameLog())
            sent.insert(sent.end(), frame.bytes.begin(), frame.bytes.end());
        return std::pair(seen, sent);
    };
    const auto [seen, sent] = collect(7);
    Bytes bytes;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        bytes.push_back(seen[i].second);
        if (i > 0) {
            ASSERT_GE(seen[i].first, seen[i - 1].first);
        }
    }
    EXPECT_NE(bytes, sent);
    EXPECT_GT(bytes.size(), sent.size() * 8 / 10);
    EXPECT_LT(bytes.size(), sent.size() * 12 / 10);
    EXPECT_EQ(collect(7).first, seen);
    EXPECT_NE(collect(8).first, seen);
}

class LateAnsweringTarget : public VirtualTargetTest {
protected:
    LateAnsweringTarget()
        : VirtualTargetTest(With([](VirtualTargetOptions& o) { o.answerDelay = 15ms; }))
    {
    }
};

TEST_F(LateAnsweringTarget, answersAfterItsDelayAndStillTakesTheNextByte)
{
    NextFrame();
    now += target.ByteTime();
    target.Receive(0xC0, now);
    const auto sent = now;
    EXPECT_TRUE(Collect(15ms).empty());
    EXPECT_EQ(Collect(2ms), Bytes{0xC0});
    EXPECT_EQ(Command({0x30, 0x77}), (Bytes{0x30, 0x77}));
    EXPECT_EQ(target.Ram(0x030), 0x77);
    EXPECT_GT(now - sent, 45ms);
}

class SilentTarget : public VirtualTargetTest {
protected:
    SilentTarget()
        : VirtualTargetTest(With([](VirtualTargetOptions& o) { o.silent = true; }))
    {
    }
};

TEST_F(SilentTarget, sendsNothingAtAll)
{
    EXPECT_TRUE(Collect(200ms).empty());
}

class LateByteTarget : public VirtualTargetTest {
protected:
    LateByteTarget()
        : VirtualTargetTest(With([](VirtualTargetOptions& o) { o.lateDataPosition = 2; }))
    {
    }
};

TEST_F(LateByteTarget, delaysThatDataPositionBeyondTheReadTimeOut)
{
    Clock::time_point arrivals[4];
    for (auto& arrival : arrivals) {
        while (!target.TakeArrivedByte(now))
            now = *target.NextEventTime();
        arrival = now;
    }
    EXPECT_GT(arrivals[3] - arrivals[2], 20ms); // header, data 0, data 1, then data 2 late
}

class UnansweringTarget : public VirtualTargetTest {
protected:
    UnansweringTarget()
        : VirtualTargetTest(With([](VirtualTargetOptions& o) { o.commandUnanswered = true; }))
    {
    }
};

TEST_F(UnansweringTarget, leavesTheCommandByteUnansweredAndResumesFrames)
{
    NextFrame();
    now += target.ByteTime();
    target.Receive(0xC0, now);
    EXPECT_TRUE(Collect(20ms).empty());
    EXPECT_EQ(NextFrame().size(), 9u);
}

TEST(VirtualTargetLink, streamsAtTheLinePaceAndAnswersWrites)
{
    auto target = std::make_shared<VirtualTarget>();
    VirtualTargetLink link(target);
    link.Configure(115200);
    link.SetTargetPower(true);
    std::optional<std::uint8_t> header;
    for (int i = 0; i < 5 && !header; ++i)
        header = link.ReadLinkByte();
    ASSERT_TRUE(header.has_value());
    for (int k = 0; k <= (*header & 7); ++k)
        ASSERT_TRUE(link.ReadLinkByte().has_value());
    link.WriteLinkByte(0x20);
    const auto answer = link.PeekByteWithin(20ms); // looked at, and left for the read
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(link.BytesWaiting(), 1);
    EXPECT_EQ(link.ReadLinkByte(), std::optional<std::uint8_t>(0x20));
    EXPECT_EQ(link.LastByteTiming().cameAfter, answer->cameAfter);
    EXPECT_FALSE(target->Running());
    link.CloseLink();
    EXPECT_FALSE(target->Powered());
    EXPECT_FALSE(link.ReadLinkByte().has_value());
}
} // namespace
