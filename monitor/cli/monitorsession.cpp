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
    case RequestFate::NotSent: return QStringLiteral("it did not reach the target");
    case RequestFate::NotTaken: return QStringLiteral("it went out, and the frames show the target did not take it");
    case RequestFate::Unknown: return QStringLiteral("it went out, but what the target did cannot be told");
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
    for (std::size_t n = 0; n < commands.size(); ++n) {
        const PlacedCommand& placed = commands[n];
        const QString where = placed.where.isEmpty() ? QString() : placed.where + QStringLiteral(": ");
        NextRequest then;
        if (n + 1 < commands.size())
            then = [this, &next = commands[n + 1].command] { return FirstRequestOf(next); };
        QString confirmation;
        const Outcome outcome = Perform(placed.command, then, confirmation);
        if (outcome) {
            m_output.Error(QStringLiteral("tulvar-cli: %1%2: %3").arg(where, placed.text, outcome->message));
            return outcome->status;
        }
        if (!confirmation.isEmpty())
            m_output.Status(QStringLiteral("%1%2: %3").arg(where, placed.text, confirmation));
    }
    return kExitDone;
}

MonitorSession::Outcome MonitorSession::Perform(const CliCommand& command, const NextRequest& then,
                                                QString& confirmation)
{
    if (const auto* read = std::get_if<ReadCommand>(&command))
        return Read(*read);
    if (const auto* write = std::get_if<WriteCommand>(&command)) {
        confirmation = QStringLiteral("done");
        return Write(*write, then);
    }
    if (std::holds_alternative<HaltCommand>(command)) {
        confirmation = QStringLiteral("halted");
        return Carry(MonitorRequest::Halt(), then);
    }
    if (std::holds_alternative<RunCommand>(command)) {
        confirmation = QStringLiteral("running");
        return Carry(MonitorRequest::Run(), then);
    }
    if (const auto* step = std::get_if<StepCommand>(&command)) {
        confirmation = QStringLiteral("done");
        return Step(*step, then);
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

// What a command asks for first, were it to start now.
std::optional<MonitorRequest> MonitorSession::FirstRequestOf(const CliCommand& command) const
{
    if (const auto* read = std::get_if<ReadCommand>(&command))
        return WindowRequestFor(read->window, false);
    if (const auto* write = std::get_if<WriteCommand>(&command))
        return MonitorRequest::Write(write->memory, write->address, write->value);
    if (std::holds_alternative<HaltCommand>(command))
        return MonitorRequest::Halt();
    if (std::holds_alternative<RunCommand>(command))
        return MonitorRequest::Run();
    if (std::holds_alternative<StepCommand>(command))
        return MonitorRequest::Step();
    if (const auto* watch = std::get_if<WatchCommand>(&command))
        return WindowRequestFor(watch->window, true);
    if (const auto* wait = std::get_if<WaitCommand>(&command))
        return WindowRequestFor(MemoryWindow{MonitorMemory::Ram, wait->address, 1}, false);
    if (const auto* expect = std::get_if<ExpectCommand>(&command))
        return WindowRequestFor(MemoryWindow{expect->memory, expect->address, 1}, false);
    return std::nullopt;
}

// ---- The exchange ---------------------------------------------------------------

void MonitorSession::RequestSettled(const MonitorRequest& request, RequestFate fate)
{
    if (m_attempt && !m_attempt->fate && request == m_attempt->request)
        m_attempt->fate = fate;
    if (request.kind == MonitorRequest::Kind::Halt && fate == RequestFate::Done)
        ++m_haltsDone;
    if (fate == RequestFate::NotSent)
        m_output.Status(QString::fromUtf8("Запрос не отправлен"));
}

// Observers are told of a frame before the pass sends, so what is made here
// goes right after this frame.
void MonitorSession::FrameArrived(const MonitorFrame& frame)
{
    ++m_frames;
    m_lastFrame = frame;
    m_lastFrameAt = frame.arrived;
    // Frames of another window than the one read: the target has started
    // again (a reset streams its power-up window), and the read is gone.
    if (m_window && !ShowsWindow(frame))
        m_window.reset();
    NextRequest next;
    if (m_onNextFrame)
        next = std::exchange(m_onNextFrame, {});
    else if (m_then && m_attempt && m_attempt->fate == RequestFate::Done)
        next = std::exchange(m_then, {});
    if (next) {
        if (const std::optional<MonitorRequest> request = next())
            Make(*request, true);
    }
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
    return QStringLiteral("no frames from the target within %1 s: %2").arg(seconds, m_settings.silentTargetQuestion);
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

int MonitorSession::Make(const MonitorRequest& request, bool ahead)
{
    m_attempt = Attempt{++m_attemptsMade, request, std::nullopt, ahead};
    m_exchange.Request(request);
    return m_attempt->id;
}

std::optional<RequestFate> MonitorSession::FateOf(int id) const
{
    if (!m_attempt || m_attempt->id < id)
        return std::nullopt;
    // A later one is made only once this one is done.
    return m_attempt->id == id ? m_attempt->fate : std::optional(RequestFate::Done);
}

MonitorSession::Outcome MonitorSession::Carry(const MonitorRequest& request, const NextRequest& then)
{
    struct Forget {
        NextRequest& then;
        ~Forget() { then = {}; }
    } forget{m_then};
    const auto giveUpAt = Clock::now() + m_settings.requestPatience;
    std::optional<int> id;
    // Made ahead, as the frame that showed the one before it done came.
    if (m_attempt && m_attempt->ahead && m_attempt->request == request) {
        m_attempt->ahead = false;
        id = m_attempt->id;
    }
    for (;;) {
        if (!id)
            id = Make(request);
        m_then = then;
        std::optional<RequestFate> fate;
        while (!(fate = FateOf(*id))) {
            if (Outcome stop = Pass())
                return stop;
        }
        if (*fate == RequestFate::Done)
            return std::nullopt;
        m_then = {};
        id.reset();
        // Every other request is the same again when made twice; a second
        // step is a step more, so a step the target may have taken is not
        // made again on a guess.
        if (request.kind == MonitorRequest::Kind::Step && *fate == RequestFate::Unknown)
            return Failure{kExitLink, QStringLiteral("the target may or may not have stepped: %1").arg(FateText(*fate))};
        if (Clock::now() >= giveUpAt)
            return Failure{kExitLink, QStringLiteral("the target did not take the %1 within %2 s: %3")
                                          .arg(RequestName(request))
                                          .arg(double(m_settings.requestPatience.count()) / 1000.0)
                                          .arg(FateText(*fate))};
    }
}

std::optional<MonitorRequest> MonitorSession::WindowRequestFor(const MemoryWindow& wanted, bool exact) const
{
    if (m_window && (exact ? *m_window == wanted : m_window->Covers(wanted)))
        return std::nullopt;
    // Frames show a read by their memory and count alone: a read of the
    // shape streamed now would look done whether the target took it or not.
    if (m_lastFrame && SameShape(*m_lastFrame, wanted))
        return ReadOf(OtherShape(wanted));
    return ReadOf(wanted);
}

MonitorSession::Outcome MonitorSession::ShowWindow(const MemoryWindow& wanted, bool exact)
{
    if (!m_lastFrame) {
        // Decided on the first frame, so that it goes right after it.
        m_onNextFrame = [this, wanted, exact] { return WindowRequestFor(wanted, exact); };
        while (!m_lastFrame) {
            if (Outcome stop = Pass())
                return stop;
        }
    }
    while (const std::optional<MonitorRequest> read = WindowRequestFor(wanted, exact)) {
        const MemoryWindow shown{read->memory, read->address, read->count};
        const NextRequest then = [this, wanted, exact] { return WindowRequestFor(wanted, exact); };
        if (Outcome stop = Carry(*read, shown == wanted ? NextRequest() : then))
            return stop;
        m_window = shown;
    }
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

MonitorSession::Outcome MonitorSession::Write(const WriteCommand& write, const NextRequest& then)
{
    return Carry(MonitorRequest::Write(write.memory, write.address, write.value), then);
}

MonitorSession::Outcome MonitorSession::Step(const StepCommand& step, const NextRequest& then)
{
    for (int n = 0; n < step.steps; ++n) {
        const NextRequest next = n + 1 < step.steps ? NextRequest([] { return MonitorRequest::Step(); }) : then;
        if (Outcome stop = Carry(MonitorRequest::Step(), next))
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
    // Only frames of the window read are tested: after a reset of the
    // target its frames come from another window than the exchange knows.
    const auto armed = [this, settings] { return m_window ? settings : BreakSettings{}; };
    BreakWatch breaks(m_exchange, armed, [&](const BreakHits&) {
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

    const int haltsBefore = m_haltsDone;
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
        if (m_haltsDone > haltsBefore)
            return Print(WaitMetLine(wait.condition, *hit, SecondsBetween(began, hit->arrived), m_settings.format));
        if (Clock::now() - hitAt > m_settings.requestPatience / 2) {
            // The condition held, but no longer does, and its Halt did not take.
            if (Outcome stop = Carry(MonitorRequest::Halt()))
                return stop;
            return Print(WaitMetLine(wait.condition, *hit, SecondsBetween(began, hit->arrived), m_settings.format));
        }
    }
}
