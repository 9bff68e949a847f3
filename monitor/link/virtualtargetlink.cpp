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

void VirtualTargetLink::WriteLinkByte(std::uint8_t byte)
{
    if (!m_open)
        return;
    // The host writes right after a read. The time it spent in between
    // (showing the frame, testing breaks) is its own thread's, which it
    // shares with the target here: the target does not see it, so a slow
    // pass never makes a request miss the target's listening gap.
    const auto sent = std::min(VirtualTarget::Clock::now(), m_lastReadAt);
    const auto arrival = std::max(sent, m_lineFreeAt) + m_target->ByteTime();
    m_lineFreeAt = arrival;
    m_target->Receive(byte, arrival);
}

int VirtualTargetLink::BytesWaiting()
{
    return m_open ? m_target->BytesArrivedBy(VirtualTarget::Clock::now()) : 0;
}

void VirtualTargetLink::DiscardWaitingInput()
{
    if (!m_open)
        return;
    const auto now = VirtualTarget::Clock::now();
    m_target->AdvanceTo(now);
    m_target->DiscardPendingOutput();
    m_lastReadAt = now;
}

bool VirtualTargetLink::WriteLinkByteWithin(std::uint8_t byte, std::chrono::microseconds)
{
    // The host's own time is not seen by the target (see WriteLinkByte), so
    // the quiet after a frame is always fresh here unless more has come.
    if (!m_open || BytesWaiting() > 0)
        return false;
    WriteLinkByte(byte);
    return true;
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
