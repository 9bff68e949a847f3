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

RequestOutcome SendRequest(MonitorLink& link, std::uint8_t command, std::uint8_t address, std::uint8_t data)
{
    RequestOutcome outcome;
    if (!link.WriteLinkByteWithin(command, kRequestWindow))
        return outcome;
    outcome.sent = true;
    if (!link.ReadAnswerWithin(kLinkReadTimeout))
        return outcome;
    outcome.commandAnswered = true;
    if (command >= CmdReadRam) {
        link.WriteLinkByte(address);
        if (!link.ReadAnswerWithin(kLinkReadTimeout))
            return outcome;
    }
    if (command >= CmdWriteRam) {
        link.WriteLinkByte(data);
        if (!link.ReadAnswerWithin(kLinkReadTimeout))
            return outcome;
    }
    outcome.allAnswered = true;
    return outcome;
}

bool LineStaysQuiet(MonitorLink& link)
{
    // Inside a frame the bytes follow each other at the line's pace; the
    // margin covers a byte that reaches the host a little late. A byte seen
    // only after the wait leaves the line not quiet.
    constexpr std::chrono::microseconds kQuietMargin{1500};
    return !link.ReadLinkByteWithin(link.ByteTime() + kQuietMargin) && link.BytesWaiting() == 0;
}

bool AwaitQuietLine(MonitorLink& link)
{
    constexpr int kLongestFrame = 1 + kLargestWindow;
    link.DiscardWaitingInput();
    const auto giveUp = std::chrono::steady_clock::now() + kLinkReadTimeout + kLongestFrame * link.ByteTime();
    do {
        if (LineStaysQuiet(link))
            return true;
    } while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

FrameCheck CheckFrameAfterQuiet(MonitorLink& link)
{
    const auto header = link.ReadLinkByte();
    if (!header)
        return FrameCheck::NoHeader;
    for (int position = 0; position < DecodeFrameHeader(*header).count; ++position) {
        if (!link.ReadLinkByte())
            return FrameCheck::NotAFrame;
    }
    return LineStaysQuiet(link) ? FrameCheck::WholeFrame : FrameCheck::NotAFrame;
}
