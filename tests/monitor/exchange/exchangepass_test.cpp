#include "monitor/exchange/exchange.h"
#include "monitor/exchange/requests.h"
#include "monitor/support/scriptedlink.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Tested = std::vector<std::pair<int, std::uint8_t>>;

MonitorRequest RamRead(int window, int count, int address)
{
    return MonitorRequest::Read(MonitorMemory::Ram, address, count, window);
}

// The frames handed over, lamps and fates as counters, and a loop host
// whose event processing runs whatever the test wants to happen between
// passes. Every running RAM byte is noted as the break conditions would
// test it, and a Halt is made at `breakAt`, as a break that holds makes one.
class RecordingHost : public ExchangeHost, public FrameObserver {
public:
    explicit RecordingHost(ScriptedLink& link)
        : m_link(link)
    {
    }
    void ClearStatus() override { status.clear(); }
    void LightRxLamp() override { ++rxLights; }
    void LightTxLamp() override { ++txLights; }
    void FrameArrived(const MonitorFrame& frame) override
    {
        frames.push_back(frame);
        if (frame.Eeprom() || frame.Halted())
            return;
        for (int k = 0; k < frame.Count(); ++k) {
            const auto byte = frame.bytes[static_cast<std::size_t>(k)];
            if (!byte)
                continue;
            tested.emplace_back(frame.startAddress + k, *byte);
            if (breakAt && *breakAt == frame.startAddress + k)
                MakeRequest(*state, MonitorRequest::Halt());
        }
    }
    void ShowHalted() override { ++haltShown; }
    void ShowRunning() override { ++runShown; }
    void RequestSettled(const MonitorRequest& request, RequestFate fate) override
    {
        settled.emplace_back(request, fate);
        notSent += fate == RequestFate::NotSent ? 1 : 0;
    }
    MonitorLink& Link() override { return m_link; }
    bool ExchangeMayGoOn() override { return mayGoOn; }
    void ProcessEvents() override
    {
        ++passes;
        if (betweenPasses)
            betweenPasses(passes);
    }

    ExchangeState* state = nullptr;
    std::optional<int> breakAt;
    QString status = "Отключите MCLR";
    int rxLights = 0;
    int txLights = 0;
    int haltShown = 0;
    int runShown = 0;
    int notSent = 0;
    int passes = 0;
    bool mayGoOn = true;
    std::function<void(int pass)> betweenPasses;
    std::vector<MonitorFrame> frames;
    Tested tested;
    std::vector<std::pair<MonitorRequest, RequestFate>> settled;

private:
    ScriptedLink& m_link;
};

class ExchangePass : public testing::Test {
protected:
    ExchangePass()
    {
        host.state = &state;
        observers.Add(host);
    }
    bool Pass() { return RunExchangePass(link, state, host, line, observers); }
    void Request(const MonitorRequest& request) { MakeRequest(state, request); }
    // Frames that reach the host in one piece, 6 ms apart, each read in a
    // pass: the host learns the target's quiet from them.
    void PassWholeFrames(int frames)
    {
        for (int frame = 0; frame < frames; ++frame) {
            link.QueueInOnePiece(6ms, {0x01, 0x11, 0x22});
            Pass();
        }
    }
    // After a gap learned, a Run whose answer comes `latency` late: the
    // host learns that latency too.
    void RunAnsweredLate(std::chrono::microseconds latency)
    {
        PassWholeFrames(3);
        link.answerLatency = latency;
        Request(MonitorRequest::Run());
        PassWholeFrames(1);
        ASSERT_EQ(link.written, Bytes{CmdRun});
        link.answerLatency = {};
        PassWholeFrames(3);
    }

    ScriptedLink link;
    ExchangeState state;
    RecordingHost host{link};
    LineStep line{LineStep::Where::InStep, {}, false};
    FrameObservers observers;
};

TEST_F(ExchangePass, aFrameIsHandedOverWithItsHeaderBytesAndWindow)
{
    state.ReadAddress = 0x020;
    link.Queue({0x5A, 0x12, 0x34, 0x56}); // bits 3, 4 and 6 set, as the target may send them
    EXPECT_TRUE(Pass());
    ASSERT_EQ(host.frames.size(), 1u);
    const MonitorFrame& frame = host.frames.front();
    EXPECT_EQ(frame.headerByte, 0x5A);
    EXPECT_EQ(frame.Count(), 3);
    EXPECT_FALSE(frame.Halted());
    EXPECT_FALSE(frame.Eeprom());
    EXPECT_EQ(frame.startAddress, 0x020);
    EXPECT_EQ(frame.ramWindow, 1);
    EXPECT_TRUE(frame.whole);
    EXPECT_EQ(frame.bytes[2], 0x56);
    EXPECT_NE(frame.arrived, MonitorLink::Clock::time_point{});
    EXPECT_EQ(host.rxLights, 1);
    EXPECT_TRUE(host.status.isEmpty());
}

TEST_F(ExchangePass, lateByteIsHandedOverEmptyAndIsNotTested)
{
    state.ReadAddress = 0x020;
    link.Queue({0x02, 0x12});
    link.QueueSilence();
    link.Queue({0x56});
    Pass();
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_FALSE(host.frames[0].whole);
    EXPECT_FALSE(host.frames[0].bytes[1].has_value());
    EXPECT_EQ(host.tested, (Tested{{0x020, 0x12}, {0x022, 0x56}}));
}

TEST_F(ExchangePass, framesAfterTheLineWasFoundAgainFollowALoss)
{
    line = LineStep{};
    link.Queue({0x07, 0x03}); // the rest of a frame sent while nobody listened: dropped
    link.QueueSilence();
    link.Queue({0x00, 0x41}); // read to find the line, not handed over
    EXPECT_FALSE(Pass());
    link.QueueAfter(5ms, {0x00, 0x42});
    Pass();
    link.QueueAfter(5ms, {0x00, 0x43});
    Pass();
    ASSERT_EQ(host.frames.size(), 2u);
    EXPECT_TRUE(host.frames[0].followsLoss);
    EXPECT_FALSE(host.frames[1].followsLoss);
}

TEST_F(ExchangePass, statusIsEmptiedWhenTheFirstWaitEndsEvenWithoutAFrame)
{
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(host.status.isEmpty());
    EXPECT_EQ(host.rxLights, 0);
}

TEST_F(ExchangePass, ramTwoReadGoesOutAfterTheFrameAndMovesRamFramesToWindowTwo)
{
    state.ReadAddress = 0x020;
    Request(RamRead(2, 4, 0x028));
    link.Queue({0x07, 0, 0, 0, 0, 0, 0, 0, 0});
    Pass();
    EXPECT_EQ(link.written, (Bytes{0x83, 0x28}));
    EXPECT_FALSE(state.RequestPending);
    EXPECT_EQ(host.txLights, 1);

    link.QueueAfter(5ms, {0x03, 0xA1, 0xA2, 0xA3, 0xA4});
    Pass();
    EXPECT_TRUE(state.RamWindow2);
    ASSERT_EQ(host.frames.size(), 2u);
    EXPECT_EQ(host.frames[1].ramWindow, 2);
    EXPECT_EQ(host.frames[1].startAddress, 0x028);
    EXPECT_EQ(host.tested.back(), (std::pair<int, std::uint8_t>{0x028 + 3, 0xA4}));
    ASSERT_EQ(host.settled.size(), 1u);
    EXPECT_EQ(host.settled[0], std::pair(RamRead(2, 4, 0x028), RequestFate::Done));
}

// The frames are tested at the window they show: a read not yet shown to
// have taken effect does not move the addresses.
TEST_F(ExchangePass, bytesAreTestedAtTheWindowTheFramesShowUntilANewOneTakesEffect)
{
    Request(RamRead(1, 1, 0x030));
    link.Queue({0x00, 0x11});
    Pass();
    link.QueueAfter(5ms, {0x00, 0x12}); // the read took: one byte from 0x030
    Pass();
    Request(RamRead(1, 2, 0x040));
    link.QueueAfter(5ms, {0x00, 0x13}); // the read goes after this one
    Pass();
    link.QueueAfter(5ms, {0x00, 0x14}); // not taken: still one byte from 0x030
    Pass();
    EXPECT_EQ(host.frames[3].startAddress, 0x030);
    EXPECT_EQ(host.tested.back(), (std::pair<int, std::uint8_t>{0x030, 0x14}));
}

TEST_F(ExchangePass, requestWhileSilentWaitsForTheNextFrame)
{
    Request(MonitorRequest::Halt());
    Pass();
    Pass();
    EXPECT_TRUE(link.written.empty());
    EXPECT_TRUE(state.RequestPending);
    link.Queue({0x00, 0x11});
    Pass();
    EXPECT_EQ(link.written, Bytes{0x20});
    EXPECT_EQ(host.haltShown, 0); // not before a frame shows the target halted
    link.QueueAfter(5ms, {0x20, 0x11});
    Pass();
    EXPECT_EQ(host.haltShown, 1);
}

TEST_F(ExchangePass, unansweredHaltIsUsedUpButNotShown)
{
    link.answerWrites = false;
    Request(MonitorRequest::Halt());
    link.Queue({0x00, 0x11});
    Pass();
    EXPECT_EQ(link.written, Bytes{0x20});
    EXPECT_FALSE(state.RequestPending);
    EXPECT_EQ(host.haltShown, 0);
}

TEST_F(ExchangePass, eepromReadRemembersItWasEeprom)
{
    Request(MonitorRequest::Read(MonitorMemory::Eeprom, 0x010, 2));
    link.Queue({0x00, 0x11});
    Pass();
    EXPECT_TRUE(state.LastReadWasEeprom);
    Request(RamRead(1, 1, 0x020));
    link.Queue({0x80, 0x11});
    Pass();
    EXPECT_FALSE(state.LastReadWasEeprom);
    EXPECT_FALSE(state.RamWindow2);
}

TEST_F(ExchangePass, breakHitInTheSamePassSendsHaltInsteadOfTheUsersRequest)
{
    Request(MonitorRequest::Write(MonitorMemory::Ram, 0x030, 0x55));
    state.ReadAddress = 0x020;
    host.breakAt = 0x021;
    link.Queue({0x01, 0x00, 0x05});
    Pass();
    EXPECT_EQ(link.written, Bytes{0x20});
}

// When a request may go after a frame: judged by what the host saw of the
// line, whatever the adapter's pace.

struct LatenessCase {
    const char* name;
    std::chrono::microseconds heldUp; // the host, between reading the frame and its request
    bool sent;
};

// Frames that reach the host in one piece, 6 ms apart: the quiet the host
// learns is the target's listening gap. A request goes right after the
// frame unless the host was held up until too little of that gap was left
// for its command byte; then it waits for the next frame and goes there.
class RequestAfterWholeFrames : public ExchangePass, public testing::WithParamInterface<LatenessCase> {};

TEST_P(RequestAfterWholeFrames, goesWhileTheLearnedGapLastsAndOtherwiseAfterTheNextFrame)
{
    for (int frame = 0; frame < 3; ++frame) {
        link.QueueInOnePiece(6ms, {0x01, 0x11, 0x22});
        Pass();
    }
    ASSERT_TRUE(line.Known());
    Request(MonitorRequest::Halt());
    link.busyBeforeWrite = GetParam().heldUp;
    link.QueueInOnePiece(6ms, {0x01, 0x11, 0x22});
    Pass();
    ASSERT_FALSE(link.deadlines.empty());
    EXPECT_TRUE(link.deadlines.back().has_value()) << "a gap was learned: the request has a deadline";
    EXPECT_EQ(link.written, GetParam().sent ? Bytes{0x20} : Bytes{});
    if (!GetParam().sent) {
        link.busyBeforeWrite = {};
        link.QueueInOnePiece(6ms, {0x01, 0x11, 0x22});
        Pass();
        EXPECT_EQ(link.written, Bytes{0x20});
    }
    EXPECT_FALSE(state.RequestPending);
}

INSTANTIATE_TEST_SUITE_P(HostLateness, RequestAfterWholeFrames,
                         testing::Values(LatenessCase{"atOnce", 0us, true}, LatenessCase{"oneMsLate", 1000us, true},
                                         LatenessCase{"pastTheGap", 5000us, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// One answer that came later than the whole quiet (a busy moment) must not
// hold back every later request: none would go, and no answer would come
// to learn better from.
TEST_F(ExchangePass, anAnswerLaterThanTheWholeGapLeavesTheNextRequestFreeToGo)
{
    ASSERT_NO_FATAL_FAILURE(RunAnsweredLate(10ms));
    Request(MonitorRequest::Step());
    link.busyBeforeWrite = 500us;
    PassWholeFrames(1);
    EXPECT_EQ(link.written, (Bytes{CmdRun, 0x40}));
    EXPECT_TRUE(link.deadlines.back().has_value()); // the gap still holds it, without the latency
}

// Answers made late by a busy moment, but not by the whole quiet, leave a
// deadline too early for a host that stays busy; no answer comes to learn
// better from while nothing goes. A request held back forgets them, one
// per frame, and then goes.
TEST_F(ExchangePass, aRequestHeldBackByLateAnswersGoesOnceTheyAreForgotten)
{
    ASSERT_NO_FATAL_FAILURE(RunAnsweredLate(1ms));
    Request(MonitorRequest::Step());
    link.busyBeforeWrite = 1200us;
    PassWholeFrames(1);
    EXPECT_EQ(link.written, Bytes{CmdRun}) << "held back: the learned latency leaves less than 1.2 ms";
    for (int frame = 0; frame < 3 && state.RequestPending; ++frame)
        PassWholeFrames(1);
    EXPECT_EQ(link.written, (Bytes{CmdRun, 0x40}));
}

TEST_F(ExchangePass, withNoGapLearnedYetTheRequestGoesRightAfterTheFrameWithoutADeadline)
{
    Request(MonitorRequest::Halt());
    link.busyBeforeWrite = 3ms;
    link.QueueInOnePiece(4ms, {0x00, 0x11});
    Pass();
    EXPECT_EQ(link.written, Bytes{0x20});
    ASSERT_EQ(link.deadlines.size(), 1u);
    EXPECT_FALSE(link.deadlines.front().has_value());
}

TEST_F(ExchangePass, aByteAlreadyWaitingAfterTheFrameHoldsTheRequestForThatFrame)
{
    Request(MonitorRequest::Halt());
    link.QueueInOnePiece(4ms, {0x00, 0x11, 0x00, 0x12}); // two frames handed over together
    Pass();
    EXPECT_TRUE(link.written.empty());
    Pass();
    EXPECT_EQ(host.frames.back().bytes[0], 0x12);
    EXPECT_EQ(link.written, Bytes{0x20});
}

// After a Halt or Run the frames tell what the target did: an answer that
// came late, or a header taken for it, says nothing. One that did not take
// goes once more; the buttons follow the frames.
struct ConfirmCase {
    const char* name;
    std::uint8_t command;
    std::vector<int> headersAfter; // the headers of the frames after the request
    int sends;
    int haltShown;
    int runShown;
};

class RunStateConfirmed : public ExchangePass, public testing::WithParamInterface<ConfirmCase> {};

TEST_P(RunStateConfirmed, byTheFramesAfterTheRequestAndResentOnceWhenTheyContradictIt)
{
    const ConfirmCase& c = GetParam();
    Request(c.command == CmdHalt ? MonitorRequest::Halt() : MonitorRequest::Run());
    link.Queue({c.command == CmdHalt ? 0x00 : 0x20, 0x11});
    Pass();
    for (const int header : c.headersAfter) {
        link.QueueAfter(5ms, {header, 0x11});
        Pass();
    }
    EXPECT_EQ(link.written, Bytes(static_cast<std::size_t>(c.sends), c.command));
    EXPECT_EQ(host.haltShown, c.haltShown);
    EXPECT_EQ(host.runShown, c.runShown);
    EXPECT_FALSE(state.RequestPending);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RunStateConfirmed,
    testing::Values(ConfirmCase{"haltShownByTheNextFrame", CmdHalt, {0x20, 0x20}, 1, 1, 0},
                    ConfirmCase{"haltNotTakenGoesAgain", CmdHalt, {0x00, 0x20, 0x20}, 2, 1, 0},
                    ConfirmCase{"haltNotTakenTwiceShowsRunning", CmdHalt, {0x00, 0x00, 0x00, 0x00}, 2, 0, 1},
                    ConfirmCase{"runShownByTheNextFrame", CmdRun, {0x00, 0x00}, 1, 0, 0},
                    ConfirmCase{"runNotTakenTwiceShowsHalted", CmdRun, {0x20, 0x20, 0x20, 0x20}, 2, 1, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ExchangePass, aRequestThatFindsNoMomentToGoWithinASecondIsGivenUpAndTheUserTold)
{
    Request(MonitorRequest::Halt());
    link.tooLateForTheGap = true;
    link.Queue({0x00, 0x11});
    Pass();
    EXPECT_EQ(host.notSent, 0);
    EXPECT_TRUE(state.RequestPending);
    state.RequestMadeAt -= kRequestPatience; // as if a second of frames had passed
    link.QueueAfter(5ms, {0x00, 0x11});
    Pass();
    EXPECT_EQ(host.notSent, 1);
    EXPECT_FALSE(state.RequestPending);
    EXPECT_TRUE(link.written.empty());
}

// Where the pass stands on the line: what it drops, when it takes a header,
// and when it no longer knows.

TEST_F(ExchangePass, withTheLineNotKnownItDropsWhatWaitsAndShowsFramesOnlyAfterOneEndedWhereItsHeaderSaid)
{
    line.where = LineStep::Where::Unknown;
    state.ReadAddress = 0x020;
    link.Queue({0x07, 0x03, 0x03}); // the rest of a frame sent while nobody listened
    link.QueueSilence();
    link.Queue({0x00, 0x41}); // whole, and quiet after it: frames start after it
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(line.Known());
    EXPECT_EQ(link.discarded, 3);
    link.Queue({0x00, 0x42});
    EXPECT_TRUE(Pass());
    ASSERT_EQ(host.frames.size(), 1u); // only the frame after the one that showed the start
    EXPECT_EQ(host.frames[0].bytes[0], 0x42);
    EXPECT_EQ(host.tested, (Tested{{0x020, 0x42}}));
}

TEST_F(ExchangePass, aFrameThatDoesNotEndWhereItsHeaderSaysIsNoStartAndTheSearchBeginsAgain)
{
    line.where = LineStep::Where::Unknown;
    link.QueueSilence(); // a sender held up inside a frame looks quiet ...
    link.Queue({0x00, 0x05, 0x06, 0x07}); // ... and a data byte is taken for a header
    EXPECT_FALSE(Pass());
    EXPECT_EQ(line.where, LineStep::Where::Unknown);
    EXPECT_TRUE(host.frames.empty());
}

TEST_F(ExchangePass, withTheLineQuietAndNothingComingThePassWaitsWithoutDroppingAnything)
{
    line.where = LineStep::Where::Quiet;
    EXPECT_FALSE(Pass());
    EXPECT_EQ(line.where, LineStep::Where::Quiet);
    EXPECT_TRUE(host.status.isEmpty());
}

TEST_F(ExchangePass, moreThanTheInputQueueWaitingIsDroppedAndTheFrameStartFoundAgain)
{
    for (int frame = 0; frame < 29; ++frame) // 261 bytes
        link.Queue({0x07, 3, 3, 3, 3, 3, 3, 3, 3});
    link.QueueSilence();
    link.Queue({0x00, 0x41});
    EXPECT_FALSE(Pass());
    EXPECT_EQ(link.discarded, 261);
    EXPECT_TRUE(line.Known());
    EXPECT_TRUE(host.frames.empty());
}

TEST_F(ExchangePass, noRequestGoesAfterAFrameWithAByteMissingAndTheLineIsNoLongerKnown)
{
    Request(MonitorRequest::Halt());
    link.Queue({0x01, 0x12});
    link.QueueSilence();
    Pass();
    EXPECT_TRUE(link.written.empty());
    EXPECT_TRUE(state.RequestPending);
    EXPECT_FALSE(line.Known());
}

TEST_F(ExchangePass, anUnansweredByteLeavesTheLineNotKnown)
{
    link.answeredBytes = 1; // only the command byte is answered
    link.Queue({0x00, 0x11});
    Request(MonitorRequest::Read(MonitorMemory::Eeprom, 0x010, 1));
    Pass();
    EXPECT_EQ(link.written, (Bytes{0xA1 - 1, 0x10}));
    EXPECT_FALSE(state.RequestPending); // used up
    EXPECT_FALSE(line.Known());
}

// A write cut off after its command byte (the target stopped waiting for
// the rest) goes once more after the host has found its place again; cut
// off twice, it is used up and the user told.
TEST_F(ExchangePass, aWriteCutOffAfterItsCommandGoesOnceMore)
{
    link.answeredBytes = 1;
    Request(MonitorRequest::Write(MonitorMemory::Ram, 0x030, 0x55));
    link.Queue({0x00, 0x11});
    Pass();
    EXPECT_EQ(link.written, (Bytes{0xC0, 0x30}));
    EXPECT_TRUE(state.RequestPending);
    EXPECT_FALSE(line.Known());
    line.where = LineStep::Where::InStep; // found again
    link.answeredBytes = -1;
    link.QueueAfter(5ms, {0x00, 0x11});
    Pass();
    EXPECT_EQ(link.written, (Bytes{0xC0, 0x30, 0xC0, 0x30, 0x55}));
    EXPECT_FALSE(state.RequestPending);
    EXPECT_EQ(host.notSent, 0);
}

TEST_F(ExchangePass, aWriteCutOffTwiceIsUsedUp)
{
    Request(MonitorRequest::Write(MonitorMemory::Ram, 0x030, 0x55));
    for (int attempt = 0; attempt < 2; ++attempt) {
        link.answeredBytes = 2 * attempt + 1; // each attempt's command byte only
        line.where = LineStep::Where::InStep;
        link.QueueAfter(5ms, {0x00, 0x11});
        Pass();
    }
    EXPECT_EQ(link.written.size(), 4u); // the command and the address byte, twice
    EXPECT_FALSE(state.RequestPending);
    EXPECT_EQ(host.notSent, 1); // and the user is told
}

TEST_F(ExchangePass, aRequestTheHostCameTooLateForWaitsForTheNextFrame)
{
    Request(MonitorRequest::Halt());
    link.tooLateForTheGap = true;
    link.Queue({0x00, 0x11});
    Pass();
    EXPECT_TRUE(link.written.empty());
    EXPECT_TRUE(state.RequestPending);
    EXPECT_EQ(host.txLights, 0);
    EXPECT_TRUE(line.Known());
    link.tooLateForTheGap = false;
    link.QueueAfter(5ms, {0x00, 0x11});
    Pass();
    EXPECT_EQ(link.written, Bytes{0x20});
    EXPECT_FALSE(state.RequestPending);
}

TEST(ExchangeLoop, startsByDroppingWhatWaitedAndTwoRequestsBetweenTwoFramesSendOnlyTheSecond)
{
    ScriptedLink link;
    Exchange exchange;
    RecordingHost host(link);
    exchange.Observe(host);
    link.Queue({0x00, 0x11}); // sent before the exchange started
    host.betweenPasses = [&](int pass) {
        if (pass == 1)
            link.Queue({0x00, 0x22}); // shows where frames start
        if (pass == 2) {
            exchange.Request(MonitorRequest::Run());
            exchange.Request(MonitorRequest::Step());
            link.Queue({0x00, 0x33});
        }
        host.mayGoOn = pass < 3;
    };
    exchange.Begin();
    exchange.Loop(host);
    EXPECT_EQ(link.discarded, 2);
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_EQ(host.frames[0].bytes[0], 0x33);
    EXPECT_EQ(host.rxLights, 1);
    EXPECT_EQ(link.written, Bytes{0x40});
}

TEST(ExchangeLoop, releaseEndsTheLoopAfterThePassWithNothingMoreSent)
{
    ScriptedLink link;
    Exchange exchange;
    RecordingHost host(link);
    host.betweenPasses = [&](int pass) {
        if (pass == 1) {
            for (int i = 0; i < 6; ++i) { // the first shows where frames start
                link.Queue({0x00, 0x11});
                link.QueueSilence();
            }
        }
        if (pass == 3) {
            exchange.Request(MonitorRequest::Run()); // made in the same event processing ...
            host.mayGoOn = false;                    // ... as the release
        }
    };
    exchange.Begin();
    exchange.Loop(host);
    EXPECT_EQ(host.passes, 3);
    EXPECT_TRUE(link.written.empty());
    EXPECT_EQ(link.incoming.size(), 13u); // four frames (and their gaps) never read
}
} // namespace
