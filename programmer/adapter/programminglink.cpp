#include "programmer/adapter/programminglink.h"

#include "common/portname.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {
constexpr int kLinkCheckIncrements = 10001;
constexpr int kPulsePhaseIncrements = 1001;
constexpr quint16 kWordMask = 0x3FFF;

// A busy loop of `count` counter increments. The empty asm statement tells
// the compiler that the counter is read and changed there, so the loop is
// neither removed nor folded, yet each step stays a single register add.
void SpinIncrements(int count)
{
    for (int i = 0; i < count;) {
        ++i;
#if defined(__GNUC__) || defined(__clang__)
        asm volatile("" : "+r"(i));
#else
        volatile int keep = i;
        i = keep;
#endif
    }
}

// The delay field holds a decimal number of milliseconds. Returns nullopt
// for a text that is no number (empty, letters); a run of digits too long
// for 64 bits counts as a very large number.
std::optional<qint64> ReadDelayText(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (ok)
        return value;
    const bool allDigits = !trimmed.isEmpty()
        && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (allDigits)
        return std::numeric_limits<qint64>::max();
    return std::nullopt;
}
} // namespace

ProgrammingLink::ProgrammingLink(LinkHost& host)
    : m_host(host), m_ownedVirtual(std::make_unique<VirtualAdapter>()), m_virtual(m_ownedVirtual.get())
{
    m_linesForPort = [this](const QString& name) -> ProgrammerLines& { return DefaultLinesFor(name); };
    SetUpTimer();
}

ProgrammingLink::ProgrammingLink(LinkHost& host, VirtualAdapter& virtualAdapter)
    : m_host(host), m_virtual(&virtualAdapter)
{
    m_linesForPort = [this](const QString& name) -> ProgrammerLines& { return DefaultLinesFor(name); };
    SetUpTimer();
}

ProgrammingLink::ProgrammingLink(LinkHost& host, LinesForPort linesForPort)
    : m_host(host), m_linesForPort(std::move(linesForPort))
{
    SetUpTimer();
}

void ProgrammingLink::SetUpTimer()
{
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setSingleShot(true);
    m_timer1.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer1, &QTimer::timeout, &m_timer1, [this] { Timer1Timer(); });
}

ProgrammerLines& ProgrammingLink::DefaultLinesFor(const QString& portName)
{
    if (IsVirtualPortName(portName))
        return *m_virtual;
    return m_serialLines;
}

// --- connection -------------------------------------------------------------------

bool ProgrammingLink::OpenProgrammer()
{
    m_connectionLost = false;
    m_failure = LinkFailure::None;
    const QString portName = m_host.portName();
    ProgrammerLines& lines = m_linesForPort(portName);
    if (!lines.open(portName)) {
        m_failure = LinkFailure::PortNotOpened;
        m_portFailure = lines.openFailure();
        return false;
    }
    m_lines = &lines;
    ClampProgrammingDelay();

    // Clock and data low, no programming voltage.
    if (!SetRts(false) || !SetDtr(false) || !SetBreak(false))
        return false;
    WaitMs(static_cast<int>(kLinesLowWait.count()));
    // Program mode with clock and data held low.
    if (!SetRts(true))
        return false;
    WaitMs(ProgrammingDelayMs());

    // Link check: the adapter returns the data line on DSR.
    if (!SetDtr(true))
        return false;
    SpinIncrements(kLinkCheckIncrements);
    if (!UpdateModemStatus() || !SetDtr(false))
        return false;
    if (DsrOn()) {
        WaitMs(ProgrammingDelayMs());
        return !m_connectionLost;
    }
    m_lines->setRts(false);
    m_lines->close();
    m_lines = nullptr;
    m_failure = LinkFailure::NoAdapter;
    return false;
}

// The delay field is brought into 20..1000 ms and the corrected text written
// back. A text that is no number at all (the field emptied) is treated like a
// delay below the range: it becomes "20", the shortest safe delay.
void ProgrammingLink::ClampProgrammingDelay()
{
    const std::optional<qint64> delay = ReadDelayText(m_host.delayText());
    if (!delay || *delay < kMinDelayMs)
        m_host.setDelayText(QString::number(kMinDelayMs));
    const std::optional<qint64> again = ReadDelayText(m_host.delayText());
    if (again && *again > kMaxDelayMs)
        m_host.setDelayText(QString::number(kMaxDelayMs));
}

// Read afresh for every wait, since the field can be edited while an
// operation runs, and kept in the range the open enforces: a delay typed
// during an operation can neither hold the programming voltage on for long
// nor shorten the chip's settling time. The field itself is left as typed.
int ProgrammingLink::ProgrammingDelayMs() const
{
    const std::optional<qint64> delay = ReadDelayText(m_host.delayText());
    if (!delay)
        return kMinDelayMs;
    return static_cast<int>(std::clamp<qint64>(*delay, kMinDelayMs, kMaxDelayMs));
}

void ProgrammingLink::RestartProgramMode(ClearOrder order)
{
    const bool cleared = order == ClearOrder::RtsFirst ? SetRts(false) && SetDtr(false)
                                                       : SetDtr(false) && SetRts(false);
    if (!cleared)
        return;
    WaitMs(static_cast<int>(kLinesLowWait.count()));
    if (!SetRts(true))
        return;
    WaitMs(ProgrammingDelayMs());
}

void ProgrammingLink::CloseProgrammer()
{
    EndConnection(false);
}

void ProgrammingLink::CloseProgrammerDtrFirst()
{
    EndConnection(true);
}

// The operation's last step. Its result stands even if the port vanishes
// now: the lines are dropped as far as they still answer and the port closed.
void ProgrammingLink::EndConnection(bool dtrFirst)
{
    if (m_lines == nullptr)
        return;
    // The break is already clear: every pulse ends with it cleared.
    if (dtrFirst) {
        m_lines->setDtr(false);
        m_lines->setRts(false);
    } else {
        m_lines->setRts(false);
        m_lines->setDtr(false);
    }
    m_lines->close();
    m_lines = nullptr;
}

void ProgrammingLink::AbandonConnection()
{
    DropConnection(LinkFailure::Abandoned);
}

// The programming voltage goes first; a line that no longer answers is left.
void ProgrammingLink::DropConnection(LinkFailure failure)
{
    if (m_lines == nullptr)
        return;
    ProgrammerLines* lines = std::exchange(m_lines, nullptr);
    m_connectionLost = true;
    m_failure = failure;
    m_timer1.stop();  // a wait in progress ends
    lines->setRts(false);
    lines->setDtr(false);
    lines->setBreak(false);
    lines->close();
}

bool ProgrammingLink::SetRts(bool on)
{
    return Drive(&ProgrammerLines::setRts, on);
}

bool ProgrammingLink::SetDtr(bool on)
{
    return Drive(&ProgrammerLines::setDtr, on);
}

bool ProgrammingLink::SetBreak(bool on)
{
    return Drive(&ProgrammerLines::setBreak, on);
}

bool ProgrammingLink::Drive(bool (ProgrammerLines::*set)(bool), bool on)
{
    if (m_lines == nullptr)
        return false;
    if ((m_lines->*set)(on))
        return true;
    DropConnection(LinkFailure::Lost);
    return false;
}

bool ProgrammingLink::UpdateModemStatus()
{
    if (m_lines == nullptr)
        return false;
    const std::optional<bool> dsr = m_lines->readDsr();
    if (!dsr) {
        DropConnection(LinkFailure::Lost);
        return false;
    }
    m_dsrOn = *dsr;
    return true;
}

// --- bit level --------------------------------------------------------------------

// One clock pulse: break set (clock high), then cleared. Each phase lasts
// 1001 increments plus the line call; the rate follows the processor and the
// serial driver, and no timer bounds it.
void ProgrammingLink::ClockPulse()
{
    if (!SetBreak(true))
        return;
    SpinIncrements(kPulsePhaseIncrements);
    if (!SetBreak(false))
        return;
    SpinIncrements(kPulsePhaseIncrements);
}

// Six bits, least significant first; data is stable on DTR for the whole pulse.
void ProgrammingLink::SendCommand(quint8 code)
{
    for (int bit = 0; bit < 6; ++bit) {
        if (!SetDtr(((code >> bit) & 1) != 0))
            return;
        ClockPulse();
    }
}

// Sixteen clocks: start bit 0, bits 0..13 of the word, then bit 14 (the stop
// bit 0 of every 14-bit value). Bit 15 is not sent.
void ProgrammingLink::SendWord(quint16 word)
{
    const auto frame = static_cast<quint16>(word << 1);
    for (int bit = 0; bit < 16; ++bit) {
        if (!SetDtr(((frame >> bit) & 1) != 0))
            return;
        ClockPulse();
    }
}

// DTR set releases the data line to the chip; each sample is taken after a
// complete pulse. The start bit falls out, the stop bit is masked off. When
// the connection is lost part way the value means nothing: callers check
// ConnectionLost.
quint16 ProgrammingLink::ReadWord()
{
    if (!SetDtr(true))
        return 0;
    quint16 word = 0;
    for (int sample = 0; sample < 16; ++sample) {
        ClockPulse();
        if (!UpdateModemStatus())
            return 0;
        if (DsrOn())
            word |= 0x8000;
        word >>= 1;
    }
    return word & kWordMask;
}

// --- waiting ------------------------------------------------------------------------

// Keeps the window processing its events until Timer1 has fired once after
// n ms. Should a handler that runs during the wait use the timer for a wait
// of its own, the remaining time is waited again.
void ProgrammingLink::WaitMs(int n)
{
    m_lastWaitMs = n;
    if (n <= 0 || m_connectionLost)
        return;
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const Clock::time_point deadline = Clock::now() + milliseconds(n);
    // Sleep on Timer1 until the last millisecond: a timer wakes the thread a
    // tenth of a millisecond or more after its time, which a chip's 5 ms
    // cycle per word would pay 256 times over. The last millisecond is spent
    // processing events without sleeping and ends right at the deadline.
    // A connection abandoned meanwhile (the window closing) ends the wait.
    for (;;) {
        if (m_connectionLost)
            return;
        const auto remaining = deadline - Clock::now();
        if (remaining <= kSpinTail)
            break;
        const auto sleep = std::chrono::floor<milliseconds>(remaining - kSpinTail);
        m_timer1.start(static_cast<int>(std::max<milliseconds::rep>(sleep.count(), 1)));
        // A handler run here may use Timer1 for a wait of its own; the loop
        // then sleeps again for what is left of this wait.
        while (m_timer1.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    while (Clock::now() < deadline && !m_connectionLost)
        QCoreApplication::processEvents();
}

void ProgrammingLink::Timer1Timer()
{
    m_timer1.stop();
}
