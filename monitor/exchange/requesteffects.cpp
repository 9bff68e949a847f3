#include "monitor/exchange/requesteffects.h"

#include "monitor/exchange/requests.h"

namespace {
using Kind = MonitorRequest::Kind;

bool IsRunState(Kind kind)
{
    return kind == Kind::Run || kind == Kind::Halt || kind == Kind::Step;
}

// The buttons follow the frames: told what the last confirmed frame showed
// when a Run, Halt or Step settled, and whenever that is not what was last
// told while none waits or is awaited.
void FollowFrames(ExchangeState& state, ExchangeView& view, const LineStep& line)
{
    const bool runStateWaits = (state.RequestPending && IsRunState(state.PendingRequest.kind)) || state.AwaitedRunState;
    if (runStateWaits || !line.framesHalted || state.ShownHalted == line.framesHalted)
        return;
    state.ShownHalted = line.framesHalted;
    if (*line.framesHalted)
        view.ShowHalted();
    else
        view.ShowRunning();
}

void Settle(const MonitorRequest& request, RequestFate fate, ExchangeState& state, ExchangeView& view,
            const LineStep& line)
{
    view.RequestSettled(request, fate);
    if (IsRunState(request.kind)) {
        state.ShownHalted.reset();
        FollowFrames(state, view, line);
    }
}

void ClearPending(ExchangeState& state)
{
    state.RequestPending = false;
    state.RequestIsResend = false;
    state.ResendFollowsAnswer = false;
}

// The request goes once more, as soon as a frame confirms the host's place
// on the line; `answered`: an attempt so far was answered byte by byte.
void SendOnceMore(const MonitorRequest& request, std::uint8_t code, bool answered, ExchangeState& state)
{
    state.PendingRequest = request;
    state.RequestCode = code;
    state.RequestPending = true;
    state.RequestIsResend = true;
    state.ResendFollowsAnswer = answered;
    state.RequestMadeAt = std::chrono::steady_clock::now();
}

// What the frames contradict goes once more; the second time, or when the
// user has asked for something else meanwhile, it was not taken (the
// routine answered it) or did not reach the routine.
void Contradicted(const AwaitedEffect& effect, ExchangeState& state, ExchangeView& view, const LineStep& line)
{
    if (!effect.resent && !state.RequestPending) {
        SendOnceMore(effect.request, effect.code, effect.answered, state);
        return;
    }
    Settle(effect.request, effect.answered ? RequestFate::NotTaken : RequestFate::NotSent, state, view, line);
}

bool ShowsShape(const MonitorRequest& read, const FrameHeader& header)
{
    return header.eeprom == (read.memory == MonitorMemory::Eeprom) && header.count == read.count;
}

// Whether a frame shows an awaited read to have taken: its count and memory,
// or, where they look like the window's before it, the read's answers.
bool ShowsRead(const AwaitedEffect& read, const FrameHeader& header)
{
    return read.lookAlike ? read.answered : ShowsShape(read.request, header);
}

// The place of a write's byte in a frame of the window the frames show.
std::optional<int> PositionIn(const ReceivedFrame& frame, const ExchangeState& state, const MonitorRequest& write)
{
    if (!state.WindowAddress || frame.header.eeprom != (write.memory == MonitorMemory::Eeprom))
        return std::nullopt;
    for (int position = 0; position < frame.header.count; ++position) {
        if (((*state.WindowAddress + position) & kHighestAddress) == write.address)
            return position;
    }
    return std::nullopt;
}

// The RAM window frames fill once a read has taken effect: a RAM read its
// own, an EEPROM read leaves RAM frames in the window of the last RAM read.
bool FillsRamWindow2(const MonitorRequest& read, const ExchangeState& state)
{
    return (read.memory == MonitorMemory::Ram ? read.ramWindow : state.RequestWindow) == 2;
}

void ShowWindowRead(const MonitorRequest& read, ExchangeState& state)
{
    state.WindowAddress = static_cast<std::uint16_t>(read.address);
    state.RamWindow2 = FillsRamWindow2(read, state);
}

void JudgeRunState(const ReceivedFrame& frame, ExchangeState& state, ExchangeView& view, const LineStep& line)
{
    const AwaitedEffect effect = *state.AwaitedRunState;
    state.AwaitedRunState.reset();
    const bool halted = frame.header.halted;
    if (effect.request.kind == Kind::Step && effect.placeLost) {
        // The step's frame did not come as it should: whether the target
        // stepped, its halted frames cannot tell.
        Settle(effect.request, RequestFate::Unknown, state, view, line);
        return;
    }
    // A Run or Halt sent while the frames already showed its state changes
    // nothing they show: only its answers can tell that it took.
    const bool shown = (effect.request.kind == Kind::Run ? !halted : halted) && (!effect.lookAlike || effect.answered);
    if (shown)
        Settle(effect.request, RequestFate::Done, state, view, line);
    else
        Contradicted(effect, state, view, line);
}

void JudgeWindow(const ReceivedFrame& frame, ExchangeState& state, ExchangeView& view, const LineStep& line)
{
    const AwaitedEffect effect = *state.AwaitedWindow;
    state.AwaitedWindow.reset();
    if (ShowsRead(effect, frame.header)) {
        ShowWindowRead(effect.request, state);
        Settle(effect.request, RequestFate::Done, state, view, line);
    } else {
        Contradicted(effect, state, view, line);
    }
}

// A write whose byte a halted target's window shows is read back there.
void JudgeWrite(const ReceivedFrame& frame, ExchangeState& state, ExchangeView& view, const LineStep& line)
{
    const AwaitedEffect effect = *state.AwaitedWrite;
    state.AwaitedWrite.reset();
    const auto position = PositionIn(frame, state, effect.request);
    const bool readBack = position && frame.header.halted;
    if (!readBack || frame.bytes[static_cast<std::size_t>(*position)] == effect.request.value)
        Settle(effect.request, RequestFate::Done, state, view, line);
    else
        Contradicted(effect, state, view, line);
}

// Where the frame the write goes after shows its byte, with the target
// halted (a running program may change the byte before it is shown).
bool ReadBackPossible(const ReceivedFrame& after, const ExchangeState& state, const MonitorRequest& write)
{
    return after.header.halted && PositionIn(after, state, write).has_value();
}
} // namespace

void LosePlace(LineStep& line, ExchangeState& state)
{
    line.where = LineStep::Where::Unknown;
    line.gap.LostPlace();
    line.agreement = FrameAgreement{};
    line.framesMissed = true;
    for (auto* awaited : {&state.AwaitedRunState, &state.AwaitedWindow, &state.AwaitedWrite}) {
        if (*awaited)
            (*awaited)->placeLost = true;
    }
}

void JudgeAwaitedEffects(const ReceivedFrame& frame, ExchangeState& state, ExchangeView& view, LineStep& line)
{
    line.framesHalted = frame.header.halted;
    if (state.AwaitedRunState)
        JudgeRunState(frame, state, view, line);
    if (state.AwaitedWindow)
        JudgeWindow(frame, state, view, line);
    if (state.AwaitedWrite)
        JudgeWrite(frame, state, view, line);
    FollowFrames(state, view, line);
}

ShownWindow WindowOf(const ReceivedFrame& frame, const ExchangeState& state)
{
    ShownWindow shown{state.WindowAddress ? *state.WindowAddress : state.ReadAddress, state.WindowAddress.has_value(),
                      state.RamWindow2};
    const auto& awaited = state.AwaitedWindow;
    if (awaited && !awaited->placeLost && ShowsRead(*awaited, frame.header)) {
        shown.startAddress = awaited->request.address;
        shown.known = true;
        shown.ramWindow2 = FillsRamWindow2(awaited->request, state);
    }
    return shown;
}

// The request goes out right after the frame unless the next frame is
// already coming, or the target's listening gap, as far as the host has
// learned it, is over; then it waits for a later frame. What its answers
// say decides what follows:
//  - a frame met on the way: not taken; it goes again once the host has
//    found its place on the line;
//  - no answer at all, or cut off before its last byte (an answer missing,
//    or the routine's wait for the next byte nearly over): the routine did
//    not carry it out (it drops a request it does not get whole, and keeps
//    quiet after a byte that met a frame); it goes once more, and is told
//    as not sent the second time. A Halt, Run or read is judged by the
//    frames all the same;
//  - every byte answered and the line quiet after (a Step: its answer, its
//    frame follows at once): taken; what the frames show settles it;
//  - every byte answered, but more came at once after the last: the host
//    no longer knows its place; for a Halt or Run that "answer" may have
//    been a header, which the frames tell.
void SendPendingRequest(MonitorLink& link, const ReceivedFrame& after, ExchangeState& state, ExchangeView& view,
                        LineStep& line)
{
    const std::uint8_t code = state.RequestCode;
    const MonitorRequest request = state.PendingRequest;
    const auto deadline = line.gap.RequestDeadline(link.ByteTime());
    // The routine's wait for a request's next byte counts from when it had
    // the byte before, which can be as late as the answers show, and a
    // busy host is late in its own ways: twice the latest answer learned
    // and 10 ms more are kept in hand.
    const auto margin = std::chrono::duration_cast<std::chrono::microseconds>(2 * line.gap.LatestAnswer())
                        + std::chrono::milliseconds(10);
    const RequestOutcome outcome = SendRequest(link, code, AddressByteOf(request), request.value, deadline, margin);
    if (!outcome.sent) {
        if (deadline)
            line.gap.RequestHeldBack();
        return;
    }
    line.requestSinceFrame = true;
    line.gap.RequestSent();
    if (outcome.answerLatency)
        line.gap.AnswerLate(*outcome.answerLatency);
    view.LightTxLamp();
    if (outcome.metAFrame) {
        LosePlace(line, state);
        return;
    }
    const bool step = request.kind == Kind::Step;
    const bool runOrHalt = request.kind == Kind::Run || request.kind == Kind::Halt;
    const bool answered = outcome.allAnswered && (step || outcome.quietAfter);
    const bool resent = state.RequestIsResend;
    const bool answeredBefore = state.ResendFollowsAnswer;
    // A request that came while the routine sent a frame was dropped, and
    // the routine keeps quiet for a while after it.
    const bool keptQuiet = !answered && RoutineKeptQuiet(link, line.gap.Quiet());
    if (!answered)
        LosePlace(line, state);
    if (request.kind == Kind::Read)
        state.LastReadWasEeprom = request.memory == MonitorMemory::Eeprom;
    // Frames cannot tell whether a write, a Step, or a request whose frames
    // look like those before it (a read of the same shape, a Halt of a
    // halted target, a Run of a running one) took effect: their answers
    // tell. The routine waits for a request's next byte and answers it at
    // once, so a read or write whose every byte was answered was taken, even
    // where more came at once after the last answer (a busy host found them
    // together); a single byte's answer counts only with the line quiet
    // after it, as a frame's byte could pass for it.
    const bool lookAlike = (request.kind == Kind::Read && ShowsShape(request, after.header))
                           || (request.kind == Kind::Halt && after.header.halted)
                           || (request.kind == Kind::Run && !after.header.halted);
    const bool taken = runOrHalt || step ? answered : outcome.allAnswered;
    if (!taken && (request.kind == Kind::Write || step || lookAlike)) {
        // Where the routine surely took nothing (it kept quiet, or a read or
        // write never went whole, which it drops), it goes once more, and is
        // not sent the second time. Where it may have taken it, it is not
        // made twice on a guess: what it did cannot be told.
        const bool dropped = keptQuiet || (CommandByteOf(request) >= CmdReadRam && !outcome.everyByteSent);
        if (dropped && !resent) {
            SendOnceMore(request, code, answeredBefore, state);
            return;
        }
        ClearPending(state);
        Settle(request, dropped ? RequestFate::NotSent : RequestFate::Unknown, state, view, line);
        return;
    }
    ClearPending(state);
    if (request.kind == Kind::Write && !ReadBackPossible(after, state, request)) {
        Settle(request, RequestFate::Done, state, view, line);
        return;
    }
    *AwaitedSlotFor(state, code) = AwaitedEffect{request, code, resent, taken || answeredBefore, !answered, lookAlike};
}

void GiveUpWhenTooLong(ExchangeState& state, ExchangeView& view, LineStep& line)
{
    if (!state.RequestPending || std::chrono::steady_clock::now() - state.RequestMadeAt < kRequestPatience)
        return;
    const bool answeredBefore = state.RequestIsResend && state.ResendFollowsAnswer;
    ClearPending(state);
    Settle(state.PendingRequest, answeredBefore ? RequestFate::NotTaken : RequestFate::NotSent, state, view, line);
}
