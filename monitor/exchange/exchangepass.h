#pragma once

// One pass of the exchange loop, and the loop itself.
//
// A pass waits for a frame, hands it to the frame's observers (the window's
// cells, the break conditions, a command line, a plot, a recording), and
// after it sends the one pending request. The loop lets its host process
// events once after every pass; that is the only place where other
// handlers run.

#include "monitor/exchange/exchangestate.h"
#include "monitor/exchange/frameagreement.h"
#include "monitor/exchange/listeninggap.h"
#include "monitor/exchange/monitorframe.h"
#include "monitor/exchange/monitorrequest.h"
#include "monitor/link/monitorlink.h"

#include <cstdint>

// What became of a request once it left the request slot. Every request
// that went out settles once, with one of these (a request replaced before
// it went out, or before its effect showed by a later one of its kind, does
// not settle). Each says what the host can vouch for, never more: a host
// may build its outcomes (a status line, an exit status) on them.
enum class RequestFate {
    // It took effect: frames confirmed by the frames after them show it (a
    // Halt halted frames, a Run running ones, a Step halted frames after its
    // answer, a read its window's count and memory, a write its byte where a
    // halted target's window shows it), or, where frames cannot show it (a
    // write elsewhere, a read that looks like the window before it), the
    // routine answered every byte of it (a Halt of a halted target, a Run of
    // a running one: answered, with the line quiet after).
    Done,
    // It did not reach the routine as a request: it found no moment to go
    // within kRequestPatience, or went twice and the routine took nothing
    // either time (it kept quiet after a byte that met its frame, or a read
    // or write was cut off before its last byte, which the routine then
    // drops), or, for a Halt, Run or read that frames show, went twice
    // unanswered and frames confirmed it did not take effect. The target
    // did not carry it out.
    NotSent,
    // It went twice, the routine answered it, and frames confirmed by the
    // frames after them still show it did not take effect (a Halt, Run,
    // Step or read; a write read back wrong while halted).
    NotTaken,
    // It went out, but what the target did cannot be told, and it is not
    // made twice on a guess: a Step that was answered, after which the host
    // lost its place on the line before frames could show it (whether the
    // target stepped, its halted frames do not tell); or a request that
    // frames cannot show (a write, a Step, a Halt of a halted target, ...)
    // whose answers were not as they should be while the routine may still
    // have taken it (every byte went, and it did not keep quiet after).
    Unknown,
};

// What a pass shows and whom it tells. Each host implements it.
class ExchangeView {
public:
    virtual ~ExchangeView() = default;
    virtual void ClearStatus() = 0;
    virtual void LightRxLamp() = 0;
    virtual void LightTxLamp() = 0;
    // Confirmed frames show the target halted (ShowHalted: Run up, Halt
    // down) or running (ShowRunning: Halt up, Run down). Told when a Run,
    // Halt or Step settles, whatever became of it, and whenever the frames'
    // run state is not the one last told while no Run, Halt or Step waits
    // or is awaited (so at the start of an exchange too): the buttons
    // follow the frames.
    virtual void ShowHalted() = 0;
    virtual void ShowRunning() = 0;
    // A request left the slot and settled (see RequestFate).
    virtual void RequestSettled(const MonitorRequest& request, RequestFate fate) = 0;
};

// Where the pass stands on the line. When the exchange starts it does not
// know where frames start (what waits was sent while nobody listened), nor
// once more than the input queue's bytes wait, a frame broke the rules of
// FrameAgreement, or a request's answers left it unsure (one did not come
// in time, or more came after the last). The pass then drops what waits,
// waits for the line to be quiet between two frames, and reads frames
// without showing them until they agree (FrameAgreement): frames are shown
// from then on.
//
// While it knows, it also learns the target's listening gap (ListeningGap),
// by which it judges how long after a frame a request may still go. A
// request goes only after a frame that the frame before it confirmed, and
// what it did is judged by the next such frame.
struct LineStep {
    enum class Where { Unknown, Quiet, OnTrial, InStep };
    Where where = Where::Unknown;
    ListeningGap gap;
    FrameAgreement agreement;
    // Frames went by unread since the last frame handed over.
    bool framesMissed = true;
    // A request's command byte went out after the last frame read.
    bool requestSinceFrame = false;
    // What the last confirmed frame showed of the run state.
    std::optional<bool> framesHalted;
    bool Known() const { return where == Where::InStep; }
};

// Yields whether a frame was shown (one read on trial, or one that broke
// the rules of FrameAgreement, is not).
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
