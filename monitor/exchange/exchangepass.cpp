#include "monitor/exchange/exchangepass.h"

#include "monitor/exchange/monitorprotocol.h"
#include "monitor/exchange/requests.h"

namespace {
bool FrameShows(const AwaitedEffect& effect, const FrameHeader& header)
{
    if (effect.code == CmdHalt)
        return header.halted;
    if (effect.code == CmdRun)
        return !header.halted;
    const bool eeprom = (effect.code & kCommandCodeMask) == CmdReadEeprom;
    return header.eeprom == eeprom && header.count == (effect.code & 0x07) + 1;
}

// Whether the frames have shown what was awaited. One that did not take
// goes once more, as soon as the request slot is free; when the second did
// not take either, the host stops awaiting it.
enum class Verdict { Waiting, Shown, GivenUp };

Verdict Judge(std::optional<AwaitedEffect>& awaited, const FrameHeader& header, ExchangeState& state)
{
    if (!awaited)
        return Verdict::Waiting;
    const AwaitedEffect effect = *awaited;
    if (FrameShows(effect, header)) {
        awaited.reset();
        return Verdict::Shown;
    }
    if (effect.resent) {
        awaited.reset();
        return Verdict::GivenUp;
    }
    if (!state.RequestPending) {
        state.PendingRequest = effect.request;
        state.RequestCode = effect.code;
        state.RequestPending = true;
        state.RequestIsResend = true;
        state.RequestMadeAt = std::chrono::steady_clock::now();
    }
    return Verdict::Waiting;
}

bool ResendWaits(const ExchangeState& state, const std::optional<AwaitedEffect>& awaited)
{
    return awaited && state.RequestPending && state.RequestIsResend && state.RequestCode == awaited->code;
}

// The window a read shows once it has taken effect: a RAM read its own,
// an EEPROM read leaves RAM frames in the window of the last RAM read.
void ShowWindowRead(const MonitorRequest& read, ExchangeState& state)
{
    state.WindowAddress = static_cast<std::uint16_t>(read.address);
    const int ramWindow = read.memory == MonitorMemory::Ram ? read.ramWindow : state.RequestWindow;
    state.RamWindow2 = ramWindow == 2;
}

// The first header after a Halt, Run or window read shows whether the
// target took it; only then is it shown as done (Halt down, RAM frames in
// the window read). When it did not take twice, the Run and Halt buttons
// show what the frames say.
void CheckAwaitedEffects(const FrameHeader& header, ExchangeState& state, ExchangeView& view)
{
    if (!ResendWaits(state, state.AwaitedRunState)) {
        const auto awaited = state.AwaitedRunState;
        const bool halt = awaited && awaited->code == CmdHalt;
        switch (Judge(state.AwaitedRunState, header, state)) {
        case Verdict::Waiting: break;
        case Verdict::Shown:
            if (halt)
                view.ShowHalted();
            view.RequestSettled(awaited->request, RequestFate::Done);
            break;
        case Verdict::GivenUp:
            if (halt)
                view.ShowRunning();
            else
                view.ShowHalted();
            view.RequestSettled(awaited->request, RequestFate::NotTaken);
            break;
        }
    }
    if (!ResendWaits(state, state.AwaitedWindow)) {
        const auto awaited = state.AwaitedWindow;
        switch (Judge(state.AwaitedWindow, header, state)) {
        case Verdict::Waiting: break;
        case Verdict::Shown:
            ShowWindowRead(awaited->request, state);
            view.RequestSettled(awaited->request, RequestFate::Done);
            break;
        case Verdict::GivenUp: view.RequestSettled(awaited->request, RequestFate::NotTaken); break;
        }
    }
}

// The request goes out right after the frame unless the next frame is
// already coming, or the target's listening gap, as far as the host has
// learned it, is over; then it waits for a later frame. Once sent it is used
// up, answered or not, unless it met the next frame (then the target did
// not take it, and it goes again once the host has found its place on the
// line). An answer that did not come in time may still come, and a frame
// right after the last answer may mean that "answer" was a header: either
// way the line is no longer known, and what the target did shows in the
// frames once the host has found its place again (CheckAwaitedEffects).
void SendPendingRequest(MonitorLink& link, ExchangeState& state, ExchangeView& view, LineStep& line)
{
    const std::uint8_t code = state.RequestCode;
    const MonitorRequest request = state.PendingRequest;
    const auto deadline = line.gap.RequestDeadline(link.ByteTime());
    const RequestOutcome outcome = SendRequest(link, code, AddressByteOf(request), request.value, deadline);
    if (!outcome.sent) {
        if (deadline)
            line.gap.RequestHeldBack();
        return;
    }
    line.gap.RequestSent();
    if (outcome.answerLatency)
        line.gap.AnswerLate(*outcome.answerLatency);
    view.LightTxLamp();
    if (outcome.metAFrame) {
        line.where = LineStep::Where::Unknown;
        return;
    }
    // A write whose address or data byte went unanswered was cut off: the
    // target waits for the next byte only so long (through a USB adapter
    // the answer alone can take most of that) and then drops the command.
    // Writing the same byte again is harmless, so it goes once more, once
    // the host has found its place on the line.
    const bool cutOff = code >= CmdWriteRam && outcome.commandAnswered && !outcome.allAnswered;
    if (cutOff && !state.RequestIsResend) {
        state.RequestIsResend = true;
        line.where = LineStep::Where::Unknown;
        return;
    }
    if ((code & kCommandCodeMask) == CmdReadRam)
        state.LastReadWasEeprom = false;
    else if ((code & kCommandCodeMask) == CmdReadEeprom)
        state.LastReadWasEeprom = true;
    const bool awaitedInFrames = code != CmdStep && AwaitedSlotFor(state, code) != nullptr;
    if (auto* awaited = AwaitedSlotFor(state, code))
        *awaited = awaitedInFrames ? std::optional(AwaitedEffect{request, code, state.RequestIsResend}) : std::nullopt;
    state.RequestIsResend = false;
    state.RequestPending = false;
    const bool answeredInStep = outcome.allAnswered && outcome.quietAfter;
    if (!answeredInStep)
        line.where = LineStep::Where::Unknown;
    // Cut off a second time, the write has not reached the target: the user
    // is told, as for a click that found no moment to go. What the frames
    // show settles the others.
    if (cutOff)
        view.RequestSettled(request, RequestFate::NotSent);
    else if (!awaitedInFrames)
        view.RequestSettled(request, answeredInStep ? RequestFate::Done : RequestFate::Unknown);
}

// A request that found no moment to go while the target kept sending is
// given up after a while rather than sent long after the click, and the
// user is told. While the target sends nothing it waits.
void GiveUpWhenTooLong(ExchangeState& state, ExchangeView& view)
{
    if (!state.RequestPending || std::chrono::steady_clock::now() - state.RequestMadeAt < kRequestPatience)
        return;
    if (state.RequestIsResend) {
        if (auto* awaited = AwaitedSlotFor(state, state.RequestCode))
            awaited->reset();
    }
    state.RequestPending = false;
    state.RequestIsResend = false;
    view.RequestSettled(state.PendingRequest, RequestFate::NotSent);
}

// Yields whether the target sent anything meanwhile.
bool FindFrameStart(MonitorLink& link, LineStep& line)
{
    using Where = LineStep::Where;
    line.gap.LostPlace();
    line.framesMissed = true;
    if (line.where == Where::Unknown) {
        if (!AwaitQuietLine(link))
            return true; // it never fell quiet
        line.where = Where::Quiet;
    }
    switch (CheckFrameAfterQuiet(link)) {
    case FrameCheck::NoHeader: return false; // still quiet
    case FrameCheck::WholeFrame: line.where = Where::InStep; return true;
    case FrameCheck::NotAFrame: line.where = Where::Unknown; return true;
    }
    return true;
}
} // namespace

namespace {
// The frame as its observers get it: its bytes, and the window they come
// from as far as the host knows it.
MonitorFrame Delivered(const ReceivedFrame& frame, const ExchangeState& state, LineStep& line)
{
    MonitorFrame delivered;
    delivered.arrived = frame.lastSeenAt;
    delivered.headerByte = frame.headerByte;
    delivered.header = frame.header;
    delivered.startAddress = state.WindowAddress ? *state.WindowAddress : state.ReadAddress;
    delivered.ramWindow = state.RamWindow2 ? 2 : 1;
    delivered.bytes = frame.bytes;
    delivered.whole = frame.whole;
    delivered.followsLoss = line.framesMissed;
    line.framesMissed = false;
    return delivered;
}
} // namespace

bool RunExchangePass(MonitorLink& link, ExchangeState& state, ExchangeView& view, LineStep& line,
                     const FrameObservers& observers)
{
    if (line.Known() && link.BytesWaiting() > kInputQueueBytes)
        line.where = LineStep::Where::Unknown;
    if (!line.Known()) {
        const bool heard = FindFrameStart(link, line);
        view.ClearStatus();
        if (heard)
            GiveUpWhenTooLong(state, view);
        return false;
    }
    const auto frame = ReceiveFrame(link);
    // The status line is emptied once the wait has ended, frame or none.
    view.ClearStatus();
    if (!frame)
        return false;
    // The header shows whether what was awaited took effect; a window read
    // that did shows its frames from this one on.
    CheckAwaitedEffects(frame->header, state, view);
    view.LightRxLamp();
    observers.Deliver(Delivered(*frame, state, line));
    line.gap.FrameRead(*frame);
    // After a frame with a byte missing the host cannot tell where the
    // frame ended: a request now could meet the rest of it.
    if (!frame->whole)
        line.where = LineStep::Where::Unknown;
    else if (state.RequestPending)
        SendPendingRequest(link, state, view, line);
    GiveUpWhenTooLong(state, view);
    return true;
}
