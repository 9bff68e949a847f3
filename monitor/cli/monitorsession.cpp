#include "monitor/cli/monitorsession.h"

#include "monitor/cli/clireport.h"
#include "monitor/exchange/breakwatch.h"
#include "monitor/recording/framerecording.h"

#include <QElapsedTimer>

namespace {
using namespace std::chrono;

// What became of a request that did not take, for the message.
QString FateText(RequestFate fate)
{
    switch (fate) {
    case RequestFate::Done: break;
    case RequestFate::NotSent: return QStringLiteral("it found no moment to go while frames came");
    case RequestFate::NotTaken: return QStringLiteral("it went out, and the frames show the target did not take it");
    case RequestFate::Unknown: return QStringLiteral("it went out, but its answers did not come in time");
    }
    return {};
}

QString RequestName(const MonitorRequest& request)
{
    switch (request.kind) {
    case MonitorRequest::Kind::Run: return QStringLiteral("run");
    case MonitorRequest::Kind::Halt: return QStringLiteral("halt");
    case MonitorRequest::Kind::Step: return QStringLiteral("step");
    case MonitorRequest::Kind::Read: return QStringLiteral("window read");
    case MonitorRequest::Kind::Write: return QStringLiteral("write");
    }
    return {};
}

bool IsEeprom(const MemoryWindow& window)
{
    return window.memory == MonitorMemory::Eeprom;
}

MonitorRequest ReadOf(const MemoryWindow& window)
{
    return MonitorRequest::Read(window.memory, window.address, window.count);
}

// A window the frames can tell from `wanted`, reading nothing more than a
// read of `wanted` would (some RAM addresses act when read: PORTB ends a
// port-change mismatch): fewer of the same bytes, or for a single RAM
// byte an EEPROM byte, whose reads leave the program alone.
MemoryWindow OtherShape(const MemoryWindow& wanted)
{
    if (wanted.count > 1)
        return MemoryWindow{wanted.memory, wanted.address, wanted.count - 1};
    if (IsEeprom(wanted))
        return MemoryWindow{MonitorMemory::Eeprom, wanted.address, 2};
    return MemoryWindow{MonitorMemory::Eeprom, 0, 1};
}

bool SameShape(const MonitorFrame& frame, const MemoryWindow& window)
{
    return frame.Eeprom() == IsEeprom(window) && frame.Count() == window.count;
}

bool HasBytes(const MonitorFrame& frame, int first, int count)
{
    for (int k = first; k < first + count; ++k) {
        if (!frame.bytes[static_cast<std::size_t>(k)])
            return false;
    }
    return true;
}

QString Hex(int value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

double SecondsBetween(MonitorLink::Clock::time_point from, MonitorLink::Clock::time_point to)
{
    return duration<double>(to - from).count();
}
} // namespace

MonitorSession::MonitorSession(MonitorLink& link, SessionOutput& output, std::function<bool()> interrupted,
                               SessionSettings settings)
    : m_link(link)
    , m_output(output)
    , m_interrupted(std::move(interrupted))
    , m_settings(settings)
{
    m_exchange.Observe(*this);
}

MonitorSession::~MonitorSession()
{
    m_exchange.StopObserving(*this);
}

int MonitorSession::Run(const std::vector<PlacedCommand>& commands)
{
    m_exchange.Begin();
    m_lastFrameAt = Clock::now();
    for (const PlacedCommand& placed : commands) {
        const QString where = placed.where.isEmpty() ? QString() : placed.where + QStringLiteral(": ");
        QString confirmation;
        const Outcome outcome = Perform(placed.command, confirmation);
        if (outcome) {
            m_output.Error(QStringLiteral("tulvar-cli: %1%2: %3").arg(where, placed.text, outcome->message));
            return outcome->status;
        }
        if (!confirmation.isEmpty())
            m_output.Status(QStringLiteral("%1%2: %3").arg(where, placed.text, confirmation));
    }
    return kExitDone;
}

MonitorSession::Outcome MonitorSession::Perform(const CliCommand& command, QString& confirmation)
{
    if (const auto* read = std::get_if<ReadCommand>(&command))
        return Read(*read);
    if (const auto* write = std::get_if<WriteCommand>(&command)) {
        confirmation = QStringLiteral("done");
        return Write(*write);
    }
    if (std::holds_alternative<HaltCommand>(command)) {
        confirmation = QStringLiteral("halted");
        return Carry(MonitorRequest::Halt());
    }
    if (std::holds_alternative<RunCommand>(command)) {
        confirmation = QStringLiteral("running");
        return Carry(MonitorRequest::Run());
    }
    if (const auto* step = std::get_if<StepCommand>(&command)) {
        confirmation = QStringLiteral("done");
        return Step(*step);
    }
    if (const auto* watch = std::get_if<WatchCommand>(&command))
        return Watch(*watch);
    if (const auto* wait = std::get_if<WaitCommand>(&command)) {
        confirmation = QStringLiteral("held; the target is halted");
        return Wait(*wait);
    }
    if (const auto* expect = std::get_if<ExpectCommand>(&command)) {
        confirmation = QStringLiteral("met");
        return Expect(*expect);
    }
    return Failure{kExitUsage, QStringLiteral("no such command")};
}

// ---- The exchange ---------------------------------------------------------------

void MonitorSession::RequestSettled(const MonitorRequest& request, RequestFate fate)
{
    m_settled.emplace_back(request, fate);
    if (fate == RequestFate::NotSent)
        m_output.Status(QString::fromUtf8("Запрос не отправлен"));
}

void MonitorSession::FrameArrived(const MonitorFrame& frame)
{
    ++m_frames;
    m_lastFrame = frame;
    m_lastFrameAt = frame.arrived;
    // Frames of another window than the one read: the target has started
    // again (a reset streams its power-up window), and the read is gone.
    if (m_window && !ShowsWindow(frame))
        m_window.reset();
}

bool MonitorSession::ShowsWindow(const MonitorFrame& frame) const
{
    return m_window && SameShape(frame, *m_window) && frame.startAddress == m_window->address;
}

QString MonitorSession::NoFramesText() const
{
    const auto patience = duration_cast<milliseconds>(m_frames == 0 ? m_settings.firstFramePatience
                                                                    : m_settings.framePatience);
    const QString seconds = QString::number(double(patience.count()) / 1000.0);
    if (m_frames > 0)
        return QStringLiteral("the target stopped sending frames (none for %1 s)").arg(seconds);
    QString text = QStringLiteral("no frames from the target within %1 s: is it a monitor at this baud rate?").arg(seconds);
    if (!m_settings.powered)
        text += QStringLiteral(" (--power switches its supply on through RTS)");
    return text;
}

MonitorSession::Outcome MonitorSession::Pass()
{
    m_exchange.Pass(m_link, *this);
    if (m_interrupted())
        return Failure{kExitInterrupted, QStringLiteral("interrupted; the port is closed")};
    const auto patience = m_frames == 0 ? m_settings.firstFramePatience : m_settings.framePatience;
    if (Clock::now() - m_lastFrameAt > patience)
        return Failure{kExitLink, NoFramesText()};
    return std::nullopt;
}

MonitorSession::Outcome MonitorSession::Carry(const MonitorRequest& request)
{
    const auto giveUpAt = Clock::now() + m_settings.requestPatience;
    for (;;) {
        m_settled.clear();
        m_exchange.Request(request);
        std::optional<RequestFate> fate;
        while (!fate) {
            if (Outcome stop = Pass())
                return stop;
            for (const auto& [settled, settledFate] : m_settled) {
                if (settled == request)
                    fate = settledFate;
            }
        }
        if (*fate == RequestFate::Done)
            return std::nullopt;
        if (request.kind == MonitorRequest::Kind::Step && *fate == RequestFate::Unknown) {
            // The routine sends its next frame straight after a step's
            // answer, so the exchange cannot tell that answer from a header.
            // A step leaves the target halted: halted frames take it as
            // done, running ones show it was not taken.
            const qint64 since = m_frames;
            while (m_frames == since) {
                if (Outcome stop = Pass())
                    return stop;
            }
            if (m_lastFrame->Halted())
                return std::nullopt;
        }
        if (Clock::now() >= giveUpAt)
            return Failure{kExitLink, QStringLiteral("the target did not take the %1 within %2 s: %3")
                                          .arg(RequestName(request))
                                          .arg(double(m_settings.requestPatience.count()) / 1000.0)
                                          .arg(FateText(*fate))};
    }
}

MonitorSession::Outcome MonitorSession::ShowWindow(const MemoryWindow& wanted, bool exact)
{
    if (m_window && (exact ? *m_window == wanted : m_window->Covers(wanted)))
        return std::nullopt;
    while (!m_lastFrame) {
        if (Outcome stop = Pass())
            return stop;
    }
    // Frames show a read by their memory and count alone: a read of the
    // shape streamed now would look done whether the target took it or not.
    if (SameShape(*m_lastFrame, wanted)) {
        const MemoryWindow other = OtherShape(wanted);
        if (Outcome stop = Carry(ReadOf(other)))
            return stop;
        m_window = other;
    }
    if (Outcome stop = Carry(ReadOf(wanted)))
        return stop;
    m_window = wanted;
    return std::nullopt;
}

MonitorSession::Outcome MonitorSession::AwaitFrame(const MemoryWindow& wanted, bool exact, qint64 since,
                                                   MonitorFrame& frame)
{
    qint64 looked = since;
    for (;;) {
        if (!m_window || !(exact ? *m_window == wanted : m_window->Covers(wanted))) {
            if (Outcome stop = ShowWindow(wanted, exact))
                return stop;
        }
        if (m_frames > looked) {
            looked = m_frames;
            if (ShowsWindow(*m_lastFrame)
                && HasBytes(*m_lastFrame, wanted.address - m_window->address, wanted.count)) {
                frame = *m_lastFrame;
                return std::nullopt;
            }
        }
        if (Outcome stop = Pass())
            return stop;
    }
}

MonitorSession::Outcome MonitorSession::Print(const QByteArray& line)
{
    switch (m_output.Result(line)) {
    case SessionOutput::Written::Yes: return std::nullopt;
    case SessionOutput::Written::ClosedPipe:
        return Failure{kExitInterrupted, QStringLiteral("standard output was closed; the port is closed")};
    case SessionOutput::Written::Failed:
        return Failure{kExitUsage, QStringLiteral("standard output: ") + m_output.ResultFailure()};
    }
    return std::nullopt;
}

// ---- The commands ---------------------------------------------------------------

MonitorSession::Outcome MonitorSession::Read(const ReadCommand& read)
{
    MonitorFrame frame;
    if (Outcome stop = AwaitFrame(read.window, false, m_frames, frame))
        return stop;
    return Print(ReadLine(read.window, frame, m_settings.format));
}

MonitorSession::Outcome MonitorSession::Write(const WriteCommand& write)
{
    return Carry(MonitorRequest::Write(write.memory, write.address, write.value));
}

MonitorSession::Outcome MonitorSession::Step(const StepCommand& step)
{
    for (int n = 0; n < step.steps; ++n) {
        if (Outcome stop = Carry(MonitorRequest::Step()))
            return stop;
    }
    return std::nullopt;
}

MonitorSession::Outcome MonitorSession::Expect(const ExpectCommand& expect)
{
    const MemoryWindow byte{expect.memory, expect.address, 1};
    MonitorFrame frame;
    if (Outcome stop = AwaitFrame(byte, false, m_frames, frame))
        return stop;
    const int found = *frame.bytes[static_cast<std::size_t>(expect.address - frame.startAddress)];
    if (found == expect.value)
        return std::nullopt;
    return Failure{kExitNotMet, QStringLiteral("%1 holds %2 (%3), not %4 (%5)")
                                    .arg(PlaceText(expect.memory, expect.address), Hex(found, 2))
                                    .arg(found)
                                    .arg(Hex(expect.value, 2))
                                    .arg(expect.value)};
}

MonitorSession::Outcome MonitorSession::Watch(const WatchCommand& watch)
{
    if (Outcome stop = ShowWindow(watch.window, true))
        return stop;
    std::unique_ptr<FrameRecording> recording;
    QString recordingFailure;
    if (!watch.csvFile.isEmpty()) {
        QString reason;
        recording = FrameRecording::Start(watch.csvFile, reason,
                                          [&recordingFailure](const QString& why) { recordingFailure = why; });
        if (!recording)
            return Failure{kExitUsage, QStringLiteral("%1: %2").arg(watch.csvFile, reason)};
    }
    // The recording sees the frames the watch prints, and none after.
    struct Observing {
        Exchange& exchange;
        FrameRecording* recording;
        ~Observing()
        {
            if (recording)
                exchange.StopObserving(*recording);
        }
    } observing{m_exchange, recording.get()};
    if (recording)
        m_exchange.Observe(*recording);

    const auto began = Clock::now();
    std::optional<Clock::time_point> firstFrame;
    qint64 looked = m_frames;
    int printed = 0;
    for (;;) {
        if (watch.frames && printed >= *watch.frames)
            return std::nullopt;
        if (watch.seconds && SecondsBetween(began, Clock::now()) >= *watch.seconds)
            return std::nullopt;
        if (Outcome stop = Pass())
            return stop;
        if (!recordingFailure.isEmpty())
            return Failure{kExitUsage, QStringLiteral("%1: %2").arg(watch.csvFile, recordingFailure)};
        if (!m_window) { // the target started again: the window is read once more
            if (Outcome stop = ShowWindow(watch.window, true))
                return stop;
            looked = m_frames;
        }
        if (m_frames > looked) {
            looked = m_frames;
            if (!ShowsWindow(*m_lastFrame))
                continue;
            if (!firstFrame)
                firstFrame = m_lastFrame->arrived;
            if (Outcome stop = Print(WatchLine(*m_lastFrame, SecondsBetween(*firstFrame, m_lastFrame->arrived),
                                               m_settings.format)))
                return stop;
            ++printed;
        }
    }
}

MonitorSession::Outcome MonitorSession::Wait(const WaitCommand& wait)
{
    const auto began = Clock::now();
    const auto timedOut = [&] {
        return wait.timeout && SecondsBetween(began, Clock::now()) >= *wait.timeout;
    };
    const auto notMet = [&](bool sawRunning) -> Outcome {
        if (Outcome stop = Print(WaitNotMetLine(wait.condition, SecondsBetween(began, Clock::now()), m_settings.format)))
            return stop;
        QString message = QStringLiteral("not met within %1 s").arg(*wait.timeout);
        if (!sawRunning)
            message += QStringLiteral(": the target was halted all the while (run it first)");
        return Failure{kExitNotMet, message};
    };
    // The conditions are tested on the bytes the frames carry: the byte
    // watched must be in the window.
    if (Outcome stop = ShowWindow(MemoryWindow{MonitorMemory::Ram, wait.address, 1}, false))
        return stop;

    std::optional<MonitorFrame> hit;
    Clock::time_point hitAt{};
    const BreakSettings settings = wait.settings;
    BreakWatch breaks(m_exchange, [settings] { return settings; }, [&](const BreakHits&) {
        if (!hit) {
            hit = m_lastFrame;
            hitAt = Clock::now();
        }
    });
    struct Observing {
        Exchange& exchange;
        BreakWatch& breaks;
        ~Observing() { exchange.StopObserving(breaks); }
    } observing{m_exchange, breaks};
    // After the session itself, so that a hit is on the frame it has taken.
    m_exchange.Observe(breaks);

    m_settled.clear();
    bool sawRunning = false;
    qint64 looked = m_frames;
    for (;;) {
        if (!hit && timedOut())
            return notMet(sawRunning);
        if (Outcome stop = Pass())
            return stop;
        if (m_frames > looked) {
            looked = m_frames;
            sawRunning = sawRunning || !m_lastFrame->Halted();
        }
        if (!m_window || !m_window->Covers(MemoryWindow{MonitorMemory::Ram, wait.address, 1})) {
            if (Outcome stop = ShowWindow(MemoryWindow{MonitorMemory::Ram, wait.address, 1}, false))
                return stop;
        }
        if (!hit)
            continue;
        // The break's Halt, made again on every frame while the condition
        // holds, has taken once a frame shows the target halted.
        for (const auto& [request, fate] : m_settled) {
            if (request.kind == MonitorRequest::Kind::Halt && fate == RequestFate::Done)
                return Print(WaitMetLine(wait.condition, *hit, SecondsBetween(began, hit->arrived), m_settings.format));
        }
        if (Clock::now() - hitAt > m_settings.requestPatience / 2) {
            // The condition held, but no longer does, and its Halt did not take.
            if (Outcome stop = Carry(MonitorRequest::Halt()))
                return stop;
            return Print(WaitMetLine(wait.condition, *hit, SecondsBetween(began, hit->arrived), m_settings.format));
        }
    }
}
