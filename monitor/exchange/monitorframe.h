#pragma once

// The frames the exchange reads, as it hands them to whoever watches the
// target: the window's cells, the break conditions, the command line, a
// plot or a recording. Each observer gets every frame the exchange reads,
// in order, once the frame has been read and before the pass sends its
// request, so that what an observer asks for goes out after that frame.

#include "monitor/exchange/monitorprotocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct MonitorFrame {
    // When the host had the frame's last byte.
    MonitorLink::Clock::time_point arrived{};
    std::uint8_t headerByte = 0;
    FrameHeader header;
    // The address of data position 0: the start of the window the frames
    // show, as far as the host knows it (the last window read that frames
    // have shown to have taken effect).
    int startAddress = 0;
    // The RAM window (1 or 2) that RAM frames fill.
    int ramWindow = 1;
    // Positions 0 to count - 1; a byte that did not come in time is empty.
    std::array<std::optional<std::uint8_t>, kLargestWindow> bytes{};
    // Every byte came in time.
    bool whole = true;
    // Frames may have gone by unread before this one: the exchange has just
    // begun, or the host lost its place on the line and found it again.
    bool followsLoss = false;

    int Count() const { return header.count; }
    bool Halted() const { return header.halted; }
    bool Eeprom() const { return header.eeprom; }
};

class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    virtual void FrameArrived(const MonitorFrame& frame) = 0;
};

// The observers of one exchange, each told of a frame in the order they
// came. One that goes away stops observing first.
class FrameObservers {
public:
    void Add(FrameObserver& observer);
    void Remove(FrameObserver& observer);
    void Deliver(const MonitorFrame& frame) const;

private:
    std::vector<FrameObserver*> m_observers;
};
