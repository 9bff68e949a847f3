// The exchange loop against the virtual target, measured:
//  1. frames shown per second at 115200 baud with 8-byte RAM frames, against
//     what the line allows for that frame size with the target's gap, both
//     in-process (port "sim") and through a pseudo-terminal;
//  2. the loop's own cost per pass with a silent target: wall time (the
//     20 ms read time-out) and processor time (it must sleep, not spin).
// How clicks get through is measured by monitor_clicks_bench.
//
// Each pass shows its bytes in a real data grid and processes events, as
// the window's loop does. Prints medians of several runs.

#include "statistics.h"
#include "summary.h"
#include "monitor/exchange/exchange.h"
#include "monitor/window/framecells.h"
#include "monitor/link/serialmonitorlink.h"
#include "monitor/link/virtualtargetlink.h"
#include "monitor/support/virtualtargetptyserver.h"
#include "monitor/window/datagrid.h"

#include <QApplication>
#include <algorithm>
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

// The frames go to one grid, as the window's cells show them.
class GridView : public ExchangeView {
public:
    explicit GridView(DataGrid& grid)
        : m_cells(grid, grid, grid)
    {
        m_exchange.Observe(m_cells);
    }
    bool Pass(MonitorLink& link) { return m_exchange.Pass(link, *this); }
    void ClearStatus() override {}
    void LightRxLamp() override { ++frames; }
    void LightTxLamp() override {}
    void ShowHalted() override {}
    void ShowRunning() override {}
    void RequestSettled(const MonitorRequest&, RequestFate) override {}
    int frames = 0;

private:
    Exchange m_exchange;
    FrameCells m_cells;
};

// Frames per second shown over `link` during kRun.
double FramesPerSecond(MonitorLink& link, DataGrid& grid)
{
    GridView view(grid);
    const auto start = Clock::now();
    while (Clock::now() - start < kRun) {
        view.Pass(link);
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
        GridView view(grid);
        const auto start = Clock::now();
        const double processorStart = ProcessorSeconds();
        for (int pass = 0; pass < kPasses; ++pass) {
            view.Pass(link);
            QCoreApplication::processEvents();
        }
        wallMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kPasses);
        processorMs.push_back((ProcessorSeconds() - processorStart) * 1e3 / kPasses);
    }
    std::printf("Silent target, per pass: %.2f ms wall, %.3f ms processor (%.2f %% busy)\n", Median(wallMs),
                Median(processorMs), 100.0 * Median(processorMs) / Median(wallMs));
    Summary("monitor pass with a silent target, processor", Median(processorMs), "ms");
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
    return 0;
}
