#include "monitor/exchange/exchangepass.h"

#include "common/hextext.h"
#include "monitor/exchange/monitorprotocol.h"

namespace {
const QString kNoByte = QStringLiteral("--");

FrameGrid GridFor(const FrameHeader& header, const ExchangeState& state)
{
    if (header.eeprom)
        return FrameGrid::Eeprom;
    return state.RamWindow2 ? FrameGrid::Ram2 : FrameGrid::Ram1;
}

// The request goes out only in the quiet right after the frame; when the
// host came too late for that (it was not running), the request waits for
// the next frame. Once sent it is used up, answered or not; an answer that
// did not come in time may still come, so the line is no longer known.
void SendPendingRequest(MonitorLink& link, ExchangeState& state, ExchangeView& view, LineStep& line)
{
    const std::uint8_t code = state.RequestCode;
    const std::uint16_t address = code >= CmdWriteRam ? state.WriteAddress : state.ReadAddress;
    const RequestOutcome outcome
        = SendRequest(link, code, static_cast<std::uint8_t>(address & 0xFF), state.RequestData);
    if (!outcome.sent)
        return;
    view.LightTxLamp();
    if (IsReadCommand(code))
        state.RamWindow2 = state.RequestWindow == 2;
    if ((code & kCommandCodeMask) == CmdReadRam)
        state.LastReadWasEeprom = false;
    else if ((code & kCommandCodeMask) == CmdReadEeprom)
        state.LastReadWasEeprom = true;
    if (code == CmdHalt && outcome.commandAnswered)
        view.ShowHalted();
    state.RequestPending = false;
    if (!outcome.allAnswered)
        line.where = LineStep::Where::Unknown;
}

void FindFrameStart(MonitorLink& link, LineStep& line)
{
    using Where = LineStep::Where;
    if (line.where == Where::Unknown)
        line.where = AwaitQuietLine(link) ? Where::Quiet : Where::Unknown;
    if (line.where != Where::Quiet)
        return;
    switch (CheckFrameAfterQuiet(link)) {
    case FrameCheck::NoHeader: return; // still quiet
    case FrameCheck::WholeFrame: line.where = Where::InStep; return;
    case FrameCheck::NotAFrame: line.where = Where::Unknown; return;
    }
}
} // namespace

bool RunExchangePass(MonitorLink& link, ExchangeState& state, ExchangeView& view, LineStep& line)
{
    if (line.Known() && link.BytesWaiting() > kInputQueueBytes)
        line.where = LineStep::Where::Unknown;
    if (!line.Known()) {
        FindFrameStart(link, line);
        view.ClearStatus();
        return false;
    }
    FrameHeader header;
    FrameGrid grid = FrameGrid::Ram1;
    bool whole = true;
    const auto frame = ReceiveFrame(
        link,
        [&](const FrameHeader& received) {
            // The status line is emptied once the wait has ended; with a
            // frame that is before its bytes are shown.
            header = received;
            grid = GridFor(header, state);
            view.ClearStatus();
            view.LightRxLamp();
        },
        [&](int position, std::optional<std::uint8_t> byte) {
            if (!byte) {
                whole = false;
                return; // a late byte leaves its cell as it was, and is not tested
            }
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
    // After a frame with a byte missing the host cannot tell where the
    // frame ended: a request now could meet the rest of it.
    if (!whole)
        line.where = LineStep::Where::Unknown;
    else if (state.RequestPending)
        SendPendingRequest(link, state, view, line);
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
