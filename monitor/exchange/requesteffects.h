#pragma once

// The request rule of the exchange: when the pending request goes, what its
// answers say, and what the frames after it say it did. Every request that
// goes out settles once (RequestFate), and the run state the host shows
// follows the frames. Used by the exchange pass only.

#include "monitor/exchange/exchangepass.h"

// Sends the pending request right after `after`, a frame the one before it
// confirmed, and notes what its answers say.
void SendPendingRequest(MonitorLink& link, const ReceivedFrame& after, ExchangeState& state, ExchangeView& view,
                        LineStep& line);

// A frame confirmed by the one before it: what it shows of the requests
// awaited settles them, or sends them once more; then the run state shown
// follows the frames.
void JudgeAwaitedEffects(const ReceivedFrame& frame, ExchangeState& state, ExchangeView& view, LineStep& line);

// A request that found no moment to go while the target kept sending is
// given up after kRequestPatience rather than sent long after the click.
void GiveUpWhenTooLong(ExchangeState& state, ExchangeView& view, LineStep& line);

// The host no longer knows where frames start.
void LosePlace(LineStep& line, ExchangeState& state);

// The window a frame shows, as far as the host knows it: the last one
// confirmed, or one awaited that this frame (after its request) already
// shows.
struct ShownWindow {
    int startAddress = 0;
    bool known = false; // frames have shown a read to take effect (MonitorFrame::startKnown)
    bool ramWindow2 = false;
};
ShownWindow WindowOf(const ReceivedFrame& frame, const ExchangeState& state);
