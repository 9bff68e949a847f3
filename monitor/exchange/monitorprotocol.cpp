#include "monitor/exchange/monitorprotocol.h"

#include <algorithm>
#include <vector>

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

std::optional<ReceivedFrame> ReceiveFrame(MonitorLink& link)
{
    const auto headerByte = link.ReadLinkByte();
    if (!headerByte)
        return std::nullopt;
    ReceivedFrame frame;
    frame.headerByte = *headerByte;
    frame.header = DecodeFrameHeader(*headerByte);
    const auto byteTime = link.ByteTime();
    // Byte k of the frame (the header is byte 0).
    auto note = [&](const MonitorLink::ByteTiming& timing, int k) {
        frame.lastSeenAt = timing.seenAt;
        frame.endCameAfter = timing.cameAfter;
        frame.endCame = timing.waitedFor ? std::optional(timing.cameAfter) : std::nullopt;
        if (timing.waitedFor) {
            const auto crossed = timing.cameAfter - k * byteTime;
            frame.headerCrossed = frame.headerCrossed ? std::min(*frame.headerCrossed, crossed) : crossed;
        }
    };
    note(link.LastByteTiming(), 0);
    for (int position = 0; position < frame.header.count; ++position) {
        const auto byte = link.ReadLinkByte();
        if (byte)
            note(link.LastByteTiming(), position + 1);
        else
            frame.whole = false;
        frame.bytes[static_cast<std::size_t>(position)] = byte;
    }
    return frame;
}

RequestOutcome SendRequest(MonitorLink& link, std::uint8_t command, std::uint8_t address, std::uint8_t data,
                           std::optional<MonitorLink::Clock::time_point> deadline)
{
    RequestOutcome outcome;
    const auto sentAt = link.WriteLinkByteBefore(command, deadline);
    if (!sentAt)
        return outcome;
    outcome.sent = true;
    if (!link.ReadAnswerWithin(kAnswerWait))
        return outcome;
    outcome.commandAnswered = true;
    outcome.answerLatency = std::max(MonitorLink::Clock::duration::zero(),
                                     link.LastByteTiming().cameAfter - *sentAt - 2 * link.ByteTime());
    std::vector<std::uint8_t> rest;
    if (command >= CmdReadRam)
        rest.push_back(address);
    if (command >= CmdWriteRam)
        rest.push_back(data);
    for (const std::uint8_t byte : rest) {
        // The target waits only so long for the next byte (about 25 ms),
        // and through a USB adapter the answer alone takes 18 ms at 9600
        // baud: the look is short. A frame's next byte follows its header
        // within a byte time, or in the same packet.
        constexpr std::chrono::microseconds kShortMargin{500};
        if (!NothingFollowsWithin(link, link.ByteTime() + kShortMargin)
            || !link.WriteLinkByteBefore(byte, std::nullopt)) {
            outcome.metAFrame = true;
            return outcome;
        }
        if (!link.ReadAnswerWithin(kAnswerWait))
            return outcome;
    }
    outcome.allAnswered = true;
    outcome.quietAfter = LineStaysQuiet(link);
    return outcome;
}

bool NothingFollowsWithin(MonitorLink& link, std::chrono::microseconds wait)
{
    // A byte seen only after the wait counts as following.
    return !link.ReadLinkByteWithin(wait) && link.BytesWaiting() == 0;
}

bool LineStaysQuiet(MonitorLink& link)
{
    // Inside a frame the bytes follow each other at the line's pace; the
    // margin covers a byte that reaches the host a little late.
    constexpr std::chrono::microseconds kQuietMargin{1500};
    return NothingFollowsWithin(link, link.ByteTime() + kQuietMargin);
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
