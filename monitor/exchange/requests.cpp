#include "monitor/exchange/requests.h"

#include "monitor/exchange/hexfieldtext.h"
#include "monitor/exchange/monitorprotocol.h"

#include <algorithm>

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

std::uint8_t ByteFromText(const QString& byteText)
{
    return HexTextToByte(BlankPlacesAsZero(byteText));
}

// The side fields: a RAM read names its window and the read address, an
// EEPROM read only the address; a write its address and data byte.
static void SetSideFields(ExchangeState& state, const MonitorRequest& request)
{
    switch (request.kind) {
    case MonitorRequest::Kind::Read:
        if (request.memory == MonitorMemory::Ram)
            state.RequestWindow = request.ramWindow;
        state.ReadAddress = static_cast<std::uint16_t>(request.address);
        break;
    case MonitorRequest::Kind::Write:
        state.WriteAddress = static_cast<std::uint16_t>(request.address);
        state.RequestData = request.value;
        break;
    default: break;
    }
}

// A new request replaces the waiting one, and the check of an earlier one
// of its kind: what the user asks now is what counts.
void MakeRequest(ExchangeState& state, const MonitorRequest& request)
{
    SetSideFields(state, request);
    state.PendingRequest = request;
    state.RequestCode = CommandByteOf(request);
    state.RequestPending = true;
    state.RequestMadeAt = std::chrono::steady_clock::now();
    state.RequestIsResend = false;
    if (auto* awaited = AwaitedSlotFor(state, state.RequestCode))
        awaited->reset();
}
