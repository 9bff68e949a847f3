#include "monitor/exchange/exchangepass.h"
#include "monitor/exchange/requests.h"
#include "monitor/support/scriptedlink.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>

namespace {
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Row = std::array<QString, 8>;

// Grids as plain text rows, lamps as counters, and a loop host whose event
// processing runs whatever the test wants to happen between passes.
class RecordingHost : public ExchangeHost {
public:
    explicit RecordingHost(ScriptedLink& link)
        : m_link(link)
    {
    }
    void ClearStatus() override { status.clear(); }
    void LightRxLamp() override { ++rxLights; }
    void LightTxLamp() override { ++txLights; }
    void ShowCell(FrameGrid grid, int column, const QString& text) override
    {
        grids[grid][static_cast<std::size_t>(column)] = text;
    }
    void CheckBreaks(int address, std::uint8_t value) override
    {
        tested.emplace_back(address, value);
        if (breakAt && *breakAt == address)
            RequestHalt(*state);
    }
    void ShowHalted() override { ++haltShown; }
    void ShowRunning() override { ++runShown; }
    void ReportRequestNotSent() override { ++notSent; }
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
    std::map<FrameGrid, Row> grids;
    std::vector<std::pair<int, std::uint8_t>> tested;

private:
    ScriptedLink& m_link;
};

class ExchangePass : public testing::Test {
protected:
    ExchangePass() { host.state = &state; }
    bool Pass() { return RunExchangePass(link, state, host, line); }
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
        RequestRun(state);
        PassWholeFrames(1);
        ASSERT_EQ(link.written, Bytes{CmdRun});
        link.answerLatency = {};
        PassWholeFrames(3);
    }

    ScriptedLink link;
    ExchangeState state;
    RecordingHost host{link};
    LineStep line{LineStep::Where::InStep, {}};
};

TEST_F(ExchangePass, shortRamFrameFillsTheRestWithDashes)
{
    link.Queue({0x02, 0x12, 0x34, 0x56});
    EXPECT_TRUE(Pass());
    const Row expected{"12", "34", "56", "--", "--", "--", "--", "--"};
    EXPECT_EQ(host.grids[FrameGrid::Ram1], expected);
    EXPECT_EQ(host.rxLights, 1);
    EXPECT_TRUE(host.status.isEmpty());
}

TEST_F(ExchangePass, eightEepromBytesFillEveryCellWithoutDashes)
{
    link.Queue({0x87, 1, 2, 3, 4, 5, 6, 7, 0xFF});
    Pass();
    const Row expected{"01", "02", "03", "04", "05", "06", "07", "FF"};
    EXPECT_EQ(host.grids[FrameGrid::Eeprom], expected);
    EXPECT_TRUE(host.tested.empty()); // EEPROM bytes are never tested
}

TEST_F(ExchangePass, lateByteLeavesItsCellAndIsNotTested)
{
    host.grids[FrameGrid::Ram1][1] = "77";
    state.ReadAddress = 0x020;
    link.Queue({0x02, 0x12});
    link.QueueSilence();
    link.Queue({0x56});
    Pass();
    EXPECT_EQ(host.grids[FrameGrid::Ram1][1], "77");
    EXPECT_EQ(host.grids[FrameGrid::Ram1][2], "56");
    const std::vector<std::pair<int, std::uint8_t>> tested{{0x020, 0x12}, {0x022, 0x56}};
    EXPECT_EQ(host.tested, tested);
}

TEST_F(ExchangePass, haltedFramesAreShownButNotTested)
{
    link.Queue({0x20, 0x03});
    Pass();
    EXPECT_EQ(host.grids[FrameGrid::Ram1][0], "03");
    EXPECT_TRUE(host.tested.empty());
}

TEST_F(ExchangePass, statusIsEmptiedWhenTheFirstWaitEndsEvenWithoutAFrame)
{
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(host.status.isEmpty());
    EXPECT_EQ(host.rxLights, 0);
}

TEST_F(ExchangePass, ramTwoReadGoesOutAfterTheFrameAndMovesRamFramesToWindowTwo)
{
    RequestRamRead(state, 2, "4", "028");
    link.Queue({0x07, 0, 0, 0, 0, 0, 0, 0, 0});
    Pass();
    EXPECT_EQ(link.written, (Bytes{0x83, 0x28}));
    EXPECT_FALSE(state.RequestPending);
    EXPECT_EQ(host.txLights, 1);

    link.QueueAfter(5ms, {0x03, 0xA1, 0xA2, 0xA3, 0xA4});
    Pass();
    EXPECT_TRUE(state.RamWindow2);
    EXPECT_EQ(host.grids[FrameGrid::Ram2][3], "A4");
    EXPECT_EQ(host.grids[FrameGrid::Ram2][4], "--");
    EXPECT_EQ(host.tested.back(), (std::pair<int, std::uint8_t>{0x028 + 3, 0xA4}));
}

TEST_F(ExchangePass, requestWhileSilentWaitsForTheNextFrame)
{
    RequestHalt(state);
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
    RequestHalt(state);
    link.Queue({0x00, 0x11});
    Pass();
    EXPECT_EQ(link.written, Bytes{0x20});
    EXPECT_FALSE(state.RequestPending);
    EXPECT_EQ(host.haltShown, 0);
}

TEST_F(ExchangePass, eepromReadRemembersItWasEeprom)
{
    RequestEepromRead(state, "2", "010");
    link.Queue({0x00, 0x11});
    Pass();
    EXPECT_TRUE(state.LastReadWasEeprom);
    RequestRamRead(state, 1, "1", "020");
    link.Queue({0x80, 0x11});
    Pass();
    EXPECT_FALSE(state.LastReadWasEeprom);
    EXPECT_FALSE(state.RamWindow2);
}

TEST_F(ExchangePass, breakHitInTheSamePassSendsHaltInsteadOfTheUsersRequest)
{
    RequestRamWrite(state, "55", "030");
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
    RequestHalt(state);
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
    RequestStep(state);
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
    RequestStep(state);
    link.busyBeforeWrite = 1200us;
    PassWholeFrames(1);
    EXPECT_EQ(link.written, Bytes{CmdRun}) << "held back: the learned latency leaves less than 1.2 ms";
    for (int frame = 0; frame < 3 && state.RequestPending; ++frame)
        PassWholeFrames(1);
    EXPECT_EQ(link.written, (Bytes{CmdRun, 0x40}));
}

TEST_F(ExchangePass, withNoGapLearnedYetTheRequestGoesRightAfterTheFrameWithoutADeadline)
{
    RequestHalt(state);
    link.busyBeforeWrite = 3ms;
    link.QueueInOnePiece(4ms, {0x00, 0x11});
    Pass();
    EXPECT_EQ(link.written, Bytes{0x20});
    ASSERT_EQ(link.deadlines.size(), 1u);
    EXPECT_FALSE(link.deadlines.front().has_value());
}

TEST_F(ExchangePass, aByteAlreadyWaitingAfterTheFrameHoldsTheRequestForThatFrame)
{
    RequestHalt(state);
    link.QueueInOnePiece(4ms, {0x00, 0x11, 0x00, 0x12}); // two frames handed over together
    Pass();
    EXPECT_TRUE(link.written.empty());
    Pass();
    EXPECT_EQ(host.grids[FrameGrid::Ram1][0], "12");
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
    (c.command == CmdHalt ? RequestHalt : RequestRun)(state);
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
    RequestHalt(state);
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
    EXPECT_EQ(host.grids[FrameGrid::Ram1][0], "42");
    const std::vector<std::pair<int, std::uint8_t>> tested{{0x020, 0x42}}; // only the frame shown
    EXPECT_EQ(host.tested, tested);
}

TEST_F(ExchangePass, aFrameThatDoesNotEndWhereItsHeaderSaysIsNoStartAndTheSearchBeginsAgain)
{
    line.where = LineStep::Where::Unknown;
    link.QueueSilence(); // a sender held up inside a frame looks quiet ...
    link.Queue({0x00, 0x05, 0x06, 0x07}); // ... and a data byte is taken for a header
    EXPECT_FALSE(Pass());
    EXPECT_EQ(line.where, LineStep::Where::Unknown);
    EXPECT_TRUE(host.grids.empty());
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
    EXPECT_TRUE(host.grids.empty());
}

TEST_F(ExchangePass, noRequestGoesAfterAFrameWithAByteMissingAndTheLineIsNoLongerKnown)
{
    RequestHalt(state);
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
    RequestEepromRead(state, "1", "010");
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
    RequestRamWrite(state, "55", "030");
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
    RequestRamWrite(state, "55", "030");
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
    RequestHalt(state);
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
    ExchangeState state;
    RecordingHost host(link);
    link.Queue({0x00, 0x11}); // sent before the exchange started
    host.betweenPasses = [&](int pass) {
        if (pass == 1)
            link.Queue({0x00, 0x22}); // shows where frames start
        if (pass == 2) {
            RequestRun(state);
            RequestStep(state);
            link.Queue({0x00, 0x33});
        }
        host.mayGoOn = pass < 3;
    };
    RunExchangeLoop(host, state);
    EXPECT_EQ(link.discarded, 2);
    EXPECT_EQ(host.grids[FrameGrid::Ram1][0], "33");
    EXPECT_EQ(host.rxLights, 1);
    EXPECT_EQ(link.written, Bytes{0x40});
}

TEST(ExchangeLoop, releaseEndsTheLoopAfterThePassWithNothingMoreSent)
{
    ScriptedLink link;
    ExchangeState state;
    RecordingHost host(link);
    host.betweenPasses = [&](int pass) {
        if (pass == 1) {
            for (int i = 0; i < 6; ++i) { // the first shows where frames start
                link.Queue({0x00, 0x11});
                link.QueueSilence();
            }
        }
        if (pass == 3) {
            RequestRun(state);  // made in the same event processing ...
            host.mayGoOn = false; // ... as the release
        }
    };
    RunExchangeLoop(host, state);
    EXPECT_EQ(host.passes, 3);
    EXPECT_TRUE(link.written.empty());
    EXPECT_EQ(link.incoming.size(), 13u); // four frames (and their gaps) never read
}
} // namespace
