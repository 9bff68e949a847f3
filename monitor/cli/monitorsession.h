#pragma once

// tulvar-cli's commands carried out over one open link, through the same
// exchange the window runs: its request rule, its confirmation by frames,
// its fates. A command is done when the window would show it done: a Halt
// once a frame shows the target halted, a read once frames show the window
// read. What the window leaves to its user, the session does as a user
// would: a request whose fate is not Done is made again (a write, being
// the same bytes again, too), for a while; a window read that the frames
// could not tell from the window already streamed (the same memory and
// count) goes after a read of another shape, so its frames can tell.

#include "monitor/cli/cliarguments.h"
#include "monitor/cli/clicommands.h"
#include "monitor/exchange/exchange.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// Where the session's words go.
class SessionOutput {
public:
    enum class Written { Yes, ClosedPipe, Failed };

    virtual ~SessionOutput() = default;
    // A result line on standard output.
    virtual Written Result(const QByteArray& line) = 0;
    virtual QString ResultFailure() const = 0; // the system's reason for the last Failed
    // A status text or a command's confirmation: standard error, unless quiet.
    virtual void Status(const QString& text) = 0;
    // A failure: standard error, always.
    virtual void Error(const QString& text) = 0;
};

struct SessionSettings {
    CliFormat format = CliFormat::Text;
    // What "no frames from the target" asks when no frame came at all.
    QString silentTargetQuestion = QStringLiteral("is it a monitor at this baud rate?");
    // A target that sends no frame for this long has stopped (or is none).
    std::chrono::milliseconds framePatience{1000};
    // The first frame may take longer (a simulated chip that starts up).
    std::chrono::milliseconds firstFramePatience{1000};
    // How long a request is made again before the session gives up on it.
    std::chrono::milliseconds requestPatience{10000};
};

class MonitorSession final : public ExchangeView, public FrameObserver {
public:
    using Clock = MonitorLink::Clock;

    MonitorSession(MonitorLink& link, SessionOutput& output, std::function<bool()> interrupted,
                   SessionSettings settings);
    ~MonitorSession() override;
    MonitorSession(const MonitorSession&) = delete;
    MonitorSession& operator=(const MonitorSession&) = delete;

    // The commands in order over the link, which is open, configured and
    // powered as asked; the first that fails ends the run, with what is said
    // about it. The exit status.
    int Run(const std::vector<PlacedCommand>& commands);

    const ExchangeState& State() const { return m_exchange.State(); }

    // ExchangeView
    void ClearStatus() override {}
    void LightRxLamp() override {}
    void LightTxLamp() override {}
    void ShowHalted() override {}
    void ShowRunning() override {}
    void RequestSettled(const MonitorRequest& request, RequestFate fate) override;
    // FrameObserver
    void FrameArrived(const MonitorFrame& frame) override;

private:
    struct Failure {
        int status;
        QString message;
    };
    using Outcome = std::optional<Failure>;
    // The request to make next, as things stand when it is asked for; none
    // when nothing needs to go.
    using NextRequest = std::function<std::optional<MonitorRequest>()>;

    // A request made, and what became of it.
    struct Attempt {
        int id = 0;
        MonitorRequest request;
        std::optional<RequestFate> fate;
        // Made ahead by a continuation; the command it is for takes it up.
        bool ahead = false;
    };

    // `then`: the first request of the command after this one, for the
    // commands that need no frame once their request is done.
    Outcome Perform(const CliCommand& command, const NextRequest& then, QString& confirmation);
    Outcome Read(const ReadCommand& read);
    Outcome Write(const WriteCommand& write, const NextRequest& then);
    Outcome Step(const StepCommand& step, const NextRequest& then);
    Outcome Watch(const WatchCommand& watch);
    Outcome Wait(const WaitCommand& wait);
    Outcome Expect(const ExpectCommand& expect);
    std::optional<MonitorRequest> FirstRequestOf(const CliCommand& command) const;

    // One pass of the exchange; a failure when the user stopped the run or
    // the target stopped sending.
    Outcome Pass();
    int Make(const MonitorRequest& request, bool ahead = false);
    // The fate of the attempt `id`, once it has one.
    std::optional<RequestFate> FateOf(int id) const;
    // The request until its fate is Done. Once it is, `then` is made at
    // once, as the frame that showed it done is handed over, so that it
    // goes right after that frame.
    Outcome Carry(const MonitorRequest& request, const NextRequest& then = {});
    // The read that gets the frames to show `wanted` (exactly, or a window
    // that covers it), as things stand; none when they show it already.
    std::optional<MonitorRequest> WindowRequestFor(const MemoryWindow& wanted, bool exact) const;
    Outcome ShowWindow(const MemoryWindow& wanted, bool exact);
    // The first frame after frame number `since` that shows every byte of
    // `wanted` (through the window streamed, which covers it).
    Outcome AwaitFrame(const MemoryWindow& wanted, bool exact, qint64 since, MonitorFrame& frame);
    Outcome Print(const QByteArray& line);
    bool ShowsWindow(const MonitorFrame& frame) const;
    QString NoFramesText() const;

    MonitorLink& m_link;
    SessionOutput& m_output;
    std::function<bool()> m_interrupted;
    SessionSettings m_settings;
    Exchange m_exchange;
    std::optional<MonitorFrame> m_lastFrame;
    qint64 m_frames = 0; // frames delivered so far; m_lastFrame is the last of them
    Clock::time_point m_lastFrameAt{};
    // The window the frames stream, as reads of this session have shown it.
    std::optional<MemoryWindow> m_window;
    std::optional<Attempt> m_attempt; // the latest request made
    int m_attemptsMade = 0;
    NextRequest m_then;        // made once m_attempt is done
    NextRequest m_onNextFrame; // made as the next frame is handed over
    int m_haltsDone = 0;       // Halts (a break's too) the frames have shown done
};
