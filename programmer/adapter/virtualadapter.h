#pragma once

// The programming adapter built into the program (port "sim"): four lines and
// a socket that holds one virtual chip. Each chip type the adapter knows has
// its own chip for the life of the adapter, so what was programmed stays
// there; the chip in the socket is chosen, by name, when the port opens.

#include "programmer/adapter/programmerlines.h"
#include "programmer/adapter/virtualchip.h"

#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One call the host made on the adapter, for tests that assert line orders
// and the time between line changes.
struct LineEvent {
    using Clock = std::chrono::steady_clock;
    enum class Kind { Open, Close, Rts, Dtr, Break, Dsr };
    Kind kind;
    bool level = false;   // the level set (Rts, Dtr, Break) or read (Dsr)
    bool failed = false;  // the call failed: the adapter was pulled out
    Clock::time_point at{};
};

class VirtualAdapter final : public ProgrammerLines
{
public:
    VirtualAdapter();

    bool open(const QString& portName) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool setRts(bool on) override;
    bool setDtr(bool on) override;
    bool setBreak(bool on) override;
    std::optional<bool> readDsr() override;

    // Which chip goes into the socket at each open: the chooser's chip name
    // (a name the adapter does not know, or none: the socket stays empty).
    // Without a chooser the name last given to insertChip is used.
    void setSocketChooser(std::function<QString()> chooser) { m_chooser = std::move(chooser); }
    void insertChip(const QString& chipName) { m_insertedName = chipName; }

    // The virtual chip of a name the adapter knows (fatal for another).
    VirtualChip& chip(const QString& chipName);
    // Every chip, in the adapter's own order.
    const std::vector<std::unique_ptr<VirtualChip>>& chips() const { return m_chips; }
    // The chip in the socket now (while open) or at the last open; null if none.
    VirtualChip* socketChip() { return m_socket; }

    // Adapter options: no adapter on the port (DSR never on); an adapter with
    // nothing in its socket (the data line stays released).
    void setNoAdapter(bool on) { m_noAdapter = on; }
    void setSocketEmpty(bool on) { m_socketEmpty = on; }
    // The adapter is pulled out (an unplugged USB adapter) after `calls` more
    // line and status calls: every later call fails, the target loses its
    // power and the port cannot be opened again. nullopt plugs it back in.
    void pullAfterCalls(std::optional<long> calls);
    bool pulled() const { return m_pulled; }
    // Line and status calls made since the adapter was built, failed ones included.
    long lineCalls() const { return m_lineCalls; }

    // Trace of every call, timestamped; off until started.
    void startLineTrace();
    const std::vector<LineEvent>& lineTrace() const { return m_lineTrace; }
    // The trace in short words: "open", "close", "rts1", "dtr0", "brk1",
    // "dsr1" (DSR read on), each with "!" when the call failed.
    QStringList lineTraceWords() const;

    bool rts() const { return m_rts; }
    bool dtr() const { return m_dtr; }
    bool breakOn() const { return m_break; }

private:
    VirtualChip* poweredChip();
    // Counts one line or status call; false when it fails (the adapter is out).
    bool lineCallTakes(LineEvent::Kind kind, bool level);
    void recordLine(LineEvent::Kind kind, bool level, bool failed);
    void pullOut();
    void applyRts(bool on);
    void applyBreak(bool on);
    bool dataLine();  // the data line as DSR returns it

    std::vector<std::unique_ptr<VirtualChip>> m_chips;
    std::function<QString()> m_chooser;
    QString m_insertedName = QStringLiteral("pic12f675");
    VirtualChip* m_socket = nullptr;
    bool m_noAdapter = false;
    bool m_socketEmpty = false;
    bool m_open = false;
    bool m_rts = false;
    bool m_dtr = false;
    bool m_break = false;
    std::optional<long> m_callsUntilPulled;
    bool m_pulled = false;
    long m_lineCalls = 0;
    bool m_tracingLines = false;
    std::vector<LineEvent> m_lineTrace;
};
