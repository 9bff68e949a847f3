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

void SendPendingRequest(MonitorLink& link, ExchangeState& state, ExchangeView& view)
{
    view.LightTxLamp();
    const std::uint8_t code = state.RequestCode;
    if (IsReadCommand(code))
        state.RamWindow2 = state.RequestWindow == 2;
    if ((code & kCommandCodeMask) == CmdReadRam)
        state.LastReadWasEeprom = false;
    else if ((code & kCommandCodeMask) == CmdReadEeprom)
        state.LastReadWasEeprom = true;
    const std::uint16_t address = code >= CmdWriteRam ? state.WriteAddress : state.ReadAddress;
    const bool acknowledged
        = SendRequest(link, code, static_cast<std::uint8_t>(address & 0xFF), state.RequestData);
    if (code == CmdHalt && acknowledged)
        view.ShowHalted();
    state.RequestPending = false;
}
} // namespace

bool RunExchangePass(MonitorLink& link, ExchangeState& state, ExchangeView& view)
{
    FrameHeader header;
    FrameGrid grid = FrameGrid::Ram1;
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
    if (state.RequestPending)
        SendPendingRequest(link, state, view);
    return true;
}

void RunExchangeLoop(ExchangeHost& host, ExchangeState& state)
{
    do {
        RunExchangePass(host.Link(), state, host);
        host.ProcessEvents();
    } while (host.ExchangeMayGoOn());
}
