#include "monitor/plot/plothistory.h"

#include <algorithm>

PlotHistory::PlotHistory(MonitorLink::Clock::time_point origin, std::size_t capacity)
    : m_origin(origin)
    , m_ring(std::max<std::size_t>(capacity, 1))
{
}

double PlotHistory::SecondsOf(MonitorLink::Clock::time_point moment) const
{
    return std::chrono::duration<double>(moment - m_origin).count();
}

void PlotHistory::FrameArrived(const MonitorFrame& frame)
{
    ++m_received;
    const PlotSample sample = PlotSample::Of(frame, SecondsOf(frame.arrived));
    if (m_size < m_ring.size()) {
        m_ring[(m_first + m_size) % m_ring.size()] = sample;
        ++m_size;
    } else {
        m_ring[m_first] = sample;
        m_first = (m_first + 1) % m_ring.size();
    }
    if (!frame.Eeprom() && frame.startKnown)
        m_ramWindow = Window{frame.startAddress, frame.Count()};
}

std::size_t PlotHistory::FirstAtOrAfter(double seconds) const
{
    std::size_t low = 0;
    std::size_t high = m_size;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (At(middle).seconds < seconds)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
