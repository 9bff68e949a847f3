// An hour of recording at 115200 baud on the real tulvar window, with the
// plot of all eight bytes open over all its history, against the virtual
// target's fastest frames the exchange follows (8 RAM bytes, 2 ms quiet
// after each: 360 a second, 1.3 million in the hour).
//
// The hour runs faster than the wall clock: the virtual target is moved on
// by the time of its caller, and this link's clock jumps to the target's
// next byte instead of sleeping until it comes, so the target sends, and
// the exchange reads, exactly what an hour on the line would bring, as fast
// as the host can take it. The plot draws on the wall clock, as it would.
//
// Figures: the process's resident memory at each ten minutes of the
// hour (flat: the plot keeps a bounded history, the recording writes as it
// goes), and the CSV's frame lines against the frames the exchange read.

#include "plotbenchwindow.h"
#include "summary.h"

#include "monitor/link/virtualtarget.h"
#include "monitor/plot/plotwindow.h"
#include "monitor/recording/framerecorder.h"
#include "monitor/window/monitorwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr auto kHour = 3600s;
constexpr auto kSample = 600s;

// The virtual target on a clock of the link's own.
class JumpingClockLink final : public MonitorLink {
public:
    explicit JumpingClockLink(VirtualTargetOptions options)
        : m_target(options)
        , m_now(Clock::now())
    {
    }
    Clock::time_point Now() const { return m_now; }
    VirtualTarget& Target() { return m_target; }

    void Configure(std::int32_t baudRate) override
    {
        m_target.SetBaudRate(baudRate);
        m_target.AdvanceTo(m_now);
        m_target.DiscardPendingOutput();
    }
    void ClosePort() override { m_target.SetPower(false, m_now); }
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override
    {
        const auto deadline = m_now + wait;
        for (auto next = m_target.NextEventTime(); next && *next <= deadline; next = m_target.NextEventTime()) {
            m_now = std::max(m_now, *next);
            m_target.AdvanceTo(m_now);
            if (const auto byte = m_target.TakeArrivedByte(m_now)) {
                m_lastRead = m_now;
                return byte;
            }
        }
        m_now = deadline;
        m_target.AdvanceTo(m_now);
        m_lastRead = m_now;
        return std::nullopt;
    }
    ByteTiming LastByteTiming() const override { return {m_lastRead, m_lastRead, true}; }
    int BytesWaiting() override { return m_target.BytesArrivedBy(m_now); }
    void DiscardWaitingInput() override { m_target.DiscardPendingOutput(); }
    void WriteLinkByte(std::uint8_t byte) override
    {
        m_lineFree = std::max(m_now, m_lineFree) + m_target.ByteTime();
        m_target.Receive(byte, m_lineFree);
    }
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override
    {
        if (BytesWaiting() > 0 || (deadline && m_now > *deadline))
            return std::nullopt;
        WriteLinkByte(byte);
        return m_now;
    }
    std::chrono::microseconds ByteTime() const override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(m_target.ByteTime());
    }
    void SetRts(bool high) override { m_target.SetPower(high, m_now); }
    void SetDtr(bool) override {}

private:
    VirtualTarget m_target;
    Clock::time_point m_now;
    Clock::time_point m_lastRead{};
    Clock::time_point m_lineFree{};
};

double ResidentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Counts the frames the exchange reads and notes the memory every ten
// minutes of them; ends the exchange after the hour.
class HourWatch final : public FrameObserver {
public:
    HourWatch(const JumpingClockLink& link, QToolButton& exchangeButton)
        : m_exchangeButton(exchangeButton)
        , m_start(link.Now())
    {
    }
    void FrameArrived(const MonitorFrame& frame) override
    {
        ++frames;
        const auto elapsed = frame.arrived - m_start;
        if (elapsed >= kSample * static_cast<long>(megabytes.size() + 1)) {
            megabytes.push_back(ResidentMegabytes());
            std::printf("  %3ld min: %.1f MB resident, %ld frames\n",
                        static_cast<long>(std::chrono::duration_cast<std::chrono::minutes>(elapsed).count()),
                        megabytes.back(), frames);
            std::fflush(stdout);
        }
        if (elapsed >= kHour && m_exchangeButton.isChecked())
            m_exchangeButton.click(); // the loop ends after this pass
    }
    long frames = 0;
    std::vector<double> megabytes;

private:
    QToolButton& m_exchangeButton;
    Clock::time_point m_start;
};

long LinesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long lines = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 20);
        lines += chunk.count('\n');
    }
    return lines;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString csv = folder.filePath("hour.csv");

    VirtualTargetOptions options;
    options.frameGap = 2ms;
    JumpingClockLink* link = nullptr;
    MonitorWindow window([&](const QString&) {
        auto made = std::make_unique<JumpingClockLink>(options);
        link = made.get();
        return made;
    });
    OpenPortAndPower(window, kBaud);
    PlotWindow* plot = OpenPlotOfEightBytes(window);
    ReadEightBytesWhenTheExchangeRuns(window);
    auto* span = plot->findChild<QComboBox*>("cbSpan");
    span->setCurrentIndex(span->findData(0.0)); // all the history, the most a drawing has to go through
    plot->chooseFileToSave = [&](const QString&, const QString&) { return csv; };
    auto* exchange = window.findChild<QToolButton*>("sdOnOfMon");

    std::unique_ptr<HourWatch> watch;
    const auto wallStart = Clock::now();
    QTimer::singleShot(0, [&] {
        // Inside the exchange: the recording starts with the next frame.
        watch = std::make_unique<HourWatch>(*link, *exchange);
        window.TheExchange().Observe(*watch);
        plot->findChild<QToolButton*>("sbRecord")->click();
    });
    exchange->click(); // runs until the watch ends it
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    window.TheExchange().StopObserving(*watch);
    if (!PlotKnowsTheWindow(window))
        std::printf("  the plot never knew the window: it drew nothing\n");

    const long frameLines = LinesOf(csv) - 1;
    std::printf("An hour at %d baud in %.0f s of wall time: %ld frames read, %ld frame lines in the CSV, "
                "recording %s\n",
                kBaud, wallSeconds, watch->frames, frameLines,
                window.Recorder().Recording() ? "still running" : "ended with the exchange");
    const double first = watch->megabytes.empty() ? 0 : watch->megabytes.front();
    const double last = watch->megabytes.empty() ? 0 : watch->megabytes.back();
    Summary("recording hour: frames read", static_cast<double>(watch->frames), "frames", ">=1000000");
    Summary("recording hour: CSV frame lines / frames read",
            watch->frames > 0 ? static_cast<double>(frameLines) / static_cast<double>(watch->frames) : 0, "ratio",
            ">=1");
    Summary("recording hour: frames read / CSV frame lines",
            frameLines > 0 ? static_cast<double>(watch->frames) / static_cast<double>(frameLines) : 0, "ratio", ">=1");
    Summary("recording hour: resident memory at 10 min", first, "MB");
    Summary("recording hour: resident memory growth, 10 to 60 min", last - first, "MB", "<=4");
    return 0;
}
