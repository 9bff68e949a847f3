#pragma once

// One pass of the exchange loop, and the loop itself.
//
// A pass waits for a frame, hands it to the frame's observers (the window's
// cells, the break conditions, a command line, a plot, a recording), and
// after it sends the one pending request. The loop lets its host process
// events once after every pass; that is the only place where other
// handlers run.

#include "monitor/exchange/exchangestate.h"
#include "monitor/exchange/listeninggap.h"
#include "monitor/exchange/monitorframe.h"
#include "monitor/exchange/monitorrequest.h"
#include "monitor/link/monitorlink.h"

#include <cstdint>

// What became of a request once it left the request slot.
enum class RequestFate {
    Done,     // the frames show it took effect, or every byte of it was answered
    NotSent,  // it found no moment to go, or was cut off twice
    NotTaken, // it went out twice, and the frames show the target did not take it
    Unknown,  // it went out, but what the target did cannot be told
};

// What a pass shows and whom it tells. Each host implements it.
class ExchangeView {
public:
    virtual ~ExchangeView() = default;
    virtual void ClearStatus() = 0;
    virtual void LightRxLamp() = 0;
    virtual void LightTxLamp() = 0;
    // The frames show the target halted after a Halt (or still halted
    // after a Run sent twice): Run up, Halt down.
    virtual void ShowHalted() = 0;
    // The frames show the target running after a Halt sent twice: Halt up,
    // Run down.
    virtual void ShowRunning() = 0;
    // A request left the slot; a request replaced before it went out does
    // not settle.
    virtual void RequestSettled(const MonitorRequest& request, RequestFate fate) = 0;
};

// Whether the pass knows where the target's frames start on the line. It
// does not when the exchange starts (what waits then was sent while nobody
// listened), nor once more than the input queue's 256 bytes wait or the
// host has fallen out of step (a data byte or an answer that did not come
// in time). The pass then drops what waits, waits for the line to be quiet
// between two frames, and reads the next frame without showing it: when it
// ends where its header says and the line falls quiet again, frames start
// with the byte after it.
//
// While it knows, it also learns the target's listening gap (ListeningGap),
// by which it judges how long after a frame a request may still go.
struct LineStep {
    enum class Where { Unknown, Quiet, InStep };
    Where where = Where::Unknown;
    ListeningGap gap;
    // Frames went by unread since the last frame handed over.
    bool framesMissed = true;
    bool Known() const { return where == Where::InStep; }
};

// Yields whether a frame came.
bool RunExchangePass(MonitorLink& link, ExchangeState& state, ExchangeView& view, LineStep& line,
                     const FrameObservers& observers);

// The loop's host: the link as it is now, whether the exchange may go on,
// and the event processing.
class ExchangeHost : public ExchangeView {
public:
    virtual MonitorLink& Link() = 0;
    virtual bool ExchangeMayGoOn() = 0;
    virtual void ProcessEvents() = 0;
};
