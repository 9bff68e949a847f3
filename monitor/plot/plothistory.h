#pragma once

// The frames the plot has seen, as a bounded history: the newest
// kCapacity frames (at the monitor routine's thirty frames a second, over
// nine hours; at the virtual target's fastest, some minutes). Its memory is
// taken whole when the history is made, so it stays the same however long
// the exchange runs. Times count from the plot's start.

#include "monitor/plot/plotsample.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class PlotHistory final : public FrameObserver {
public:
    static constexpr std::size_t kCapacity = std::size_t{1} << 20;

    explicit PlotHistory(MonitorLink::Clock::time_point origin, std::size_t capacity = kCapacity);

    void FrameArrived(const MonitorFrame& frame) override;

    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    // 0 is the oldest sample kept.
    const PlotSample& At(std::size_t index) const { return m_ring[(m_first + index) % m_ring.size()]; }
    const PlotSample& Newest() const { return At(m_size - 1); }
    // The first sample at or after `seconds` (Size() when none is).
    std::size_t FirstAtOrAfter(double seconds) const;
    // Frames told of since the history was made, kept or not.
    std::uint64_t Received() const { return m_received; }
    double SecondsOf(MonitorLink::Clock::time_point moment) const;

    // The RAM window of the newest RAM frame whose start the host knew: its
    // start address and count.
    struct Window {
        int start = 0;
        int count = 0;
    };
    std::optional<Window> LatestRamWindow() const { return m_ramWindow; }

private:
    MonitorLink::Clock::time_point m_origin;
    std::vector<PlotSample> m_ring;
    std::size_t m_first = 0;
    std::size_t m_size = 0;
    std::uint64_t m_received = 0;
    std::optional<Window> m_ramWindow;
};
