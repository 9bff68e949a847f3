#include "monitor/exchange/monitorprotocol.h"

#include <algorithm>

namespace {
constexpr std::uint8_t kCountMask = 0x07;
constexpr std::uint8_t kHaltedFlag = 0x20;
constexpr std::uint8_t kEepromFlag = 0x80;

std::uint8_t HighAddressBit(int address)
{
    return address > 0xFF ? kHighAddressBit : 0;
}
} // namespace

std::uint8_t ReadCommandByte(std::uint8_t code, int address, int count)
{
    const int held = std::clamp(count, 1, kLargestWindow);
    return static_cast<std::uint8_t>((code & kCommandCodeMask) + (held - 1) + HighAddressBit(address));
}

std::uint8_t WriteCommandByte(std::uint8_t code, int address)
{
    return static_cast<std::uint8_t>((code & kCommandCodeMask) + HighAddressBit(address));
}

FrameHeader DecodeFrameHeader(std::uint8_t header)
{
    return FrameHeader{(header & kCountMask) + 1, (header & kHaltedFlag) != 0, (header & kEepromFlag) != 0};
}

std::optional<FrameHeader> ReceiveFrame(MonitorLink& link, const FrameHeaderHandler& onHeader,
                                        const FramePositionHandler& onPosition)
{
    const auto headerByte = link.ReadLinkByte();
    if (!headerByte)
        return std::nullopt;
    const FrameHeader header = DecodeFrameHeader(*headerByte);
    onHeader(header);
    for (int position = 0; position < header.count; ++position)
        onPosition(position, link.ReadLinkByte());
    return header;
}

bool SendRequest(MonitorLink& link, std::uint8_t command, std::uint8_t address, std::uint8_t data)
{
    link.WriteLinkByte(command);
    if (!link.ReadLinkByte())
        return false;
    if (command >= CmdReadRam) {
        link.WriteLinkByte(address);
        if (!link.ReadLinkByte())
            return true;
    }
    if (command >= CmdWriteRam) {
        link.WriteLinkByte(data);
        link.ReadLinkByte(); // the last answer changes nothing
    }
    return true;
}
