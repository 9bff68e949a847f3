#include "monitor/exchange/exchangepass.h"

#include "common/hextext.h"
#include "monitor/exchange/monitorprotocol.h"
#include "monitor/exchange/requests.h"

namespace {
const QString kNoByte = QStringLiteral("--");

FrameGrid GridFor(const FrameHeader& header, const ExchangeState& state)
{
    if (header.eeprom)
        return FrameGrid::Eeprom;
    return state.RamWindow2 ? FrameGrid::Ram2 : FrameGrid::Ram1;
}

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

// The first header after a Halt, Run or window read shows whether the
// target took it; only then is it shown as done (Halt down, RAM frames in
// the window read). When it did not take twice, the Run and Halt buttons
// show what the frames say.
void CheckAwaitedEffects(const FrameHeader& header, ExchangeState& state, ExchangeView& view)
{
    if (!ResendWaits(state, state.AwaitedRunState)) {
        const bool halt = state.AwaitedRunState && state.AwaitedRunState->code == CmdHalt;
        switch (Judge(state.AwaitedRunState, header, state)) {
        case Verdict::Waiting: break;
        case Verdict::Shown:
            if (halt)
                view.ShowHalted();
            break;
        case Verdict::GivenUp:
            if (halt)
                view.ShowRunning();
            else
                view.ShowHalted();
            break;
        }
    }
    if (!ResendWaits(state, state.AwaitedWindow)) {
        const int window = state.RequestWindow;
        if (Judge(state.AwaitedWindow, header, state) == Verdict::Shown)
            state.RamWindow2 = window == 2;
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
    const std::uint16_t address = code >= CmdWriteRam ? state.WriteAddress : state.ReadAddress;
    const auto deadline = line.gap.RequestDeadline(link.ByteTime());
    const RequestOutcome outcome = SendRequest(link, code, static_cast<std::uint8_t>(address & 0xFF),
                                               state.RequestData, deadline);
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
    // Cut off a second time, the write has not reached the target: the user
    // is told, as for a click that found no moment to go.
    if (cutOff)
        view.ReportRequestNotSent();
    if ((code & kCommandCodeMask) == CmdReadRam)
        state.LastReadWasEeprom = false;
    else if ((code & kCommandCodeMask) == CmdReadEeprom)
        state.LastReadWasEeprom = true;
    if (auto* awaited = AwaitedSlotFor(state, code))
        *awaited = code == CmdStep ? std::nullopt : std::optional(AwaitedEffect{code, state.RequestIsResend});
    state.RequestIsResend = false;
    state.RequestPending = false;
    if (!outcome.allAnswered || !outcome.quietAfter)
        line.where = LineStep::Where::Unknown;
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
    view.ReportRequestNotSent();
}

// Yields whether the target sent anything meanwhile.
bool FindFrameStart(MonitorLink& link, LineStep& line)
{
    using Where = LineStep::Where;
    line.gap.LostPlace();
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

bool RunExchangePass(MonitorLink& link, ExchangeState& state, ExchangeView& view, LineStep& line)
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
    FrameHeader header;
    FrameGrid grid = FrameGrid::Ram1;
    const auto frame = ReceiveFrame(
        link,
        [&](const FrameHeader& received) {
            // The status line is emptied once the wait has ended; with a
            // frame that is before its bytes are shown.
            header = received;
            CheckAwaitedEffects(header, state, view);
            grid = GridFor(header, state);
            view.ClearStatus();
            view.LightRxLamp();
        },
        [&](int position, std::optional<std::uint8_t> byte) {
            if (!byte)
                return; // a late byte leaves its cell as it was, and is not tested
            view.ShowCell(grid, position, ByteToHex(*byte));
            if (!header.eeprom && !header.halted)
                view.CheckBreaks(state.ReadAddress + position, *byte);
        });
    if (!frame) {
        view.ClearStatus();
        return false;
    }
    for (int column = header.count; column < kLargestWindow; ++column)
        view.ShowCell(grid, column, kNoByte);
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

void RunExchangeLoop(ExchangeHost& host, ExchangeState& state)
{
    LineStep line; // not known: the first pass finds where frames start
    do {
        RunExchangePass(host.Link(), state, host, line);
        host.ProcessEvents();
    } while (host.ExchangeMayGoOn());
}
