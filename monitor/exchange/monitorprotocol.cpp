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
    const MonitorLink::ByteTiming before = link.LastByteTiming();
    const auto headerByte = link.ReadLinkByte();
    if (!headerByte)
        return std::nullopt;
    ReceivedFrame frame;
    frame.before = before;
    frame.headerByte = *headerByte;
    frame.header = DecodeFrameHeader(*headerByte);
    const auto byteTime = link.ByteTime();
    // Byte k of the frame (the header is byte 0).
    auto note = [&](const MonitorLink::ByteTiming& timing, int k) {
        frame.timing[static_cast<std::size_t>(k)] = timing;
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

namespace {
// Inside a frame the bytes follow each other at the line's pace; the
// margin covers a byte that reaches the host a little late.
constexpr std::chrono::microseconds kQuietMargin{1500};
// What a host can see of the line through any adapter: one holds bytes back
// by up to its latency, and the host's own view of the moments jitters.
constexpr std::chrono::microseconds kCertainMargin{3000};

// After the last answer of a request the routine listens for the gap again
// (after a Step its frame follows at once): nothing comes for a while.
bool QuietAfterAnswer(MonitorLink& link)
{
    const MonitorLink::ByteTiming answer = link.LastByteTiming();
    const auto byteTime = link.ByteTime();
    // The host has just had the answer: it looks on until the quiet would
    // have lasted long enough, counted from when the answer came.
    const auto answerCame = answer.waitedFor ? answer.cameAfter : answer.seenAt;
    const auto wait = std::max(MonitorLink::Clock::duration::zero(),
                               answerCame + byteTime + kQuietMargin - answer.seenAt);
    const auto next = link.PeekByteWithin(std::chrono::duration_cast<std::chrono::microseconds>(wait));
    return !next || QuietBetween(Spacing(answer, *next), byteTime);
}
} // namespace

RequestOutcome SendRequest(MonitorLink& link, std::uint8_t command, std::uint8_t address, std::uint8_t data,
                           std::optional<MonitorLink::Clock::time_point> deadline,
                           std::chrono::microseconds nextByteMargin)
{
    RequestOutcome outcome;
    auto sentAt = link.WriteLinkByteBefore(command, deadline);
    if (!sentAt)
        return outcome;
    outcome.sent = true;
    outcome.everyByteSent = command < CmdReadRam;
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
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::uint8_t byte = rest[i];
        // A frame's next byte follows its header within a byte time, or in
        // the same packet: the look is short.
        constexpr std::chrono::microseconds kShortMargin{500};
        if (!NothingFollowsWithin(link, link.ByteTime() + kShortMargin)) {
            outcome.metAFrame = true;
            return outcome;
        }
        // The routine waits for this byte from when it had the one before,
        // which was no earlier than that byte went.
        sentAt = link.WriteLinkByteBefore(byte, *sentAt + kRoutineNextByteWait - nextByteMargin);
        if (!sentAt) {
            // Held back: either a byte came just now (the frame met), or
            // the routine's wait ran out meanwhile.
            (link.BytesWaiting() > 0 ? outcome.metAFrame : outcome.nextByteLate) = true;
            return outcome;
        }
        outcome.everyByteSent = i + 1 == rest.size();
        if (!link.ReadAnswerWithin(kAnswerWait))
            return outcome;
    }
    outcome.allAnswered = true;
    if ((command & kCommandCodeMask) != CmdStep)
        outcome.quietAfter = QuietAfterAnswer(link);
    return outcome;
}

MonitorLink::Clock::duration Spacing(const MonitorLink::ByteTiming& before, const MonitorLink::ByteTiming& byte)
{
    return byte.cameAfter - (before.waitedFor ? before.cameAfter : before.seenAt);
}

bool QuietBetween(MonitorLink::Clock::duration spacing, std::chrono::microseconds byteTime)
{
    return spacing > byteTime + kQuietMargin;
}

bool CertainlyQuietBetween(MonitorLink::Clock::duration spacing, std::chrono::microseconds byteTime)
{
    return spacing > kLargestAdapterLatency + byteTime + kCertainMargin;
}

bool NothingFollowsWithin(MonitorLink& link, std::chrono::microseconds wait)
{
    // A byte seen only after the wait counts as following.
    return !link.ReadLinkByteWithin(wait) && link.BytesWaiting() == 0;
}

bool RoutineKeptQuiet(MonitorLink& link, std::optional<MonitorLink::Clock::duration> gap)
{
    // What the host sees of the routine's quiet: an adapter can take its
    // latency off it (the frame before seen late, the header after not).
    constexpr auto kSpell = kRoutineQuietAfterStray - kLargestAdapterLatency + std::chrono::milliseconds(1);
    constexpr std::chrono::milliseconds kRoom{2};
    if (!gap || *gap + kLargestAdapterLatency + kRoom > kSpell)
        return false;
    if (!AwaitQuietLine(link))
        return false;
    // The line has been quiet since a byte time and the margin ago. A byte
    // that came only after the spell does not break it, even where a busy
    // host gets to look at it later.
    const auto quietSince = link.Now() - link.ByteTime() - kQuietMargin;
    const auto next = link.PeekByteWithin(
        std::chrono::duration_cast<std::chrono::microseconds>(kSpell - link.ByteTime() - kQuietMargin));
    return !next || next->cameAfter - quietSince >= kSpell;
}

bool LineStaysQuiet(MonitorLink& link)
{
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

