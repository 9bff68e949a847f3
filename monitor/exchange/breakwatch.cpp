#include "monitor/exchange/breakwatch.h"

#include "monitor/exchange/exchange.h"

BreakWatch::BreakWatch(Exchange& exchange, SettingsReader settings, HitHandler onHit)
    : m_exchange(exchange)
    , m_settings(std::move(settings))
    , m_onHit(std::move(onHit))
{
}

namespace {
// The window runs on past 0x1FF from 0x000, as the target reads it.
int AddressOf(const MonitorFrame& frame, int position)
{
    return (frame.startAddress + position) % (kHighestAddress + 1);
}
} // namespace

void BreakWatch::FrameArrived(const MonitorFrame& frame)
{
    if (frame.Eeprom() || frame.Halted())
        return;
    // Nothing else runs while a frame is tested (the host's handlers run
    // between passes), so one reading serves all its bytes.
    const BreakSettings settings = m_settings();
    for (int position = 0; position < frame.Count(); ++position) {
        const auto byte = frame.bytes[static_cast<std::size_t>(position)];
        if (!byte)
            continue; // a byte that came late is not tested
        const BreakHits hits = EvaluateBreaks(settings, AddressOf(frame, position), *byte);
        if (!hits.halt)
            continue;
        m_exchange.Request(MonitorRequest::Halt());
        if (m_onHit)
            m_onHit(hits);
    }
}
