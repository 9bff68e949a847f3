// tulvar's plot, measured on the real window against the in-process
// virtual target at 115200 baud with its fastest frames the exchange can
// follow (8 RAM bytes, the target quiet for 2 ms after each: the exchange
// finds frames by a quiet line longer than a byte and 1.5 ms, so frames
// closer together than that are never read), read into window 1 from 020
// with Rg1 as the exchange starts, with the plot and without:
//  1. processor time of tulvar with the plot of all eight bytes open, over
//     tulvar without it, in cores;
//  2. frames lost while plotting (the exchange read every frame the target
//     sent), and frames read against frames sent;
//  3. clicks on Halt and Run at moments unrelated to the frames: the time
//     from the click to its command byte going out, against the frame
//     period, with the plot open and without;
//  4. one drawing of eight curves of as many points as the view shows at
//     most (two per pixel column), with QCustomPlot (the plot's) and with
//     Qt Charts, which the plot was measured against, both with the plot's
//     1-pixel antialiased lines.
// Clicks are measured apart from the plot's cost, since at gaps this short
// a request now and then makes the exchange lose its place for a frame,
// with the plot or without.
// Medians of several runs.

#include "plotbenchwindow.h"
#include "statistics.h"
#include "summary.h"

#include "monitor/link/virtualtargetlink.h"
#include "monitor/support/forwardinglink.h"
#include "monitor/plot/plotwindow.h"
#include "monitor/window/monitorwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <qcustomplot.h>
#include <random>
#include <vector>

#ifdef ORSTUL_WITH_QTCHARTS
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#endif

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr auto kFastestGap = 2ms;
constexpr auto kRun = 5s;
constexpr auto kSettle = 1s;
constexpr int kRuns = 3;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The virtual target's link, noting when each Halt or Run command byte
// goes out on the host's clock.
class TimedLink final : public ForwardingLink {
public:
    explicit TimedLink(std::shared_ptr<VirtualTarget> target)
        : ForwardingLink(std::make_shared<VirtualTargetLink>(std::move(target)))
    {
    }
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override
    {
        const auto sent = ForwardingLink::WriteLinkByteBefore(byte, deadline);
        if (sent && (byte == 0x00 || byte == 0x20) && !commandSentAt)
            commandSentAt = Clock::now();
        return sent;
    }

    std::optional<Clock::time_point> commandSentAt;
};

class FrameCount final : public FrameObserver {
public:
    void FrameArrived(const MonitorFrame& frame) override
    {
        lost += frames > 0 && frame.followsLoss ? 1 : 0;
        ++frames;
    }
    long frames = 0;
    long lost = 0;
};

struct WindowFigures {
    double processorCores = 0;
    long framesRead = 0;
    long framesSent = 0;
    long lost = 0;
    double clickMs = 0;
    double periodMs = 0;
};

WindowFigures MeasureWindow(bool withPlot, bool clicking, unsigned seed)
{
    VirtualTargetOptions options;
    options.frameGap = kFastestGap;
    auto target = std::make_shared<VirtualTarget>(options);
    TimedLink* link = nullptr;
    MonitorWindow window([&](const QString&) {
        auto made = std::make_unique<TimedLink>(target);
        link = made.get();
        return made;
    });
    OpenPortAndPower(window, kBaud);
    if (withPlot)
        OpenPlotOfEightBytes(window);
    ReadEightBytesWhenTheExchangeRuns(window);
    FrameCount count;
    window.TheExchange().Observe(count);

    WindowFigures figures;
    const auto period = 9 * target->ByteTime() + options.frameGap;
    figures.periodMs = Ms(period);
    std::mt19937 draw(seed);
    std::uniform_int_distribution<int> pause(30, 90);
    std::vector<double> clicks;
    std::optional<Clock::time_point> clickedAt;
    bool halt = true;
    double processorStart = 0;
    Clock::time_point wallStart;
    long framesStart = 0;
    int sentStart = 0;
    QTimer clicker;
    clicker.setSingleShot(true);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (clickedAt && link->commandSentAt)
            clicks.push_back(Ms(*link->commandSentAt - *clickedAt) + Ms(link->ByteTime()));
        link->commandSentAt.reset();
        clickedAt = Clock::now();
        QTest::mouseClick(window.findChild<QToolButton*>(halt ? "sdHalt" : "sdRun"), Qt::LeftButton);
        halt = !halt;
        clicker.start(pause(draw));
    });
    QTimer::singleShot(kSettle, [&] {
        processorStart = ProcessorSeconds();
        wallStart = Clock::now();
        framesStart = count.frames;
        sentStart = target->FramesSent();
        if (clicking)
            clicker.start(pause(draw));
    });
    QTimer::singleShot(kSettle + kRun, [&] {
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        figures.processorCores = (ProcessorSeconds() - processorStart) / wall;
        figures.framesRead = count.frames - framesStart;
        figures.framesSent = target->FramesSent() - sentStart;
        figures.lost = count.lost;
        clicker.stop();
        window.findChild<QToolButton*>("sdOnOfMon")->click();
    });
    window.findChild<QToolButton*>("sdOnOfMon")->click(); // the exchange runs until the timer above ends it
    window.TheExchange().StopObserving(count);
    if (withPlot && !PlotKnowsTheWindow(window))
        std::printf("  the plot never knew the window: it drew nothing\n");
    figures.clickMs = Median(clicks);
    return figures;
}

// ---- One drawing, two libraries ---------------------------------------------

constexpr int kCurves = 8;
constexpr int kDrawings = 40;
const QSize kViewSize{600, 420};

double CurveValueAt(int curve, int point, int drawing)
{
    return 128 + 100 * std::sin(point * 0.05 + drawing * 0.1 + curve);
}

double QCustomPlotDrawingMs(int points)
{
    QCustomPlot plot;
    plot.resize(kViewSize);
    for (int curve = 0; curve < kCurves; ++curve)
        plot.addGraph()->setPen(QPen(PlotWindow::CurveColour(curve), 1));
    plot.xAxis->setRange(0, 10);
    plot.yAxis->setRange(0, 255);
    plot.show();
    std::vector<double> ms;
    for (int drawing = 0; drawing < kDrawings; ++drawing) {
        QElapsedTimer took;
        took.start();
        for (int curve = 0; curve < kCurves; ++curve) {
            QVector<QCPGraphData> data;
            data.reserve(points);
            for (int point = 0; point < points; ++point)
                data.append(QCPGraphData(10.0 * point / points, CurveValueAt(curve, point, drawing)));
            plot.graph(curve)->data()->set(data, true);
        }
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QCoreApplication::processEvents();
        ms.push_back(took.nsecsElapsed() / 1e6);
    }
    return Median(ms);
}

#ifdef ORSTUL_WITH_QTCHARTS
double QtChartsDrawingMs(int points)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    std::vector<QLineSeries*> series;
    for (int curve = 0; curve < kCurves; ++curve) {
        auto* line = new QLineSeries;
        line->setPen(QPen(PlotWindow::CurveColour(curve), 1));
        chart->addSeries(line);
        series.push_back(line);
    }
    chart->createDefaultAxes();
    chart->axes(Qt::Horizontal).first()->setRange(0, 10);
    chart->axes(Qt::Vertical).first()->setRange(0, 255);
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing); // as QCustomPlot draws its curves
    view.resize(kViewSize);
    view.show();
    std::vector<double> ms;
    for (int drawing = 0; drawing < kDrawings; ++drawing) {
        QElapsedTimer took;
        took.start();
        for (int curve = 0; curve < kCurves; ++curve) {
            QList<QPointF> data;
            data.reserve(points);
            for (int point = 0; point < points; ++point)
                data.append(QPointF(10.0 * point / points, CurveValueAt(curve, point, drawing)));
            series[static_cast<std::size_t>(curve)]->replace(data);
        }
        view.viewport()->repaint();
        QCoreApplication::processEvents();
        ms.push_back(took.nsecsElapsed() / 1e6);
    }
    return Median(ms);
}
#endif

void MeasureDrawings()
{
    std::printf("One drawing of %d curves in a %dx%d view:\n", kCurves, kViewSize.width(), kViewSize.height());
    for (const int points : {kViewSize.width(), 2 * kViewSize.width()}) {
        const std::string label = "plot drawing, 8 curves x " + std::to_string(points) + " points";
        const double custom = QCustomPlotDrawingMs(points);
#ifdef ORSTUL_WITH_QTCHARTS
        const double charts = QtChartsDrawingMs(points);
        std::printf("  %5d points a curve: QCustomPlot %6.2f ms, Qt Charts %6.2f ms (%.1f times as long)\n", points,
                    custom, charts, charts / custom);
        Summary((label + ", Qt Charts").c_str(), charts, "ms");
        Summary((label + ", Qt Charts / QCustomPlot").c_str(), charts / custom, "ratio");
#else
        std::printf("  %5d points a curve: QCustomPlot %6.2f ms\n", points, custom);
#endif
        Summary((label + ", QCustomPlot").c_str(), custom, "ms");
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MeasureDrawings();

    // The plot's cost and whether it makes the exchange lose frames, with
    // nothing else going on; then clicks, with the plot and without.
    std::vector<double> without, with, clicksWithout, clicksWith, readPerSent;
    long lostPlotting = 0, lostClicking = 0, lostClickingAlone = 0;
    double period = 0;
    for (int run = 0; run < kRuns; ++run) {
        const unsigned seed = 100u + static_cast<unsigned>(run);
        const WindowFigures alone = MeasureWindow(false, false, seed);
        const WindowFigures plotted = MeasureWindow(true, false, seed);
        const WindowFigures clickedAlone = MeasureWindow(false, true, seed);
        const WindowFigures clickedPlotted = MeasureWindow(true, true, seed);
        without.push_back(alone.processorCores);
        with.push_back(plotted.processorCores);
        clicksWithout.push_back(clickedAlone.clickMs);
        clicksWith.push_back(clickedPlotted.clickMs);
        readPerSent.push_back(plotted.framesSent > 0 ? double(plotted.framesRead) / plotted.framesSent : 0);
        lostPlotting += plotted.lost;
        lostClicking += clickedPlotted.lost;
        lostClickingAlone += clickedAlone.lost;
        period = plotted.periodMs;
        std::printf("  run %d: tulvar %.3f cores alone, %.3f with the plot of 8 bytes; plotting, frames read %ld of "
                    "%ld sent, %ld lost; clicks: to command %.2f ms alone, %.2f ms with the plot, frames lost %ld "
                    "alone, %ld with the plot\n",
                    run + 1, alone.processorCores, plotted.processorCores, plotted.framesRead, plotted.framesSent,
                    plotted.lost, clickedAlone.clickMs, clickedPlotted.clickMs, clickedAlone.lost,
                    clickedPlotted.lost);
    }
    std::printf("Frames every %.2f ms (%.0f a second)\n", period, 1000 / period);
    Summary("plot: tulvar processor with the plot, over without", Median(with) - Median(without), "cores", "<=0.2");
    Summary("plot: frames lost while plotting", static_cast<double>(lostPlotting), "frames", "<=0");
    Summary("plot: frames read / frames sent, plotting", Median(readPerSent), "ratio", ">=0.99");
    Summary("plot: click to command / frame period, with the plot", Median(clicksWith) / period, "ratio", "<=2");
    Summary("plot: click to command / frame period, without", Median(clicksWithout) / period, "ratio", "<=2");
    Summary("plot: frames lost after clicks, with the plot", static_cast<double>(lostClicking), "frames");
    Summary("plot: frames lost after clicks, without", static_cast<double>(lostClickingAlone), "frames");
    return 0;
}
