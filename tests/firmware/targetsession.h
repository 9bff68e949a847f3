#pragma once

// The monitor's own link and exchange talking to a chip that gpsim
// simulates, as the end-to-end tests drive it: frames as the exchange
// hands them over, requests made between passes, and the frame the host
// acted on when a request went out.

#include "simulatedchip.h"

#include "monitor/exchange/breakconditions.h"
#include "monitor/exchange/breakwatch.h"
#include "monitor/exchange/exchange.h"
#include "monitor/link/serialmonitorlink.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>

// Which of the window's grids a frame would fill.
enum class FrameGrid { Ram1, Ram2, Eeprom };

struct Frame {
    FrameGrid grid = FrameGrid::Ram1;
    bool running = false; // RAM bytes went to the break conditions
    bool hit = false;     // a break condition held on this frame
    bool actedOn = false; // the pending request went out right after this frame
    int count = 8;        // the header's count: cells from there on show "--"
    std::array<int, 8> bytes{-1, -1, -1, -1, -1, -1, -1, -1}; // -1: did not come in time

    bool Whole() const;
    // The same bytes and state, whatever the host did after it.
    bool SameAs(const Frame& other) const;
    std::string Text() const;
};

// Shows nothing; keeps each frame as the exchange hands it over, and runs
// the break conditions as the window does.
class RecordingView : public ExchangeView, public FrameObserver {
public:
    explicit RecordingView(Exchange& exchange);
    ~RecordingView() override;

    BreakSettings breaks;
    Frame frame;

    void ClearStatus() override {}
    void LightRxLamp() override {}
    void LightTxLamp() override {}
    void FrameArrived(const MonitorFrame& frame) override;
    void ShowHalted() override {}
    void ShowRunning() override {}
    void RequestSettled(const MonitorRequest&, RequestFate) override {}

private:
    Exchange& m_exchange;
    BreakWatch m_breaks;
};

using Request = std::function<void(Exchange&)>;
Request MakeRequestOf(const MonitorRequest& request);

class TargetSession {
public:
    explicit TargetSession(const SimulatedChipSetup& chip) : m_chipSetup(chip), m_chip(chip) {}

    // The chip is up and the exchange has found where its frames start;
    // else the reason.
    std::optional<std::string> Start();

    // The next frame that came whole, after as many passes as it takes. A
    // frame with a byte that did not come in time (the simulation was held
    // up for a while on a busy machine) is passed over, as tulvar leaves
    // such a byte's cell as it was; so is one the chip did not send (where
    // the simulation stood still in the middle of a frame, the host can
    // take a quiet there for the end of one and read a frame from the
    // wrong place): the tests judge what the chip did.
    std::optional<Frame> NextFrame(int waitMs = 3000);

    // Makes a request; it goes out right after a frame (the next one, or a
    // later one when this process was held up), and the frame after that
    // is returned.
    std::optional<Frame> After(const Request& request);

    // Makes the request until a frame after it shows `done`, for up to
    // 30 s: on a busy machine a request may not get through (the host came
    // too late for the gap, or an answer was late), and the user clicks
    // again once the frames have shown it did not take.
    std::optional<Frame> Until(const Request& request, const std::function<bool(const Frame&)>& done);

    // A halted target sends the same frame again and again: the first
    // frame that the next one repeats. (On a busy machine the exchange can
    // take an answer that came late for a header once; such a frame is not
    // repeated.)
    std::optional<Frame> Settled();
    // One step of a halted target whose settled frame is `before`: the
    // settled frame after it. The step is made again only while the settled
    // frames show nothing of it (the request did not get through); a frame
    // the exchange took out of step does not count as a change.
    std::optional<Frame> Stepped(const Frame& before);
    std::optional<Frame> Halted();
    std::optional<Frame> Running();
    std::optional<Frame> Window(int window, int count, const QString& address);
    std::optional<Frame> EepromWindow(int count, const QString& address);
    // Writes and reads back through a one-byte window, again until it reads
    // back; the window stays on the byte.
    bool WriteRam(const QString& address, int value);
    bool WriteEeprom(const QString& address, int value);

    SimulatedChip& Chip() { return m_chip; }
    BreakSettings& Breaks() { return m_view.breaks; }
    const ExchangeState& State() { return m_exchange.State(); }

private:
    // The chip sent these bytes as a frame of this shape.
    bool ChipSent(const Frame& frame);
    // A window request until frames of its shape come. A window of the same
    // shape at another address cannot be told from the old one by its
    // frames: one of another shape goes first.
    std::optional<Frame> ReadWindow(FrameGrid grid, int count, const QString& address);

    struct Shape {
        FrameGrid grid;
        int count;
        QString address;
    };
    std::optional<Shape> m_shape;
    SimulatedChipSetup m_chipSetup;
    SimulatedChip m_chip;
    SerialMonitorLink m_link;
    Exchange m_exchange;
    RecordingView m_view{m_exchange};
};

QString HexText(int value, int digits);

// The target run with break conditions that `arm` sets from its first
// running frame, until they halt it: the frame on which a condition last
// held before the Halt went out, the frame the host sent the Halt after,
// and the first halted frame. The conditions are cleared before and after.
struct BreakHalt {
    Frame hit;
    Frame actedOn;
    Frame halted;
};
using ArmBreaks = std::function<void(BreakSettings&, const Frame& running)>;
std::optional<BreakHalt> HaltOnBreak(TargetSession& session, const ArmBreaks& arm, int waitMs = 30000);
