#pragma once

// The programming line driver: the one connection of a chip operation to the
// adapter, and the bit level of the chips' serial programming interface.
//
// Calling order inside one chip operation: OpenProgrammer; then any sequence
// of SendCommand, SendWord, ReadWord, WaitMs and RestartProgramMode; last the
// end of the connection (CloseProgrammer, or CloseProgrammerDtrFirst for the
// erase). A data word always directly follows the command that announces it.
//
// A line or status call that fails means the adapter is gone (a USB adapter
// pulled out): the link drops what lines it can and closes the port at once;
// every later call of the connection does nothing and ConnectionLost() tells
// the running operation to stop where it is. The link shows no text of its
// own: Failure() says how a connection failed, and the operation that ran it
// reports that as its outcome.

#include "programmer/adapter/linkhost.h"
#include "programmer/adapter/programmerlines.h"
#include "programmer/adapter/serialportlines.h"
#include "programmer/adapter/virtualadapter.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// Which of RTS and DTR RestartProgramMode clears first.
enum class ClearOrder { RtsFirst, DtrFirst };

// How the last connection failed.
enum class LinkFailure {
    None,
    PortNotOpened,  // the port could not be had: PortFailure() says why
    NoAdapter,      // the link check found no loop-back on DSR
    Lost,           // a line or status call failed: the adapter is gone
    Abandoned,      // AbandonConnection (the window closing)
};

class ProgrammingLink
{
public:
    // The lines for a port name; they live as long as the link.
    using LinesForPort = std::function<ProgrammerLines&(const QString& portName)>;

    static constexpr int kMinDelayMs = 20;
    static constexpr int kMaxDelayMs = 1000;
    static constexpr std::chrono::milliseconds kLinesLowWait{20};
    // WaitMs spends the last part of a wait processing events without sleeping.
    static constexpr std::chrono::milliseconds kSpinTail{1};

    // Port "sim" reaches a virtual adapter the link owns; any other name a serial port.
    explicit ProgrammingLink(LinkHost& host);
    // Port "sim" reaches the given virtual adapter (the program's one).
    ProgrammingLink(LinkHost& host, VirtualAdapter& virtualAdapter);
    // Every port name goes through the given function (tests).
    ProgrammingLink(LinkHost& host, LinesForPort linesForPort);

    ProgrammingLink(const ProgrammingLink&) = delete;
    ProgrammingLink& operator=(const ProgrammingLink&) = delete;

    bool OpenProgrammer();
    void ClockPulse();
    void SendCommand(quint8 code);
    void SendWord(quint16 word);
    quint16 ReadWord();
    void WaitMs(int n);
    void RestartProgramMode(ClearOrder order);
    void CloseProgrammer();          // RTS cleared, then DTR; port closed
    void CloseProgrammerDtrFirst();  // DTR cleared, then RTS; port closed (the erase)

    // The connection ended before its operation did: a line or status call
    // failed, or AbandonConnection was called. Cleared by the next open.
    bool ConnectionLost() const { return m_connectionLost; }
    LinkFailure Failure() const { return m_failure; }
    const PortOpenFailure& PortFailure() const { return m_portFailure; }
    // Ends the connection at once (the window is closing): lines dropped,
    // port closed, any wait cut short. The running operation sees
    // ConnectionLost and stops; nothing is reported.
    void AbandonConnection();

    // The in-progress mark of the chip operations.
    bool ChipBusy() const { return m_chipBusy; }
    void SetChipBusy(bool busy) { m_chipBusy = busy; }

    // The programming delay as the waits use it: the delay field's text read
    // afresh and brought into 20..1000 ms; an empty or unreadable text is 20.
    int ProgrammingDelayMs() const;

    // The virtual adapter behind port "sim", when the link has one.
    VirtualAdapter* virtualAdapter() { return m_virtual; }
    QTimer& timer1() { return m_timer1; }
    // The length asked of the latest WaitMs, in ms.
    int lastWaitMs() const { return m_lastWaitMs; }

private:
    void Timer1Timer();
    void ClampProgrammingDelay();
    // Each drives one line or reads the status; false when the connection is
    // gone or the call failed (which loses the connection).
    bool SetRts(bool on);
    bool SetDtr(bool on);
    bool SetBreak(bool on);
    bool Drive(bool (ProgrammerLines::*set)(bool), bool on);
    bool UpdateModemStatus();
    bool DsrOn() const { return m_dsrOn; }
    void EndConnection(bool dtrFirst);
    void DropConnection(LinkFailure failure);
    ProgrammerLines& DefaultLinesFor(const QString& portName);
    void SetUpTimer();

    LinkHost& m_host;
    std::unique_ptr<VirtualAdapter> m_ownedVirtual;
    VirtualAdapter* m_virtual = nullptr;
    SerialPortLines m_serialLines;
    LinesForPort m_linesForPort;
    ProgrammerLines* m_lines = nullptr;  // valid from a good OpenProgrammer to the end of the connection
    bool m_dsrOn = false;                // the last modem status read
    bool m_connectionLost = false;
    LinkFailure m_failure = LinkFailure::None;
    PortOpenFailure m_portFailure;
    bool m_chipBusy = false;
    int m_lastWaitMs = 0;
    QTimer m_timer1;
};

// Claims ChipBusy for one chip operation and clears it on every way out.
// A claim that finds the mark already set is empty and clears nothing:
//     ChipBusyClaim claim(link);
//     if (!claim) return;   // another operation runs; do nothing at all
class ChipBusyClaim
{
public:
    explicit ChipBusyClaim(ProgrammingLink& link) : m_link(link), m_owned(!link.ChipBusy())
    {
        if (m_owned)
            m_link.SetChipBusy(true);
    }
    ~ChipBusyClaim()
    {
        if (m_owned)
            m_link.SetChipBusy(false);
    }
    ChipBusyClaim(const ChipBusyClaim&) = delete;
    ChipBusyClaim& operator=(const ChipBusyClaim&) = delete;

    explicit operator bool() const { return m_owned; }

private:
    ProgrammingLink& m_link;
    bool m_owned;
};
