#include "monitor/link/virtualtargetlink.h"

#include <algorithm>
#include <thread>

VirtualTargetLink::VirtualTargetLink(std::shared_ptr<VirtualTarget> target)
    : m_target(std::move(target))
{
}

VirtualTargetLink::~VirtualTargetLink()
{
    ClosePort();
}

void VirtualTargetLink::Configure(std::int32_t baudRate)
{
    if (!m_open)
        return;
    m_target->SetBaudRate(baudRate);
    m_target->AdvanceTo(VirtualTarget::Clock::now());
    m_target->DiscardPendingOutput();
}

void VirtualTargetLink::ClosePort()
{
    if (!m_open)
        return;
    m_target->SetPower(false, VirtualTarget::Clock::now());
    m_open = false;
}

std::optional<std::uint8_t> VirtualTargetLink::ReadLinkByteWithin(std::chrono::microseconds wait)
{
    if (m_held) {
        const auto held = *m_held;
        m_held.reset();
        m_lastByteAt = held.at;
        return held.byte;
    }
    const auto byte = TakeByteWithin(wait);
    if (byte)
        m_lastByteAt = m_lastReadAt;
    return byte;
}

std::optional<MonitorLink::ByteTiming> VirtualTargetLink::PeekByteWithin(std::chrono::microseconds wait)
{
    if (!m_held) {
        if (const auto byte = TakeByteWithin(wait))
            m_held = HeldByte{*byte, m_lastReadAt};
    }
    if (!m_held)
        return std::nullopt;
    return ByteTiming{m_held->at, m_held->at, true};
}

std::optional<std::uint8_t> VirtualTargetLink::TakeByteWithin(std::chrono::microseconds wait)
{
    const auto deadline = VirtualTarget::Clock::now() + wait;
    for (;;) {
        const auto now = std::min(VirtualTarget::Clock::now(), deadline);
        // The target is moved on event by event and stops at the byte it
        // hands over: a wake-up that comes late (a busy machine) must not
        // carry the target past its listening gap behind the host's back.
        auto next = m_open ? m_target->NextEventTime() : std::nullopt;
        while (next && *next <= now) {
            m_target->AdvanceTo(*next);
            if (const auto byte = m_target->TakeArrivedByte(*next)) {
                m_lastReadAt = *next;
                return byte;
            }
            next = m_target->NextEventTime();
        }
        if (now >= deadline) {
            if (m_open)
                m_target->AdvanceTo(deadline);
            m_lastReadAt = deadline;
            return std::nullopt;
        }
        std::this_thread::sleep_until(next ? std::min(*next, deadline) : deadline);
    }
}

// The host writes right after a read. The time it spent in between
// (showing the frame, testing breaks) is its own thread's, which it shares
// with the target here: the target does not see it, so a slow pass never
// makes a request miss the target's listening gap. (The real-time tests
// serve the target on a pseudo-terminal, where the host's time counts.)
VirtualTarget::TimePoint VirtualTargetLink::SendingTime() const
{
    return std::min(VirtualTarget::Clock::now(), m_lastReadAt);
}

void VirtualTargetLink::WriteLinkByte(std::uint8_t byte)
{
    if (!m_open)
        return;
    const auto arrival = std::max(SendingTime(), m_lineFreeAt) + m_target->ByteTime();
    m_lineFreeAt = arrival;
    m_target->Receive(byte, arrival);
}

int VirtualTargetLink::BytesWaiting()
{
    return m_open ? m_target->BytesArrivedBy(VirtualTarget::Clock::now()) + (m_held ? 1 : 0) : 0;
}

void VirtualTargetLink::DiscardWaitingInput()
{
    if (!m_open)
        return;
    const auto now = VirtualTarget::Clock::now();
    m_target->AdvanceTo(now);
    m_target->DiscardPendingOutput();
    m_held.reset();
    m_lastReadAt = now;
}

std::optional<MonitorLink::Clock::time_point> VirtualTargetLink::WriteLinkByteBefore(
    std::uint8_t byte, std::optional<Clock::time_point> deadline)
{
    const auto sent = SendingTime();
    if (!m_open || BytesWaiting() > 0 || (deadline && sent > *deadline))
        return std::nullopt;
    WriteLinkByte(byte);
    return sent;
}

std::chrono::microseconds VirtualTargetLink::ByteTime() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(m_target->ByteTime());
}

void VirtualTargetLink::SetRts(bool high)
{
    if (m_open)
        m_target->SetPower(high, VirtualTarget::Clock::now());
}

std::shared_ptr<VirtualTarget> SharedVirtualTarget()
{
    static const auto target = std::make_shared<VirtualTarget>();
    return target;
}
