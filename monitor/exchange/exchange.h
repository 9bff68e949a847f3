#pragma once

// The exchange with the monitor routine, for any host: the request slot and
// address state, where the host is on the line, and who watches the frames.
// It lives as long as its host and survives stopping and restarting the
// exchange. Everything runs on one thread, and requests are made only
// between two passes (or by an observer, during a pass, before the pass
// sends), so nothing is locked.

#include "monitor/exchange/exchangepass.h"

class Exchange {
public:
    const ExchangeState& State() const { return m_state; }
    ExchangeState& State() { return m_state; }

    // Replaces a request not yet sent.
    void Request(const MonitorRequest& request);

    void Observe(FrameObserver& observer) { m_observers.Add(observer); }
    void StopObserving(FrameObserver& observer) { m_observers.Remove(observer); }

    // The start of an exchange: a request left from an earlier one is
    // dropped, and so is what was awaited of one sent then; the first pass
    // finds where frames start.
    void Begin();

    // One pass; yields whether a frame came.
    bool Pass(MonitorLink& link, ExchangeView& view);

    // Passes, with the host's event processing after each, until the host
    // says no more after a pass. The link is taken afresh for every pass:
    // the port may be closed and opened again from the event processing.
    void Loop(ExchangeHost& host);

private:
    ExchangeState m_state;
    LineStep m_line;
    FrameObservers m_observers;
};
