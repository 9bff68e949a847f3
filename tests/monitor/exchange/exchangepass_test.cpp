#include "monitor/exchange/exchange.h"
#include "monitor/exchange/requests.h"
#include "monitor/support/scriptedlink.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Tested = std::vector<std::pair<int, std::uint8_t>>;
using Fate = RequestFate;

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
    void ShowHalted() override { shown.push_back("halted"); }
    void ShowRunning() override { shown.push_back("running"); }
    void RequestSettled(const MonitorRequest& request, RequestFate fate) override
    {
        settled.emplace_back(request, fate);
    }
    MonitorLink& Link() override { return m_link; }
    bool ExchangeMayGoOn() override { return mayGoOn; }
    void ProcessEvents() override
    {
        ++passes;
        if (betweenPasses)
            betweenPasses(passes);
    }
    // What the host saw while it found its place is not the test's.
    void Forget()
    {
        frames.clear();
        tested.clear();
        shown.clear();
        settled.clear();
        rxLights = txLights = 0;
    }
    std::vector<Fate> Fates() const
    {
        std::vector<Fate> fates;
        for (const auto& [request, fate] : settled)
            fates.push_back(fate);
        return fates;
    }

    ExchangeState* state = nullptr;
    std::optional<int> breakAt;
    QString status = "Отключите MCLR";
    int rxLights = 0;
    int txLights = 0;
    int passes = 0;
    bool mayGoOn = true;
    std::function<void(int pass)> betweenPasses;
    std::vector<MonitorFrame> frames;
    Tested tested;
    std::vector<std::string> shown;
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
    // One frame, its bytes at the line's pace `quiet` after the byte before,
    // read in a pass.
    bool Frame(const std::vector<int>& bytes, std::chrono::microseconds quiet = 5ms)
    {
        link.QueueAfter(quiet, bytes);
        return Pass();
    }
    // The same handed over in one piece.
    bool WholeFrame(const std::vector<int>& bytes, std::chrono::microseconds quiet = 6ms)
    {
        link.QueueInOnePiece(quiet, bytes);
        return Pass();
    }
    // Frames that agree, read until the pass trusts where they start (the
    // third); then what the host saw meanwhile is forgotten.
    void FindPlace(const std::vector<int>& frame = {0x00, 0x11}, bool inOnePiece = false)
    {
        for (int i = 0; i < 3; ++i)
            inOnePiece ? WholeFrame(frame) : Frame(frame);
        ASSERT_TRUE(line.Known());
        host.Forget();
    }
    // After the place was found, a Run whose answer comes `latency` late:
    // the host learns that latency too.
    void RunAnsweredLate(std::chrono::microseconds latency)
    {
        FindPlace({0x01, 0x11, 0x22}, true);
        WholeFrame({0x01, 0x11, 0x22});
        link.answerLatency = latency;
        Request(MonitorRequest::Run());
        WholeFrame({0x01, 0x11, 0x22});
        ASSERT_EQ(link.written, Bytes{CmdRun});
        link.answerLatency = {};
        for (int frame = 0; frame < 3; ++frame)
            WholeFrame({0x01, 0x11, 0x22});
        ASSERT_EQ(host.Fates(), std::vector<Fate>{Fate::Done});
    }

    ScriptedLink link;
    ExchangeState state;
    RecordingHost host{link};
    LineStep line;
    FrameObservers observers;
};

// ---- Frames as they are handed over ------------------------------------------

TEST_F(ExchangePass, aFrameIsHandedOverWithItsHeaderBytesAndWindow)
{
    state.ReadAddress = 0x020;
    FindPlace({0x5A, 0x12, 0x34, 0x56}); // bits 3, 4 and 6 set, as the target may send them
    EXPECT_TRUE(Frame({0x5A, 0x12, 0x34, 0x56}));
    ASSERT_EQ(host.frames.size(), 1u);
    const MonitorFrame& frame = host.frames.front();
    EXPECT_EQ(frame.headerByte, 0x5A);
    EXPECT_EQ(frame.Count(), 3);
    EXPECT_FALSE(frame.Halted());
    EXPECT_FALSE(frame.Eeprom());
    EXPECT_EQ(frame.startAddress, 0x020);
    EXPECT_FALSE(frame.startKnown); // no read has taken effect yet
    EXPECT_EQ(frame.ramWindow, 1);
    EXPECT_TRUE(frame.whole);
    EXPECT_FALSE(frame.followsLoss);
    EXPECT_EQ(frame.bytes[2], 0x56);
    EXPECT_NE(frame.arrived, MonitorLink::Clock::time_point{});
    EXPECT_EQ(host.rxLights, 1);
    EXPECT_TRUE(host.status.isEmpty());
}

// After a byte that came too late the next one read may be a later byte or
// the next header: nothing after the gap is shown or tested, and the host
// looks for its place again.
TEST_F(ExchangePass, aFrameWithALateByteShowsOnlyWhatCameBeforeIt)
{
    state.ReadAddress = 0x020;
    FindPlace({0x02, 0x11, 0x11, 0x11});
    link.QueueAfter(5ms, {0x02, 0x12});
    link.QueueSilence();
    link.Queue({0x56});
    Pass();
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_FALSE(host.frames[0].whole);
    EXPECT_EQ(host.frames[0].bytes[0], 0x12);
    EXPECT_FALSE(host.frames[0].bytes[1].has_value());
    EXPECT_FALSE(host.frames[0].bytes[2].has_value());
    EXPECT_EQ(host.tested, (Tested{{0x020, 0x12}}));
    EXPECT_FALSE(line.Known());
}

TEST_F(ExchangePass, statusIsEmptiedWhenTheFirstWaitEndsEvenWithoutAFrame)
{
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(host.status.isEmpty());
    EXPECT_EQ(host.rxLights, 0);
}

// ---- Finding the place on the line -------------------------------------------

TEST_F(ExchangePass, whatWaitedIsDroppedAndFramesAreShownOnceThreeAgreeWithTheQuietBeforeTheirHeaders)
{
    state.ReadAddress = 0x020;
    link.QueueStale({0x07, 0x03, 0x03}); // the rest of a frame sent while nobody listened
    for (const int value : {0x41, 0x42})
        EXPECT_FALSE(Frame({0x00, value})) << "on trial: not shown";
    EXPECT_EQ(link.discarded, 3);
    EXPECT_FALSE(line.Known());
    EXPECT_TRUE(Frame({0x00, 0x43}));
    EXPECT_TRUE(line.Known());
    EXPECT_TRUE(Frame({0x00, 0x44}));
    ASSERT_EQ(host.frames.size(), 2u);
    EXPECT_EQ(host.frames[0].bytes[0], 0x43);
    EXPECT_TRUE(host.frames[0].followsLoss);
    EXPECT_FALSE(host.frames[1].followsLoss);
    EXPECT_EQ(host.tested, (Tested{{0x020, 0x43}, {0x020, 0x44}}));
}

// The target's stream as an adapter hands it over: frames with `gap` before
// each header, crossing the line at its pace, handed over byte by byte as
// they cross (no latencies) or in packets, each opened by the first byte to
// cross after the last was handed over and handed over a latency later (the
// latencies taken in turn), as a USB adapter does. The search finds the line
// quiet before the first byte.
void QueueStream(ScriptedLink& link, const std::vector<int>& stream, std::chrono::microseconds gap,
                 const std::vector<std::chrono::microseconds>& latencies, int frameLength)
{
    std::vector<std::pair<std::chrono::microseconds, int>> line;
    std::chrono::microseconds crossed{0};
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const bool header = (stream.size() - i) % static_cast<std::size_t>(frameLength) == 0;
        crossed += (header ? gap : 0us) + link.ByteTime();
        line.emplace_back(crossed, stream[i]);
    }
    link.QueueSilence();
    std::chrono::microseconds handedOver{0};
    for (std::size_t i = 0, packet = 0; i < line.size(); ++packet) {
        const auto at = latencies.empty() ? line[i].first : line[i].first + latencies[packet % latencies.size()];
        std::vector<int> bytes;
        for (; i < line.size() && line[i].first <= at; ++i)
            bytes.push_back(line[i].second);
        link.QueueInOnePiece(at - handedOver + (packet == 0 ? 3ms : 0us), bytes);
        handedOver = at;
    }
}

// A running target streams 0x5F and 8 bytes, the last 0x37. That data byte
// passes for a header: 0x37 announces 8 bytes of a halted target, so each
// "frame" from it ends just before the next 0x37, and every header agrees.
// But the target is quiet before its real headers, which lie inside those
// "frames", more often than anywhere else, and a quiet no adapter makes
// can only be a gap between frames. Found from a 0x37, the place is never
// trusted: nothing is shown, and a Halt the target dropped is never shown
// as done. Found from a header, the frames are shown.
struct StreamCase {
    const char* name;
    std::chrono::microseconds gap;
    std::vector<std::chrono::microseconds> latencies;
};

void PrintTo(const StreamCase& c, std::ostream* out)
{
    *out << c.name;
}

class FalseHeader : public ExchangePass, public testing::WithParamInterface<StreamCase> {
protected:
    void Stream(bool fromFalseHeader)
    {
        const std::vector<int> frame{0x5F, 1, 2, 3, 4, 5, 6, 7, 0x37};
        std::vector<int> stream;
        if (fromFalseHeader)
            stream.push_back(0x37);
        for (int repeat = 0; repeat < 14; ++repeat)
            stream.insert(stream.end(), frame.begin(), frame.end());
        QueueStream(link, stream, GetParam().gap, GetParam().latencies, static_cast<int>(frame.size()));
        for (int pass = 0; pass < 60 && !link.incoming.empty(); ++pass)
            Pass();
    }
};

TEST_P(FalseHeader, aDataByteThatPassesForAHeaderIsNeverTrusted)
{
    link.answerWrites = false; // the target drops the Halt: it comes while it sends
    Request(MonitorRequest::Halt());
    Stream(true);
    for (const MonitorFrame& shown : host.frames)
        EXPECT_NE(shown.headerByte, 0x37);
    EXPECT_TRUE(std::none_of(host.settled.begin(), host.settled.end(),
                             [](const auto& settled) { return settled.second == Fate::Done; }));
    EXPECT_TRUE(std::find(host.shown.begin(), host.shown.end(), "halted") == host.shown.end());
}

TEST_P(FalseHeader, framesFoundFromAHeaderAreShown)
{
    Stream(false);
    EXPECT_GE(host.frames.size(), 5u);
    for (const MonitorFrame& shown : host.frames)
        EXPECT_EQ(shown.headerByte, 0x5F);
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, FalseHeader,
    testing::Values(StreamCase{"pacedBytes", 4ms, {}},
                    StreamCase{"packetsLateByTurnsWithAShortGap", 4ms, {12ms, 16ms, 14ms, 13ms, 15ms}},
                    StreamCase{"packetsLateByDriftingTurnsWithAShortGap", 4ms, {3ms, 9ms, 5ms, 11ms, 7ms, 2ms, 13ms}},
                    StreamCase{"packetsEndingInsideFramesWithAGapNoAdapterMakes", 25ms, {5ms}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ExchangePass, aFrameThatDoesNotEndWhereItsHeaderSaysIsNoStartAndTheSearchBeginsAgain)
{
    link.QueueSilence(); // a sender held up inside a frame looks quiet ...
    link.Queue({0x00, 0x05, 0x06, 0x07}); // ... and a data byte is taken for a header
    Pass();
    Pass();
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
    FindPlace();
    for (int frame = 0; frame < 29; ++frame) // 261 bytes
        link.QueueStale({0x07, 3, 3, 3, 3, 3, 3, 3, 3});
    EXPECT_FALSE(Frame({0x00, 0x41}));
    EXPECT_EQ(link.discarded, 261);
    EXPECT_FALSE(line.Known());
    EXPECT_TRUE(host.frames.empty());
}

// The routine changes its header only for a request: frames whose headers
// differ with none between them are out of step.
TEST_F(ExchangePass, aHeaderThatChangesWithNoRequestEndsTheTrustAndIsNotShown)
{
    FindPlace();
    EXPECT_FALSE(Frame({0x27, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(line.Known());
    EXPECT_TRUE(host.frames.empty());
}

// A byte the line repeats shifts every frame after it by one, and here the
// byte the shifted frames start with is the header's own value: the headers
// still agree. The gap between frames now lies inside them, where the link
// had shown quiets only before headers: after two such frames the place is
// lost, so a shifted frame is shown once at most.
TEST_F(ExchangePass, framesShiftedByARepeatedByteAreNotShownForLong)
{
    const std::vector<int> frame{0x07, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x07};
    FindPlace(frame);
    for (int i = 0; i < 3; ++i)
        Frame(frame);
    Frame({0x07, 0x11, 0x12, 0x13, 0x13, 0x14, 0x15, 0x16, 0x17, 0x07}); // the line repeats 0x13
    for (int i = 0; i < 3; ++i)
        Frame(frame);
    const auto shifted = std::count_if(host.frames.begin(), host.frames.end(),
                                       [](const MonitorFrame& shown) { return shown.bytes[0] == 0x07; });
    EXPECT_LE(shifted, 1);
    EXPECT_FALSE(line.Known());
}

// ---- Requests in the gap after a frame ---------------------------------------

TEST_F(ExchangePass, ramTwoReadGoesOutAfterAFrameAndMovesRamFramesToWindowTwo)
{
    state.ReadAddress = 0x020;
    FindPlace({0x07, 0, 0, 0, 0, 0, 0, 0, 0});
    Request(RamRead(2, 4, 0x028));
    Frame({0x07, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(link.written, (Bytes{0x83, 0x28}));
    EXPECT_FALSE(state.RequestPending);
    EXPECT_EQ(host.txLights, 1);

    Frame({0x03, 0xA1, 0xA2, 0xA3, 0xA4}); // shows the read's shape: shown in its window ...
    ASSERT_EQ(host.frames.size(), 2u);
    EXPECT_EQ(host.frames[1].ramWindow, 2);
    EXPECT_EQ(host.frames[1].startAddress, 0x028);
    EXPECT_TRUE(host.frames[1].startKnown);
    EXPECT_TRUE(host.settled.empty()); // ... and taken as done once the next frame agrees
    Frame({0x03, 0xA1, 0xA2, 0xA3, 0xA5});
    EXPECT_TRUE(state.RamWindow2);
    EXPECT_EQ(host.tested.back(), (std::pair<int, std::uint8_t>{0x028 + 3, 0xA5}));
    ASSERT_EQ(host.settled.size(), 1u);
    EXPECT_EQ(host.settled[0], std::pair(RamRead(2, 4, 0x028), Fate::Done));
}

// The frames are tested at the window they show: a read that frames do not
// show to have taken effect does not move the addresses.
TEST_F(ExchangePass, bytesAreTestedAtTheWindowTheFramesShowUntilANewOneTakesEffect)
{
    Request(RamRead(1, 1, 0x030));
    FindPlace(); // the read goes after the frame that shows the place
    Frame({0x00, 0x12});
    Frame({0x00, 0x13}); // a look-alike read, answered: from 0x030 now
    Request(RamRead(1, 2, 0x040));
    Frame({0x00, 0x14}); // the read goes after this one
    Frame({0x00, 0x15}); // not taken: still one byte from 0x030
    EXPECT_EQ(host.frames.back().startAddress, 0x030);
    EXPECT_EQ(host.tested.back(), (std::pair<int, std::uint8_t>{0x030, 0x15}));
}

TEST_F(ExchangePass, requestWhileSilentWaitsForTheNextFrame)
{
    FindPlace();
    Request(MonitorRequest::Halt());
    Pass();
    Pass();
    EXPECT_TRUE(link.written.empty());
    EXPECT_TRUE(state.RequestPending);
    Frame({0x00, 0x11});
    EXPECT_EQ(link.written, Bytes{0x20});
    Frame({0x20, 0x11});
    EXPECT_TRUE(host.shown.empty()); // not before a frame the next one confirms
    Frame({0x20, 0x11});
    EXPECT_EQ(host.shown, std::vector<std::string>{"halted"});
    EXPECT_EQ(host.Fates(), std::vector<Fate>{Fate::Done});
}

TEST_F(ExchangePass, eepromReadRemembersItWasEeprom)
{
    FindPlace();
    Request(MonitorRequest::Read(MonitorMemory::Eeprom, 0x010, 2));
    Frame({0x00, 0x11});
    EXPECT_TRUE(state.LastReadWasEeprom);
    Frame({0x81, 0x11, 0x12});
    Frame({0x81, 0x11, 0x12});
    Request(RamRead(1, 1, 0x020));
    Frame({0x81, 0x11, 0x12});
    EXPECT_FALSE(state.LastReadWasEeprom);
    EXPECT_FALSE(state.RamWindow2);
}

TEST_F(ExchangePass, breakHitInTheSamePassSendsHaltInsteadOfTheUsersRequest)
{
    state.ReadAddress = 0x020;
    FindPlace({0x01, 0x00, 0x00});
    Request(MonitorRequest::Write(MonitorMemory::Ram, 0x030, 0x55));
    host.breakAt = 0x021;
    Frame({0x01, 0x00, 0x05});
    EXPECT_EQ(link.written, Bytes{0x20});
}

// A request goes only after a frame the one before it confirmed: after the
// frame that follows a request, the next one waits for one more frame.
TEST_F(ExchangePass, theFrameRightAfterARequestSendsNothing)
{
    FindPlace();
    Request(MonitorRequest::Run());
    Frame({0x00, 0x11});
    Request(MonitorRequest::Write(MonitorMemory::Ram, 0x030, 0x55));
    Frame({0x00, 0x11});
    EXPECT_EQ(link.written, Bytes{CmdRun});
    Frame({0x00, 0x11});
    EXPECT_EQ(link.written, (Bytes{CmdRun, 0xC0, 0x30, 0x55}));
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
    FindPlace({0x01, 0x11, 0x22}, true);
    WholeFrame({0x01, 0x11, 0x22});
    Request(MonitorRequest::Halt());
    link.busyBeforeWrite = GetParam().heldUp;
    WholeFrame({0x01, 0x11, 0x22});
    ASSERT_FALSE(link.deadlines.empty());
    EXPECT_TRUE(link.deadlines.back().has_value()) << "a gap was learned: the request has a deadline";
    EXPECT_EQ(link.written, GetParam().sent ? Bytes{0x20} : Bytes{});
    if (!GetParam().sent) {
        link.busyBeforeWrite = {};
        WholeFrame({0x01, 0x11, 0x22});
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
    Request(MonitorRequest::Write(MonitorMemory::Ram, 0x030, 0x55));
    link.busyBeforeWrite = 500us;
    WholeFrame({0x01, 0x11, 0x22});
    EXPECT_EQ(link.written, (Bytes{CmdRun, 0xC0, 0x30, 0x55}));
    EXPECT_TRUE(link.deadlines.back().has_value()); // the gap still holds it, without the latency
}

// Answers made late by a busy moment, but not by the whole quiet, leave a
// deadline too early for a host that stays busy; no answer comes to learn
// better from while nothing goes. A request held back forgets them, one
// per frame, and then goes.
TEST_F(ExchangePass, aRequestHeldBackByLateAnswersGoesOnceTheyAreForgotten)
{
    ASSERT_NO_FATAL_FAILURE(RunAnsweredLate(1ms));
    Request(MonitorRequest::Write(MonitorMemory::Ram, 0x030, 0x55));
    link.busyBeforeWrite = 1200us;
    WholeFrame({0x01, 0x11, 0x22});
    EXPECT_EQ(link.written, Bytes{CmdRun}) << "held back: the learned latency leaves less than 1.2 ms";
    for (int frame = 0; frame < 3 && state.RequestPending; ++frame)
        WholeFrame({0x01, 0x11, 0x22});
    EXPECT_EQ(link.written, (Bytes{CmdRun, 0xC0, 0x30, 0x55}));
}

TEST_F(ExchangePass, withNoGapLearnedYetTheRequestGoesRightAfterTheFrameWithoutADeadline)
{
    Request(MonitorRequest::Halt());
    link.busyBeforeWrite = 3ms;
    FindPlace();
    EXPECT_EQ(link.written, Bytes{0x20});
    ASSERT_EQ(link.deadlines.size(), 1u);
    EXPECT_FALSE(link.deadlines.front().has_value());
}

TEST_F(ExchangePass, aByteAlreadyWaitingAfterTheFrameHoldsTheRequestForThatFrame)
{
    FindPlace();
    Request(MonitorRequest::Halt());
    link.QueueInOnePiece(4ms, {0x00, 0x11, 0x00, 0x12}); // two frames handed over together
    Pass();
    EXPECT_TRUE(link.written.empty());
    Pass();
    EXPECT_EQ(host.frames.back().bytes[0], 0x12);
    EXPECT_EQ(link.written, Bytes{0x20});
}

TEST_F(ExchangePass, aRequestTheHostCameTooLateForWaitsForTheNextFrame)
{
    FindPlace();
    Request(MonitorRequest::Halt());
    link.tooLateForTheGap = true;
    Frame({0x00, 0x11});
    EXPECT_TRUE(link.written.empty());
    EXPECT_TRUE(state.RequestPending);
    EXPECT_EQ(host.txLights, 0);
    EXPECT_TRUE(line.Known());
    link.tooLateForTheGap = false;
    Frame({0x00, 0x11});
    EXPECT_EQ(link.written, Bytes{0x20});
    EXPECT_FALSE(state.RequestPending);
}

TEST_F(ExchangePass, aRequestThatFindsNoMomentToGoWithinASecondIsGivenUpAndTheUserTold)
{
    FindPlace();
    Request(MonitorRequest::Halt());
    link.tooLateForTheGap = true;
    Frame({0x00, 0x11});
    EXPECT_TRUE(host.settled.empty());
    EXPECT_TRUE(state.RequestPending);
    state.RequestMadeAt -= kRequestPatience; // as if a second of frames had passed
    Frame({0x00, 0x11});
    EXPECT_EQ(host.Fates(), std::vector<Fate>{Fate::NotSent});
    EXPECT_FALSE(state.RequestPending);
    EXPECT_TRUE(link.written.empty());
}

// ---- What the frames say a request did ---------------------------------------

// After a Halt, Run or Step the frames tell what the target did: an answer
// that came late, or a header taken for it, says nothing. A frame tells only
// once the next one, with no request between them, agrees with it. One that
// did not take goes once more; the buttons follow the frames; the fate
// says what came of it.
struct ConfirmCase {
    const char* name;
    MonitorRequest request;
    int headerBefore;
    std::vector<int> headersAfter; // the headers of the frames after the request
    int sends;
    std::vector<std::string> shown;
    Fate fate;
    bool answered = true;
};

void PrintTo(const ConfirmCase& c, std::ostream* out)
{
    *out << c.name;
}

class RunStateConfirmed : public ExchangePass, public testing::WithParamInterface<ConfirmCase> {};

TEST_P(RunStateConfirmed, byConfirmedFramesAfterTheRequestAndResentOnceWhenTheyContradictIt)
{
    const ConfirmCase& c = GetParam();
    FindPlace({c.headerBefore, 0x11});
    link.answerWrites = c.answered;
    Request(c.request);
    Frame({c.headerBefore, 0x11});
    for (const int header : c.headersAfter)
        Frame({header, 0x11});
    EXPECT_EQ(link.written, Bytes(static_cast<std::size_t>(c.sends), CommandByteOf(c.request)));
    EXPECT_EQ(host.shown, c.shown);
    EXPECT_EQ(host.Fates(), std::vector<Fate>{c.fate});
    EXPECT_FALSE(state.RequestPending);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RunStateConfirmed,
    testing::Values(
        ConfirmCase{"haltShownByTwoFrames", MonitorRequest::Halt(), 0x00, {0x20, 0x20}, 1, {"halted"}, Fate::Done},
        ConfirmCase{"haltNotTakenGoesAgain", MonitorRequest::Halt(), 0x00, {0x00, 0x00, 0x20, 0x20}, 2, {"halted"},
                    Fate::Done},
        ConfirmCase{"haltNotTakenTwiceShowsRunning", MonitorRequest::Halt(), 0x00,
                    {0x00, 0x00, 0x00, 0x00}, 2, {"running"}, Fate::NotTaken},
        ConfirmCase{"haltNeverAnsweredIsNotSent", MonitorRequest::Halt(), 0x00,
                    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 2, {"running"}, Fate::NotSent, false},
        ConfirmCase{"runShownByTwoFrames", MonitorRequest::Run(), 0x20, {0x00, 0x00}, 1, {"running"}, Fate::Done},
        ConfirmCase{"runOfARunningTargetToldByItsAnswer", MonitorRequest::Run(), 0x00, {0x00, 0x00}, 1, {"running"},
                    Fate::Done},
        ConfirmCase{"runOfARunningTargetNeverAnsweredIsNotSent", MonitorRequest::Run(), 0x00,
                    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 2, {"running"}, Fate::NotSent, false},
        ConfirmCase{"runNotTakenTwiceShowsHalted", MonitorRequest::Run(), 0x20, {0x20, 0x20, 0x20, 0x20}, 2,
                    {"halted"}, Fate::NotTaken},
        ConfirmCase{"stepShownByHaltedFramesAfterItsAnswer", MonitorRequest::Step(), 0x20, {0x20, 0x20}, 1,
                    {"halted"}, Fate::Done},
        ConfirmCase{"stepFromRunningHalts", MonitorRequest::Step(), 0x00, {0x20, 0x20}, 1, {"halted"},
                    Fate::Done}),
    [](const auto& param) { return std::string(param.param.name); });

// A halted frame after a Halt that the frame after it does not agree with
// (its header changed with no request between) shows nothing: the place is
// lost, and only frames trusted again judge the Halt.
TEST_F(ExchangePass, aSingleFrameThatTheNextContradictsConfirmsNothing)
{
    FindPlace();
    Request(MonitorRequest::Halt());
    Frame({0x00, 0x11});
    Frame({0x20, 0x11});
    Frame({0x00, 0x11});
    EXPECT_FALSE(line.Known());
    EXPECT_TRUE(host.settled.empty());
    EXPECT_TRUE(host.shown.empty());
}

// A Step that got no answer at all came while the routine was not
// listening: it did not step, and goes once more; a second such is not
// sent. A Step whose frame did not come as it should cannot be told.
TEST_F(ExchangePass, aStepWithNoAnswerGoesOnceMoreAndIsThenNotSent)
{
    FindPlace({0x20, 0x11});
    link.answerWrites = false;
    Request(MonitorRequest::Step());
    for (int frame = 0; frame < 12; ++frame)
        Frame({0x20, 0x11});
    EXPECT_EQ(link.written, (Bytes{0x40, 0x40}));
    EXPECT_EQ(host.Fates(), std::vector<Fate>{Fate::NotSent});
}

TEST_F(ExchangePass, aStepWhoseFrameDoesNotComeWholeCannotBeTold)
{
    FindPlace({0x20, 0x11});
    Request(MonitorRequest::Step());
    Frame({0x20, 0x11});
    ASSERT_EQ(link.written, Bytes{0x40});
    link.QueueAfter(0us, {0x20}); // the step's frame, its byte lost
    link.QueueSilence();
    Pass();
    for (int frame = 0; frame < 4; ++frame)
        Frame({0x20, 0x12});
    EXPECT_EQ(host.Fates(), std::vector<Fate>{Fate::Unknown});
    EXPECT_EQ(link.written, Bytes{0x40});
}

// A read whose window looks like the one before it (the same count and
// memory) is told by its answers: every byte answered, it took, even with
// more at once after the last answer; one the routine did not answer goes
// once more, and is not sent the second time.
TEST_F(ExchangePass, aLookAlikeReadIsToldByItsAnswers)
{
    FindPlace();
    Request(RamRead(1, 1, 0x030));
    link.onWrite = [&] {
        if (link.written.size() == 1) // the last answer, with a byte at once after it
            link.incoming.push_front({0x00, link.now + 3 * link.ByteTime()});
    };
    for (int frame = 0; frame < 5; ++frame)
        Frame({0x00, 0x12});
    EXPECT_EQ(host.settled, (std::vector{std::pair(RamRead(1, 1, 0x030), Fate::Done)}));
    EXPECT_EQ(host.frames.back().startAddress, 0x030);

    link.onWrite = {};
    link.answeredBytes = 2; // nothing of the next read is answered
    Request(RamRead(1, 1, 0x040));
    for (int frame = 0; frame < 6; ++frame)
        Frame({0x00, 0x14});
    EXPECT_EQ(link.written, (Bytes{0x80, 0x30, 0x80, 0x80}));
    EXPECT_EQ(host.settled.back(), std::pair(RamRead(1, 1, 0x040), Fate::NotSent));
    EXPECT_EQ(host.frames.back().startAddress, 0x030);
}

// A write to a byte that a halted target's window shows is read back there.
struct ReadBackCase {
    const char* name;
    std::vector<int> frameAfter; // the halted frames after the write
    int sends;
    Fate fate;
};

class WriteReadBack : public ExchangePass, public testing::WithParamInterface<ReadBackCase> {};

TEST_P(WriteReadBack, aHaltedWindowThatShowsTheByteConfirmsTheWriteOrSendsItOnceMore)
{
    state.WindowAddress = 0x030;
    FindPlace({0x21, 0x00, 0x00});
    Request(MonitorRequest::Write(MonitorMemory::Ram, 0x031, 0x5A));
    Frame({0x21, 0x00, 0x00});
    for (int frame = 0; frame < 6; ++frame)
        Frame(GetParam().frameAfter);
    EXPECT_EQ(link.written.size(), 3u * static_cast<std::size_t>(GetParam().sends));
    EXPECT_EQ(host.Fates(), std::vector<Fate>{GetParam().fate});
}

INSTANTIATE_TEST_SUITE_P(Frames, WriteReadBack,
                         testing::Values(ReadBackCase{"shown", {0x21, 0x00, 0x5A}, 1, Fate::Done},
                                         ReadBackCase{"notShown", {0x21, 0x00, 0x00}, 2, Fate::NotTaken}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Answers that do not come, and the routine's wait for the next byte ------

TEST_F(ExchangePass, noRequestGoesAfterAFrameWithAByteMissingAndTheLineIsNoLongerKnown)
{
    FindPlace({0x01, 0x00, 0x00});
    Request(MonitorRequest::Halt());
    link.QueueAfter(5ms, {0x01, 0x12});
    link.QueueSilence();
    Pass();
    EXPECT_TRUE(link.written.empty());
    EXPECT_TRUE(state.RequestPending);
    EXPECT_FALSE(line.Known());
}

// A write cut off (the target stopped waiting for the rest, or the host was
// too late for its wait) goes once more after the host has found its place
// again; cut off twice, it is not sent.
struct CutOffCase {
    const char* name;
    int answered;                     // bytes answered, of each attempt
    std::chrono::microseconds heldUp; // the host, between the command byte and the next
    Bytes firstAttempt;
    Fate fate;
    int attempts = 2;
};

class WriteCutOff : public ExchangePass, public testing::WithParamInterface<CutOffCase> {};

TEST_P(WriteCutOff, goesOnceMoreOnlyWhereTheRoutineSurelyTookNothing)
{
    const CutOffCase& c = GetParam();
    FindPlace();
    Request(MonitorRequest::Write(MonitorMemory::Ram, 0x030, 0x55));
    link.onWrite = [&] {
        if (link.written.size() % c.firstAttempt.size() == 0) // a command byte
            link.busyBeforeNextWrite = c.heldUp;
        // The data byte: the routine wrote it, and its frames go on once
        // the host has given up waiting for the answer.
        if (c.firstAttempt.size() == 3 && link.written.size() % 3 == 2)
            link.QueueAfter(40ms, {0x00, 0x11});
    };
    link.answeredBytes = c.answered;
    Frame({0x00, 0x11});
    EXPECT_EQ(link.written, c.firstAttempt);
    EXPECT_EQ(state.RequestPending, c.attempts > 1);
    EXPECT_FALSE(line.Known());
    if (c.answered >= 0)
        link.answeredBytes = c.answered + static_cast<int>(c.firstAttempt.size());
    for (int frame = 0; frame < 5; ++frame)
        Frame({0x00, 0x11});
    EXPECT_EQ(link.written.size(), static_cast<std::size_t>(c.attempts) * c.firstAttempt.size());
    EXPECT_FALSE(state.RequestPending);
    EXPECT_EQ(host.Fates(), std::vector<Fate>{c.fate});
}

// The data byte went and only its answer is missing: the routine, waiting
// for it, may have written it; that cannot be told, and it is not written
// twice on a guess.
INSTANTIATE_TEST_SUITE_P(
    Writes, WriteCutOff,
    testing::Values(CutOffCase{"addressUnanswered", 1, 0us, {0xC0, 0x30}, Fate::NotSent},
                    CutOffCase{"routineWaitNearlyOver", -1, kRoutineNextByteWait - 5ms, {0xC0}, Fate::NotSent},
                    CutOffCase{"dataUnanswered", 2, 0us, {0xC0, 0x30, 0x55}, Fate::Unknown, 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ExchangePass, aWriteCutOffOnceGoesThroughTheSecondTime)
{
    FindPlace();
    link.answeredBytes = 1;
    Request(MonitorRequest::Write(MonitorMemory::Ram, 0x030, 0x55));
    Frame({0x00, 0x11});
    link.answeredBytes = -1;
    for (int frame = 0; frame < 4; ++frame)
        Frame({0x00, 0x11});
    EXPECT_EQ(link.written, (Bytes{0xC0, 0x30, 0xC0, 0x30, 0x55}));
    EXPECT_EQ(host.Fates(), std::vector<Fate>{Fate::Done});
}

// ---- The buttons follow the frames -------------------------------------------

TEST_F(ExchangePass, theRunStateShownFollowsConfirmedFramesWhateverMadeIt)
{
    Frame({0x00, 0x11});
    Frame({0x00, 0x11});
    Frame({0x00, 0x11});
    EXPECT_EQ(host.shown, std::vector<std::string>{"running"}); // told at once, as the exchange starts
    Frame({0x00, 0x11});
    EXPECT_EQ(host.shown.size(), 1u); // and only when it changes
    for (int frame = 0; frame < 4; ++frame)
        Frame({0x20, 0x11}); // halted, with no request: found again, and shown
    EXPECT_EQ(host.shown, (std::vector<std::string>{"running", "halted"}));
}

// ---- The loop ----------------------------------------------------------------

TEST(ExchangeLoop, startsByDroppingWhatWaitedAndTwoRequestsBetweenTwoFramesSendOnlyTheSecond)
{
    ScriptedLink link;
    Exchange exchange;
    RecordingHost host(link);
    exchange.Observe(host);
    link.QueueStale({0x00, 0x11}); // sent before the exchange started
    host.betweenPasses = [&](int pass) {
        if (pass <= 3)
            link.QueueAfter(5ms, {0x00, 0x22}); // frames that show where frames start
        if (pass == 3) {
            exchange.Request(MonitorRequest::Run());
            exchange.Request(MonitorRequest::Step());
            link.QueueAfter(5ms, {0x00, 0x33});
        }
        host.mayGoOn = pass < 4;
    };
    exchange.Begin();
    exchange.Loop(host);
    EXPECT_EQ(link.discarded, 2);
    ASSERT_EQ(host.frames.size(), 1u); // the third, which showed the place; then one more
    EXPECT_EQ(host.frames[0].bytes[0], 0x22);
    EXPECT_EQ(link.written, Bytes{0x40});
}

TEST(ExchangeLoop, releaseEndsTheLoopAfterThePassWithNothingMoreSent)
{
    ScriptedLink link;
    Exchange exchange;
    RecordingHost host(link);
    host.betweenPasses = [&](int pass) {
        if (pass == 1) {
            for (int i = 0; i < 6; ++i)
                link.QueueAfter(5ms, {0x00, 0x11});
        }
        if (pass == 4) {
            exchange.Request(MonitorRequest::Run()); // made in the same event processing ...
            host.mayGoOn = false;                    // ... as the release
        }
    };
    exchange.Begin();
    exchange.Loop(host);
    EXPECT_EQ(host.passes, 4);
    EXPECT_TRUE(link.written.empty());
    EXPECT_EQ(link.incoming.size(), 6u); // three frames never read
}
} // namespace
