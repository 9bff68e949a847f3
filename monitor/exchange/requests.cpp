#include "monitor/exchange/requests.h"

#include "monitor/exchange/hexfieldtext.h"
#include "monitor/exchange/monitorprotocol.h"

#include <algorithm>

namespace {
// A new request replaces the waiting one, and the check of an earlier one
// of its kind: what the user asks now is what counts.
void Make(ExchangeState& state, std::uint8_t code)
{
    state.RequestCode = code;
    state.RequestPending = true;
    state.RequestMadeAt = std::chrono::steady_clock::now();
    state.RequestIsResend = false;
    if (auto* awaited = AwaitedSlotFor(state, code))
        awaited->reset();
}
} // namespace

std::optional<AwaitedEffect>* AwaitedSlotFor(ExchangeState& state, std::uint8_t code)
{
    if (IsReadCommand(code))
        return &state.AwaitedWindow;
    if (code == CmdRun || code == CmdHalt || code == CmdStep)
        return &state.AwaitedRunState;
    return nullptr;
}

int CountFromText(const QString& countText)
{
    return std::clamp<int>(HexTextToByte(BlankPlacesAsZero(countText)), 1, kLargestWindow);
}

int AddressFromText(const QString& addressText)
{
    return std::clamp(HexTextToAddress(BlankPlacesAsZero(addressText)), 0, kHighestAddress);
}

void RequestRun(ExchangeState& state)
{
    Make(state, CmdRun);
}

void RequestHalt(ExchangeState& state)
{
    Make(state, CmdHalt);
}

void RequestStep(ExchangeState& state)
{
    Make(state, CmdStep);
}

void RequestRamRead(ExchangeState& state, int window, const QString& countText, const QString& addressText)
{
    const int address = AddressFromText(addressText);
    state.RequestWindow = window;
    state.ReadAddress = static_cast<std::uint16_t>(address);
    Make(state, ReadCommandByte(CmdReadRam, address, CountFromText(countText)));
}

void RequestEepromRead(ExchangeState& state, const QString& countText, const QString& addressText)
{
    const int address = AddressFromText(addressText);
    state.ReadAddress = static_cast<std::uint16_t>(address);
    Make(state, ReadCommandByte(CmdReadEeprom, address, CountFromText(countText)));
}

void RequestRamWrite(ExchangeState& state, const QString& dataText, const QString& addressText)
{
    const int address = AddressFromText(addressText);
    state.RequestData = HexTextToByte(BlankPlacesAsZero(dataText));
    state.WriteAddress = static_cast<std::uint16_t>(address);
    Make(state, WriteCommandByte(CmdWriteRam, address));
}

void RequestEepromWrite(ExchangeState& state, const QString& addressText, const QString& dataText)
{
    const QString digits = BlankPlacesAsZero(addressText);
    const bool high = !digits.isEmpty() && digits.front() != QLatin1Char('0');
    state.WriteAddress = HexTextToByte(digits.mid(1, 2));
    state.RequestData = HexTextToByte(BlankPlacesAsZero(dataText));
    Make(state, static_cast<std::uint8_t>(CmdWriteEeprom + (high ? kHighAddressBit : 0)));
}
