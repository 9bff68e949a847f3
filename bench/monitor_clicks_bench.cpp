// Clicks on tulvar's request buttons against targets as real adapters
// deliver them, through a pseudo-terminal, measured by the target:
//  - paced bytes: each byte reaches the PC as it crosses the line, and the
//    target listens 4 ms after each frame;
//  - frames in one piece, 4 ms listening after each (a pseudo-terminal, or
//    a USB adapter that hands a frame over whole);
//  - frames in one piece 16 ms late (a USB adapter's latency timer), with
//    the shipped routine's 25 ms gap (a 4 ms window cannot be met 16 ms
//    late).
// Each at 9600 and 115200 baud, on an idle machine and with two busy
// processes beside it. A click is a Halt, a RAM write or a Run, made
// between two passes of the exchange at a moment unrelated to the frames,
// as a user's click is. Figures: the clicks the target carried out exactly
// once, and the median time from a click to its command's arrival at the
// target, against the target's frame period (bound: 2 periods).
// ROW=text and BAUD=rate in the environment measure only the rows that
// match.

#include "busyprocesses.h"
#include "summary.h"

#include "monitor/exchange/exchange.h"
#include "monitor/window/framecells.h"
#include "monitor/link/serialmonitorlink.h"
#include "monitor/link/virtualtargetptyserver.h"
#include "monitor/window/datagrid.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kClicks = 60;
constexpr int kFrameBytes = 9; // the window at power-up: header and 8 bytes
constexpr auto kSettleLimit = 3s;

// The frames go to one grid, as the window's cells show them.
class GridView : public ExchangeView {
public:
    explicit GridView(DataGrid& grid)
        : m_cells(grid, grid, grid)
    {
        exchange.Observe(m_cells);
    }
    void ClearStatus() override {}
    void LightRxLamp() override {}
    void LightTxLamp() override {}
    void ShowHalted() override {}
    void ShowRunning() override {}
    void RequestSettled(const MonitorRequest&, RequestFate fate) override
    {
        notSent += fate == RequestFate::NotSent ? 1 : 0;
    }
    int notSent = 0;
    Exchange exchange;

private:
    FrameCells m_cells;
};

struct Delivery {
    const char* name;
    bool wholeFrames;
    std::chrono::milliseconds latency;
    std::chrono::milliseconds gap;
};

const Delivery kDeliveries[] = {
    {"paced bytes, 4 ms gap", false, 0ms, 4ms},
    {"frames in one piece, 4 ms gap", true, 0ms, 4ms},
    {"frames in one piece 16 ms late, 25 ms gap", true, 16ms, 25ms},
};

struct Click {
    std::vector<std::uint8_t> command; // as the target should carry it out
    Clock::time_point at;
    VirtualTarget::TimePoint targetAt;
    // The command byte reached the target: the last time it was written,
    // and one byte time on the line.
    std::optional<Clock::time_point> commandArrived;
};

struct ClickFigures {
    int exactlyOnce = 0;
    double medianMs = 0;
    double periodMs = 0;
};

// The serial link, noting when each request's command byte goes.
class TimedLink final : public MonitorLink {
public:
    explicit TimedLink(SerialMonitorLink& link)
        : m_link(link)
    {
    }
    void Configure(std::int32_t baudRate) override { m_link.Configure(baudRate); }
    void ClosePort() override { m_link.ClosePort(); }
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override
    {
        return m_link.ReadLinkByteWithin(wait);
    }
    std::optional<std::uint8_t> ReadAnswerWithin(std::chrono::microseconds wait) override
    {
        return m_link.ReadAnswerWithin(wait);
    }
    ByteTiming LastByteTiming() const override { return m_link.LastByteTiming(); }
    int BytesWaiting() override { return m_link.BytesWaiting(); }
    void DiscardWaitingInput() override { m_link.DiscardWaitingInput(); }
    void WriteLinkByte(std::uint8_t byte) override { m_link.WriteLinkByte(byte); }
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override
    {
        const auto sent = m_link.WriteLinkByteBefore(byte, deadline);
        if (sent && byte == command)
            commandSentAt = sent;
        return sent;
    }
    std::chrono::microseconds ByteTime() const override { return m_link.ByteTime(); }
    void SetRts(bool high) override { m_link.SetRts(high); }
    void SetDtr(bool high) override { m_link.SetDtr(high); }

    std::uint8_t command = 0; // of the click being made
    std::optional<Clock::time_point> commandSentAt;

private:
    SerialMonitorLink& m_link;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The click: a Halt, a write of a byte of its own, or a Run.
std::vector<std::uint8_t> MakeClick(Exchange& exchange, int index)
{
    switch (index % 3) {
    case 0:
        exchange.Request(MonitorRequest::Halt());
        return {CmdHalt};
    case 1: {
        const auto value = static_cast<std::uint8_t>(0x40 + index);
        exchange.Request(MonitorRequest::Write(MonitorMemory::Ram, 0x130, value));
        return {0xC8, 0x30, value};
    }
    default:
        exchange.Request(MonitorRequest::Run());
        return {CmdRun};
    }
}

// A click that did not take effect exactly once, with what the target
// received from the click to the next one: each byte, where the target was
// (0 listening after a frame, 1 inside a command, 2 sending, 3 pausing) and
// how long after the last frame's end it came.
void PrintMiss(std::size_t index, const Click& click, int times, VirtualTargetPtyServer& server,
               VirtualTarget::TimePoint until)
{
    std::printf("    click %zu (%02X) carried out %d times, %s:", index, click.command.front(), times,
                click.commandArrived ? "sent" : "never sent");
    const auto received = server.WithTarget([](VirtualTarget& t) { return t.ReceivedLog(); });
    for (const ReceivedByte& byte : received) {
        if (byte.arrival >= click.targetAt && byte.arrival < until)
            std::printf(" %02X/%d/+%.1fms", byte.byte, static_cast<int>(byte.when),
                        std::chrono::duration<double, std::milli>(byte.arrival - byte.lastFrameEnd).count());
    }
    std::printf("\n");
}

bool Settled(const ExchangeState& state)
{
    return !state.RequestPending && !state.AwaitedRunState && !state.AwaitedWindow;
}

ClickFigures MeasureClicks(DataGrid& grid, const Delivery& delivery, int baudRate)
{
    VirtualTargetOptions options;
    options.wholeFrames = delivery.wholeFrames;
    options.latencyMin = delivery.latency;
    options.latencyMax = delivery.latency;
    options.frameGap = delivery.gap;
    VirtualTargetPtyServer server(options);
    SerialMonitorLink port;
    if (!port.Open(server.DevicePath()))
        return {};
    TimedLink link(port);
    link.Configure(baudRate);
    GridView view(grid);
    Exchange& exchange = view.exchange;
    const ExchangeState& state = exchange.State();
    auto pass = [&] {
        const bool frame = exchange.Pass(link, view);
        QCoreApplication::processEvents();
        return frame;
    };
    while (!pass()) {
    }

    const auto period = kFrameBytes * link.ByteTime() + delivery.gap;
    std::mt19937 draw(static_cast<unsigned>(baudRate) + static_cast<unsigned>(delivery.gap.count()));
    std::uniform_int_distribution<long long> pause(0, 4 * std::chrono::microseconds(period).count());
    std::vector<Click> clicks;
    for (int index = 0; index < kClicks; ++index) {
        const auto clickAt = Clock::now() + std::chrono::microseconds(pause(draw));
        while (Clock::now() < clickAt)
            pass();
        Click click;
        click.at = Clock::now();
        click.targetAt = server.TargetNow();
        click.command = MakeClick(exchange, index);
        link.command = click.command.front();
        link.commandSentAt.reset();
        const auto limit = Clock::now() + kSettleLimit;
        do
            pass();
        while (!Settled(state) && Clock::now() < limit);
        if (link.commandSentAt)
            click.commandArrived = *link.commandSentAt + link.ByteTime();
        clicks.push_back(click);
    }
    for (int i = 0; i < 3; ++i) // the last click's effect reaches the target's log
        pass();

    // The clicks were made one after the other, each once the last had
    // settled, so the commands the target carried out must be the clicks'
    // commands in order, each once.
    const auto executed = server.WithTarget([](VirtualTarget& t) { return t.ExecutedLog(); });
    std::vector<int> times(clicks.size(), 0);
    bool strayCommand = false;
    std::size_t next = 0;
    for (const ExecutedCommand& command : executed) {
        std::size_t match = next;
        while (match < clicks.size() && clicks[match].command != command.bytes)
            ++match;
        if (match == clicks.size()) {
            strayCommand = true;
            continue;
        }
        ++times[match];
        next = match;
    }
    ClickFigures figures;
    std::vector<double> delays;
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        if (times[i] == 1)
            ++figures.exactlyOnce;
        else
            PrintMiss(i, clicks[i], times[i], server, i + 1 < clicks.size() ? clicks[i + 1].targetAt : VirtualTarget::TimePoint::max());
        if (clicks[i].commandArrived)
            delays.push_back(std::chrono::duration<double, std::milli>(*clicks[i].commandArrived - clicks[i].at).count());
    }
    if (strayCommand)
        std::printf("  (the target carried out a command nobody clicked)\n");
    figures.medianMs = Median(delays);
    figures.periodMs = std::chrono::duration<double, std::milli>(period).count();
    return figures;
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
    std::printf("Clicks (Halt, RAM write, Run in turn), %d per row, at moments unrelated to the frames:\n", kClicks);
    for (const bool busy : {false, true}) {
        const BusyProcesses busyProcesses(busy ? 2 : 0);
        const char* load = busy ? "two busy processes" : "idle";
        for (const Delivery& delivery : kDeliveries) {
            if (std::getenv("ROW") && std::string(delivery.name).find(std::getenv("ROW")) == std::string::npos)
                continue;
            for (const int baudRate : {9600, 115200}) {
                if (std::getenv("BAUD") && std::atoi(std::getenv("BAUD")) != baudRate)
                    continue;
                const ClickFigures figures = MeasureClicks(grid, delivery, baudRate);
                std::printf("  %-42s %6d baud, %-18s exactly once %2d of %d, click to command %6.1f ms "
                            "(frame period %.1f ms)\n",
                            delivery.name, baudRate, load, figures.exactlyOnce, kClicks, figures.medianMs,
                            figures.periodMs);
                const std::string row = std::string(delivery.name) + ", " + std::to_string(baudRate) + ", " + load;
                Summary(("monitor clicks exactly once, " + row).c_str(),
                        static_cast<double>(figures.exactlyOnce) / kClicks, "ratio", ">=1");
                Summary(("monitor click to command / frame period, " + row).c_str(),
                        figures.periodMs > 0 ? figures.medianMs / figures.periodMs : 99, "ratio", "<=2");
            }
        }
    }
    return 0;
}
