#pragma once

// The break conditions as a watcher of the frames: every RAM byte of a
// running target is tested, at the address the window shows it from, and a
// hit makes a Halt request, which goes out after the frame.

#include "monitor/exchange/breakconditions.h"
#include "monitor/exchange/monitorframe.h"

#include <functional>

class Exchange;

class BreakWatch final : public FrameObserver {
public:
    // Read afresh for every frame tested, so a change applies from the next
    // frame on (a host's controls cannot change while a frame is tested).
    using SettingsReader = std::function<BreakSettings()>;
    // A byte that held: which lamps it lights.
    using HitHandler = std::function<void(const BreakHits& hits)>;

    BreakWatch(Exchange& exchange, SettingsReader settings, HitHandler onHit = {});

    void FrameArrived(const MonitorFrame& frame) override;

private:
    Exchange& m_exchange;
    SettingsReader m_settings;
    HitHandler m_onHit;
};
