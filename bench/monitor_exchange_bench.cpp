// The exchange loop against the virtual target, measured:
//  1. frames shown per second at 115200 baud with 8-byte RAM frames, against
//     what the line allows for that frame size with the target's gap, both
//     in-process (port "sim") and through a pseudo-terminal;
//  2. the loop's own cost per pass with a silent target: wall time (the
//     20 ms read time-out) and processor time (it must sleep, not spin);
//  3. how promptly requests leave after a frame, through a pseudo-terminal
//     to a target with its usual 3 ms listening gap, at 9600 and 115200
//     baud, on an idle machine and with two busy processes beside it: the
//     share of requests whose command byte reached the target within 2 ms
//     of the end of the frame it followed (as the target measured it), and
//     the share that went after the first frame that followed the request
//     (the others waited for a later gap because the host came too late).
//
// Each pass shows its bytes in a real data grid and processes events, as
// the window's loop does. Prints medians of several runs.

#include "summary.h"
#include "monitor/exchange/exchangepass.h"
#include "monitor/link/serialmonitorlink.h"
#include "monitor/link/virtualtargetlink.h"
#include "monitor/link/virtualtargetptyserver.h"
#include "monitor/window/datagrid.h"

#include "monitor/exchange/requests.h"

#include <QApplication>
#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr int kFrameBytes = 9; // header and 8 data bytes
constexpr auto kRun = 2s;
constexpr int kRuns = 5;

class GridView : public ExchangeView {
public:
    explicit GridView(DataGrid& grid)
        : m_grid(grid)
    {
    }
    void ClearStatus() override {}
    void LightRxLamp() override { ++frames; }
    void LightTxLamp() override {}
    void ShowCell(FrameGrid, int column, const QString& text) override { m_grid.SetCellText(column, text); }
    void CheckBreaks(int, std::uint8_t) override {}
    void ShowHalted() override {}
    void ShowRunning() override {}
    void ReportRequestNotSent() override {}
    int frames = 0;

private:
    DataGrid& m_grid;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ProcessorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Frames per second shown over `link` during kRun.
double FramesPerSecond(MonitorLink& link, DataGrid& grid)
{
    ExchangeState state;
    GridView view(grid);
    LineStep line;
    const auto start = Clock::now();
    while (Clock::now() - start < kRun) {
        RunExchangePass(link, state, view, line);
        QCoreApplication::processEvents();
    }
    return view.frames / std::chrono::duration<double>(Clock::now() - start).count();
}

void MeasureFrameRate(DataGrid& grid)
{
    const VirtualTargetOptions options;
    const double frameSeconds = kFrameBytes * 10.0 / kBaud;
    const double gapSeconds = std::chrono::duration<double>(options.frameGap).count();
    const double lineAllows = 1.0 / (frameSeconds + gapSeconds);

    std::vector<double> inProcess;
    for (int run = 0; run < kRuns; ++run) {
        auto target = std::make_shared<VirtualTarget>(options);
        VirtualTargetLink link(target);
        link.Configure(kBaud);
        link.SetTargetPower(true);
        inProcess.push_back(FramesPerSecond(link, grid));
    }
    std::vector<double> overPty;
    for (int run = 0; run < kRuns; ++run) {
        VirtualTargetPtyServer server(options);
        SerialMonitorLink link;
        if (!link.Open(server.DevicePath()))
            break;
        link.Configure(kBaud);
        overPty.push_back(FramesPerSecond(link, grid));
    }
    std::printf("Frames of 8 RAM bytes at %d baud: %.2f ms on the line + %.1f ms gap\n", kBaud, frameSeconds * 1e3,
                gapSeconds * 1e3);
    std::printf("  the line allows        %7.1f frames/s (%.0f/s with no gap at all)\n", lineAllows,
                1.0 / frameSeconds);
    std::printf("  shown, port \"sim\"      %7.1f frames/s  (%.1f %% of the line)\n", Median(inProcess),
                100.0 * Median(inProcess) / lineAllows);
    Summary("monitor frames/s at 115200 baud, port sim", Median(inProcess), "1/s");
    Summary("monitor frames shown / line allows, port sim", Median(inProcess) / lineAllows, "ratio");
    if (!overPty.empty()) {
        std::printf("  shown, pseudo-terminal %7.1f frames/s  (%.1f %% of the line)\n", Median(overPty),
                    100.0 * Median(overPty) / lineAllows);
        Summary("monitor frames shown / line allows, pty", Median(overPty) / lineAllows, "ratio");
    }
}

void MeasureSilentPass(DataGrid& grid)
{
    VirtualTargetOptions options;
    options.silent = true;
    constexpr int kPasses = 100;
    std::vector<double> wallMs;
    std::vector<double> processorMs;
    for (int run = 0; run < kRuns; ++run) {
        auto target = std::make_shared<VirtualTarget>(options);
        VirtualTargetLink link(target);
        link.Configure(kBaud);
        link.SetTargetPower(true);
        ExchangeState state;
        GridView view(grid);
        LineStep line;
        const auto start = Clock::now();
        const double processorStart = ProcessorSeconds();
        for (int pass = 0; pass < kPasses; ++pass) {
            RunExchangePass(link, state, view, line);
            QCoreApplication::processEvents();
        }
        wallMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kPasses);
        processorMs.push_back((ProcessorSeconds() - processorStart) * 1e3 / kPasses);
    }
    std::printf("Silent target, per pass: %.2f ms wall, %.3f ms processor (%.2f %% busy)\n", Median(wallMs),
                Median(processorMs), 100.0 * Median(processorMs) / Median(wallMs));
    Summary("monitor pass with a silent target, processor", Median(processorMs), "ms");
}
// Processes that only spin, for as long as the object lives.
class BusyProcesses {
public:
    explicit BusyProcesses(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (;;)
                    __asm__ volatile("" ::: "memory"); // spins, and is not optimised away
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyProcesses()
    {
        for (pid_t pid : m_pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    std::vector<pid_t> m_pids;
};

struct RequestTiming {
    double withinTwoMs = 0;  // of the requests made
    double firstFrame = 0;   // of the requests made
};

RequestTiming MeasureRequests(DataGrid& grid, int baudRate, int requests)
{
    VirtualTargetPtyServer server;
    SerialMonitorLink link;
    if (!link.Open(server.DevicePath()))
        return {};
    link.Configure(baudRate);
    ExchangeState state;
    GridView view(grid);
    LineStep line;
    auto pass = [&] {
        const bool frame = RunExchangePass(link, state, view, line);
        QCoreApplication::processEvents();
        return frame;
    };
    while (!line.Known())
        pass();
    int sentAfterFirstFrame = 0;
    for (int made = 0; made < requests; ++made) {
        RequestRun(state);
        while (!pass()) {
        }
        if (!state.RequestPending)
            ++sentAfterFirstFrame;
        while (state.RequestPending)
            pass();
    }
    const int withinTwoMs = server.WithTarget([](VirtualTarget& target) {
        int count = 0;
        for (const ReceivedByte& byte : target.ReceivedLog())
            count += byte.when == ReceivedByte::When::InGap && byte.arrival - byte.lastFrameEnd <= 2ms;
        return count;
    });
    return {static_cast<double>(withinTwoMs) / requests, static_cast<double>(sentAfterFirstFrame) / requests};
}

void MeasureRequestTiming(DataGrid& grid)
{
    constexpr int kRequests = 200;
    constexpr int kTimingRuns = 3;
    std::printf("Requests after a frame, usual 3 ms gap, %d requests per run, median of %d runs:\n", kRequests,
                kTimingRuns);
    for (const bool busy : {false, true}) {
        for (const int baudRate : {9600, 115200}) {
            std::vector<double> within;
            std::vector<double> first;
            {
                const BusyProcesses busyProcesses(busy ? 2 : 0);
                for (int run = 0; run < kTimingRuns; ++run) {
                    const RequestTiming timing = MeasureRequests(grid, baudRate, kRequests);
                    within.push_back(timing.withinTwoMs);
                    first.push_back(timing.firstFrame);
                }
            }
            const char* load = busy ? "two busy processes" : "idle";
            std::printf("  %6d baud, %-18s within 2 ms of the frame's end %5.1f %%, after the first frame %5.1f %%\n",
                        baudRate, load, 100.0 * Median(within), 100.0 * Median(first));
            char label[96];
            std::snprintf(label, sizeof label, "monitor requests within 2 ms of frame end, %d, %s", baudRate, load);
            Summary(label, Median(within), "ratio", ">=0.99");
            std::snprintf(label, sizeof label, "monitor requests after the first frame, %d, %s", baudRate, load);
            Summary(label, Median(first), "ratio"); // how busy the machine is decides
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    DataGrid grid("sgDataRg1", "Данные RAM 1", &window);
    window.show();
    MeasureFrameRate(grid);
    MeasureSilentPass(grid);
    MeasureRequestTiming(grid);
    return 0;
}
