#include "programmer/adapter/programminglink.h"

#include "common/portname.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <optional>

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
    m_virtual->setSocketChooser([&host] { return host.chipTypePosition(); });
    SetUpTimer();
}

ProgrammingLink::ProgrammingLink(LinkHost& host, VirtualAdapter& virtualAdapter)
    : m_host(host), m_virtual(&virtualAdapter)
{
    m_linesForPort = [this](const QString& name) -> ProgrammerLines& { return DefaultLinesFor(name); };
    m_virtual->setSocketChooser([&host] { return host.chipTypePosition(); });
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
    const QString portName = m_host.portName();
    ProgrammerLines& lines = m_linesForPort(portName);
    if (!lines.open(portName)) {
        m_host.setStatus(portName + QStringLiteral(" занят"));
        return false;
    }
    m_lines = &lines;
    ClampProgrammingDelay();

    // Clock and data low, no programming voltage.
    m_lines->setRts(false);
    m_lines->setDtr(false);
    m_lines->setBreak(false);
    WaitMs(static_cast<int>(kLinesLowWait.count()));
    // Program mode with clock and data held low.
    m_lines->setRts(true);
    WaitMs(ProgrammingDelayMs());

    // Link check: the adapter returns the data line on DSR.
    m_lines->setDtr(true);
    SpinIncrements(kLinkCheckIncrements);
    UpdateModemStatus();
    m_lines->setDtr(false);
    if (DsrOn()) {
        WaitMs(ProgrammingDelayMs());
        return true;
    }
    m_lines->setRts(false);
    m_lines->close();
    m_lines = nullptr;
    m_host.setStatus(QStringLiteral("Нет связи"));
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

// Read afresh for every wait and not clamped: the field can be edited while
// an operation runs. A value of 0 or less waits not at all; a text that is no
// number waits the shortest clamped delay, 20 ms, so nothing ever stalls.
int ProgrammingLink::ProgrammingDelayMs() const
{
    const std::optional<qint64> delay = ReadDelayText(m_host.delayText());
    if (!delay)
        return kMinDelayMs;
    return static_cast<int>(std::clamp<qint64>(*delay, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

void ProgrammingLink::RestartProgramMode(ClearOrder order)
{
    if (m_lines == nullptr)
        return;
    if (order == ClearOrder::RtsFirst) {
        m_lines->setRts(false);
        m_lines->setDtr(false);
    } else {
        m_lines->setDtr(false);
        m_lines->setRts(false);
    }
    WaitMs(static_cast<int>(kLinesLowWait.count()));
    m_lines->setRts(true);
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

void ProgrammingLink::UpdateModemStatus()
{
    if (m_lines == nullptr)
        return;
    if (const std::optional<bool> dsr = m_lines->readDsr())
        m_dsrOn = *dsr;
}

// --- bit level --------------------------------------------------------------------

// One clock pulse: break set (clock high), then cleared. Each phase lasts
// 1001 increments plus the line call; the rate follows the processor and the
// serial driver, and no timer bounds it.
void ProgrammingLink::ClockPulse()
{
    if (m_lines == nullptr)
        return;
    m_lines->setBreak(true);
    SpinIncrements(kPulsePhaseIncrements);
    m_lines->setBreak(false);
    SpinIncrements(kPulsePhaseIncrements);
}

// Six bits, least significant first; data is stable on DTR for the whole pulse.
void ProgrammingLink::SendCommand(quint8 code)
{
    if (m_lines == nullptr)
        return;
    for (int bit = 0; bit < 6; ++bit) {
        m_lines->setDtr(((code >> bit) & 1) != 0);
        ClockPulse();
    }
}

// Sixteen clocks: start bit 0, bits 0..13 of the word, then bit 14 (the stop
// bit 0 of every 14-bit value). Bit 15 is not sent.
void ProgrammingLink::SendWord(quint16 word)
{
    if (m_lines == nullptr)
        return;
    const auto frame = static_cast<quint16>(word << 1);
    for (int bit = 0; bit < 16; ++bit) {
        m_lines->setDtr(((frame >> bit) & 1) != 0);
        ClockPulse();
    }
}

// DTR set releases the data line to the chip; each sample is taken after a
// complete pulse. The start bit falls out, the stop bit is masked off.
quint16 ProgrammingLink::ReadWord()
{
    if (m_lines == nullptr)
        return 0;
    m_lines->setDtr(true);
    quint16 word = 0;
    for (int sample = 0; sample < 16; ++sample) {
        ClockPulse();
        UpdateModemStatus();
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
    if (n <= 0)
        return;
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const Clock::time_point deadline = Clock::now() + milliseconds(n);
    // Sleep on Timer1 until the last millisecond: a timer wakes the thread a
    // tenth of a millisecond or more after its time, which a chip's 5 ms
    // cycle per word would pay 256 times over. The last millisecond is spent
    // processing events without sleeping and ends right at the deadline.
    for (;;) {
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
    while (Clock::now() < deadline)
        QCoreApplication::processEvents();
}

void ProgrammingLink::Timer1Timer()
{
    m_timer1.stop();
}
