#pragma once

// One pass of the exchange loop, and the loop itself.
//
// A pass waits for a frame, shows its bytes as they are read, hands every
// running RAM byte to the break conditions, and after a frame sends the one
// pending request. The loop lets the window process its events once after
// every pass; that is the only place where other handlers run.

#include "monitor/exchange/exchangestate.h"
#include "monitor/exchange/listeninggap.h"
#include "monitor/link/monitorlink.h"

#include <QString>
#include <cstdint>

enum class FrameGrid { Ram1, Ram2, Eeprom };

// What a pass shows and whom it asks. The window implements it.
class ExchangeView {
public:
    virtual ~ExchangeView() = default;
    virtual void ClearStatus() = 0;
    virtual void LightRxLamp() = 0;
    virtual void LightTxLamp() = 0;
    virtual void ShowCell(FrameGrid grid, int column, const QString& text) = 0;
    virtual void CheckBreaks(int address, std::uint8_t value) = 0;
    // The frames show the target halted after a Halt (or still halted
    // after a Run sent twice): Run up, Halt down.
    virtual void ShowHalted() = 0;
    // The frames show the target running after a Halt sent twice: Halt up,
    // Run down.
    virtual void ShowRunning() = 0;
    // A request found no moment to go within kRequestPatience while frames
    // came, and was given up.
    virtual void ReportRequestNotSent() = 0;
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
    bool Known() const { return where == Where::InStep; }
};

// The input queue: more than this waiting at the start of a pass is stale.
inline constexpr int kInputQueueBytes = 256;

// Yields whether a frame came.
bool RunExchangePass(MonitorLink& link, ExchangeState& state, ExchangeView& view, LineStep& line);

// The loop's host: the link as it is now, whether the port, 5 V and
// exchange buttons are all still down, and the event processing.
class ExchangeHost : public ExchangeView {
public:
    virtual MonitorLink& Link() = 0;
    virtual bool ExchangeMayGoOn() = 0;
    virtual void ProcessEvents() = 0;
};

// Runs passes, processing events after each, until ExchangeMayGoOn says no
// after a pass. The link is taken afresh for every pass: the port may be
// closed and opened again from the event processing.
void RunExchangeLoop(ExchangeHost& host, ExchangeState& state);
