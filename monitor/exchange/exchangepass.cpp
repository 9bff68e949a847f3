#include "monitor/exchange/exchangepass.h"

#include "monitor/exchange/monitorprotocol.h"
#include "monitor/exchange/requesteffects.h"

namespace {
// The frame as its observers get it: its bytes, and the window they come
// from as far as the host knows it. After a position that did not come in
// time nothing of the frame is shown: the byte read next may be a later
// one, or the next frame's header.
MonitorFrame Delivered(const ReceivedFrame& frame, const ExchangeState& state, LineStep& line)
{
    const ShownWindow window = WindowOf(frame, state);
    MonitorFrame delivered;
    delivered.arrived = frame.lastSeenAt;
    delivered.headerByte = frame.headerByte;
    delivered.header = frame.header;
    delivered.startAddress = window.startAddress;
    delivered.startKnown = window.known;
    delivered.ramWindow = window.ramWindow2 ? 2 : 1;
    for (int position = 0; position < frame.header.count; ++position) {
        const auto byte = frame.bytes[static_cast<std::size_t>(position)];
        if (!byte)
            break;
        delivered.bytes[static_cast<std::size_t>(position)] = byte;
    }
    delivered.whole = frame.whole;
    delivered.followsLoss = line.framesMissed;
    line.framesMissed = false;
    return delivered;
}

// While the host does not know where frames start it drops what waits and
// waits for the line to fall quiet; the frames after that are read without
// being shown until they agree (a trial). Yields whether the line fell quiet.
bool FindQuietLine(MonitorLink& link, LineStep& line)
{
    line.gap.LostPlace();
    line.framesMissed = true;
    if (!AwaitQuietLine(link))
        return false; // it never fell quiet
    line.where = LineStep::Where::Quiet;
    return true;
}
} // namespace

bool RunExchangePass(MonitorLink& link, ExchangeState& state, ExchangeView& view, LineStep& line,
                     const FrameObservers& observers)
{
    using Where = LineStep::Where;
    using Verdict = FrameAgreement::Verdict;
    if (line.Known() && link.BytesWaiting() > kInputQueueBytes)
        LosePlace(line, state);
    if (line.where == Where::Unknown && !FindQuietLine(link, line)) {
        view.ClearStatus();
        GiveUpWhenTooLong(state, view, line);
        return false;
    }
    const auto frame = ReceiveFrame(link);
    // The status line is emptied once the wait has ended, frame or none.
    view.ClearStatus();
    if (!frame)
        return false;
    if (line.where == Where::Quiet)
        line.agreement.BeginTrial();
    const bool requestBefore = std::exchange(line.requestSinceFrame, false);
    const Verdict verdict = line.agreement.Judge(*frame, requestBefore, link.ByteTime());
    if (!line.Known()) {
        // On trial: nothing is shown until the frames agree.
        line.where = verdict == Verdict::Contradicts ? Where::Unknown
                     : verdict == Verdict::Undecided ? Where::OnTrial
                                                     : Where::InStep;
        if (!line.Known()) {
            GiveUpWhenTooLong(state, view, line);
            return false;
        }
    } else if (verdict == Verdict::Contradicts && frame->whole) {
        // A whole frame that breaks the rules is not shown: its bytes may be
        // anything. One with a byte missing shows what came before the gap.
        LosePlace(line, state);
        GiveUpWhenTooLong(state, view, line);
        return false;
    }
    // What a frame confirmed by the one before it shows settles the
    // requests awaited; a window read that took shows its frames from here.
    const bool confirmed = verdict == Verdict::Confirmed;
    if (confirmed)
        JudgeAwaitedEffects(*frame, state, view, line);
    view.LightRxLamp();
    observers.Deliver(Delivered(*frame, state, line));
    line.gap.FrameRead(*frame);
    if (!frame->whole)
        LosePlace(line, state);
    else if (confirmed && state.RequestPending)
        SendPendingRequest(link, *frame, state, view, line);
    GiveUpWhenTooLong(state, view, line);
    return true;
}
