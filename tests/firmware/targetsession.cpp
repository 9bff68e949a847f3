#include "targetsession.h"

#include "monitor/exchange/requests.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cstdio>

bool Frame::Whole() const
{
    return std::all_of(bytes.begin(), bytes.begin() + count, [](int b) { return b >= 0; });
}

bool Frame::SameAs(const Frame& other) const
{
    return grid == other.grid && running == other.running && count == other.count && bytes == other.bytes;
}

std::string Frame::Text() const
{
    std::string text = running ? "running:" : "halted:";
    for (int i = 0; i < count; ++i) {
        text += ' ';
        text += HexText(bytes[static_cast<std::size_t>(i)], 2).toStdString();
    }
    return text;
}

RecordingView::RecordingView(Exchange& exchange)
    : m_exchange(exchange)
    , m_breaks(exchange, [this] { return breaks; }, [this](const BreakHits&) { frame.hit = true; })
{
    // The frame is noted first, so that a hit the break conditions find in
    // it is noted on it.
    m_exchange.Observe(*this);
    m_exchange.Observe(m_breaks);
}

RecordingView::~RecordingView()
{
    m_exchange.StopObserving(m_breaks);
    m_exchange.StopObserving(*this);
}

void RecordingView::FrameArrived(const MonitorFrame& arrived)
{
    frame = Frame{};
    frame.grid = arrived.Eeprom() ? FrameGrid::Eeprom : arrived.ramWindow == 2 ? FrameGrid::Ram2 : FrameGrid::Ram1;
    frame.running = !arrived.Halted() && !arrived.Eeprom();
    frame.count = arrived.Count();
    for (int k = 0; k < arrived.Count(); ++k) {
        if (const auto byte = arrived.bytes[static_cast<std::size_t>(k)])
            frame.bytes[static_cast<std::size_t>(k)] = *byte;
    }
}

Request MakeRequestOf(const MonitorRequest& request)
{
    return [request](Exchange& exchange) { exchange.Request(request); };
}

std::optional<std::string> TargetSession::Start()
{
    if (!m_chip.WaitReady())
        return m_chip.error().toStdString();
    if (!m_link.Open(m_chip.Device()))
        return "the pseudo-terminal did not open";
    m_link.Configure(m_chipSetup.baud);
    m_link.SetTargetPower(true);
    // The line was opened in the middle of the stream: the exchange finds
    // where the frames start (a while on a busy machine, where gpsim falls
    // behind).
    if (!NextFrame(20000))
        return "no frame from the chip";
    return std::nullopt;
}

std::optional<Frame> TargetSession::NextFrame(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        const bool pending = m_exchange.State().RequestPending;
        const bool frame = m_exchange.Pass(m_link, m_view);
        if (frame && m_view.frame.Whole() && ChipSent(m_view.frame)) {
            // A break that held on this frame made its Halt during the pass.
            m_view.frame.actedOn = (pending || m_view.frame.hit) && !m_exchange.State().RequestPending;
            return m_view.frame;
        }
    }
    return std::nullopt;
}

bool TargetSession::ChipSent(const Frame& frame)
{
    // Recent bytes only: the host reads what the pseudo-terminal holds,
    // a few kilobytes at most.
    constexpr qsizetype kRecent = 8192;
    const QByteArray sent = m_chip.BytesSent().right(kRecent);
    QByteArray bytes;
    for (int k = 0; k < frame.count; ++k)
        bytes.append(static_cast<char>(frame.bytes[static_cast<std::size_t>(k)]));
    const int count = frame.count - 1;
    const bool eeprom = frame.grid == FrameGrid::Eeprom;
    for (qsizetype at = sent.indexOf(bytes, 1); at > 0; at = sent.indexOf(bytes, at + 1)) {
        const auto header = static_cast<std::uint8_t>(sent[at - 1]);
        // The routine's headers: the count, the halted flag, the EEPROM
        // flag, nothing else. Only RAM frames tell halted from running.
        if (eeprom ? (header & 0xDF) == (0x80 | count) : header == ((frame.running ? 0x00 : 0x20) | count))
            return true;
    }
    return false;
}

std::optional<Frame> TargetSession::After(const Request& request)
{
    request(m_exchange);
    while (m_exchange.State().RequestPending) {
        if (!NextFrame())
            return std::nullopt;
    }
    return NextFrame();
}

std::optional<Frame> TargetSession::Until(const Request& request, const std::function<bool(const Frame&)>& done)
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        auto frame = After(request);
        // The frames after it: the request is made again only once three
        // have come that do not show it. While none come (the host finds
        // its place on the line again, or gpsim has fallen behind on a busy
        // machine) it is not: the first may have been taken.
        int seen = frame ? 1 : 0;
        while (!(frame && done(*frame)) && seen < 3 && !deadline.hasExpired()) {
            frame = NextFrame();
            seen += frame ? 1 : 0;
        }
        if (frame && done(*frame))
            return frame;
    }
    std::fprintf(stderr, "no frame showed the request within 30 s; the line's last bytes:\n%s\n",
                 qPrintable(m_chip.LineTail(200)));
    return std::nullopt;
}

std::optional<Frame> TargetSession::Settled()
{
    auto last = NextFrame();
    const QDeadlineTimer deadline(5000);
    while (last && !deadline.hasExpired()) {
        const auto next = NextFrame();
        if (next && next->SameAs(*last))
            return next;
        last = next;
    }
    return std::nullopt;
}

std::optional<Frame> TargetSession::Stepped(const Frame& before)
{
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (!Until(MakeRequestOf(MonitorRequest::Step()), [&](const Frame& f) { return !f.SameAs(before); }))
            return std::nullopt;
        const auto settled = Settled();
        if (!settled || !settled->SameAs(before))
            return settled;
    }
    return std::nullopt;
}

std::optional<Frame> TargetSession::Halted()
{
    return Until(MakeRequestOf(MonitorRequest::Halt()), [](const Frame& f) { return !f.running; });
}

std::optional<Frame> TargetSession::Running()
{
    return Until(MakeRequestOf(MonitorRequest::Run()), [](const Frame& f) { return f.running; });
}

std::optional<Frame> TargetSession::ReadWindow(FrameGrid grid, int count, const QString& address)
{
    const auto request = [&](FrameGrid g, int n) {
        const MonitorMemory memory = g == FrameGrid::Eeprom ? MonitorMemory::Eeprom : MonitorMemory::Ram;
        return MakeRequestOf(MonitorRequest::Read(memory, AddressFromText(address), n, g == FrameGrid::Ram2 ? 2 : 1));
    };
    const auto shaped = [&](FrameGrid g, int n) {
        return [&, g, n](const Frame& f) { return f.grid == g && f.count == n; };
    };
    if (m_shape && m_shape->grid == grid && m_shape->count == count && m_shape->address != address) {
        // The other RAM window over the same bytes (reading no other
        // address: some are not there on the chip); for the EEPROM, whose
        // addresses wrap round, one byte more or less.
        FrameGrid otherGrid = grid == FrameGrid::Ram1 ? FrameGrid::Ram2 : FrameGrid::Ram1;
        int otherCount = count;
        if (grid == FrameGrid::Eeprom) {
            otherGrid = grid;
            otherCount = count == 1 ? 2 : count - 1;
        }
        if (!Until(request(otherGrid, otherCount), shaped(otherGrid, otherCount)))
            return std::nullopt;
    }
    const auto frame = Until(request(grid, count), shaped(grid, count));
    if (frame)
        m_shape = Shape{grid, count, address};
    return frame;
}

std::optional<Frame> TargetSession::Window(int window, int count, const QString& address)
{
    return ReadWindow(window == 2 ? FrameGrid::Ram2 : FrameGrid::Ram1, count, address);
}

std::optional<Frame> TargetSession::EepromWindow(int count, const QString& address)
{
    return ReadWindow(FrameGrid::Eeprom, count, address);
}

bool TargetSession::WriteRam(const QString& address, int value)
{
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        After(MakeRequestOf(MonitorRequest::Write(MonitorMemory::Ram, AddressFromText(address),
                                                  static_cast<std::uint8_t>(value))));
        const auto frame = Window(2, 1, address);
        if (frame && frame->bytes[0] == value)
            return true;
    }
    return false;
}

bool TargetSession::WriteEeprom(const QString& address, int value)
{
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        After(MakeRequestOf(MonitorRequest::Write(MonitorMemory::Eeprom, AddressFromText(address),
                                                  static_cast<std::uint8_t>(value))));
        const auto frame = EepromWindow(1, address);
        if (frame && frame->bytes[0] == value)
            return true;
    }
    return false;
}

QString HexText(int value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, '0');
}

namespace {
std::optional<BreakHalt> WatchForBreakHalt(TargetSession& session, int waitMs)
{
    std::optional<Frame> hit, actedOn;
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        const auto frame = session.NextFrame();
        if (!frame)
            return std::nullopt;
        if (!frame->running && actedOn) {
            // The halted state as the frames repeat it.
            const auto halted = session.Settled();
            if (!halted)
                return std::nullopt;
            return BreakHalt{*hit, *actedOn, *halted};
        }
        if (frame->hit)
            hit = frame;
        // The Halt the break made went out after this frame (a Halt whose
        // answer was lost is made again by the next frame that holds).
        if (frame->actedOn && hit)
            actedOn = frame;
    }
    return std::nullopt;
}
} // namespace

std::optional<BreakHalt> HaltOnBreak(TargetSession& session, const ArmBreaks& arm, int waitMs)
{
    session.Breaks() = {};
    const auto running = session.Running();
    if (!running)
        return std::nullopt;
    arm(session.Breaks(), *running);
    const auto halt = WatchForBreakHalt(session, waitMs);
    session.Breaks() = {};
    return halt;
}
