// Clicks on tulvar's request buttons against targets as real adapters and
// lines deliver them, through a pseudo-terminal, judged by the target's own
// log of what it carried out:
//  1. deliveries: paced bytes with a 4 ms listening gap; frames in one piece
//     with a 4 ms gap; frames in one piece 1-16 ms late (a USB adapter's
//     latency timer) with the shipped routine's 25 ms gap; each at 9600 and
//     115200 baud, on an idle machine and with two busy processes on the
//     same two cores. Figures: the clicks carried out exactly once, and the
//     median time from a click to its command byte reaching the target,
//     against the frame period (bound: 2 periods);
//  2. a USB adapter 16 ms late at 9600 with the routine's 200 ms wait for a
//     request's next byte, idle and with four busy processes on two cores:
//     clicks carried out exactly once (goal: all), and commands carried out
//     that nobody sent (goal: none);
//  3. a listening gap of 4 ms behind that adapter: clicks that took effect,
//     those told "Запрос не отправлен", and those lost without a word
//     (goal: none);
//  4. a line that loses, repeats and delays three bytes in a hundred each at
//     random (seeded), at 9600 and 115200: requests shown as done that the
//     target did not carry out (goal: none), requests told as not sent or
//     not carried out that it did carry out (goal: none), clicks told
//     "Запрос не отправлен", and clicks lost without a word (goal: none).
// A click is a Halt, a RAM write or a Run in turn, made between two passes
// of the exchange at a moment unrelated to the frames, as a user's click is,
// each once the one before it has settled. ROW=text and BAUD=rate in the
// environment measure only the rows that match.

#include "statistics.h"
#include "summary.h"

#include "monitor/exchange/exchange.h"
#include "monitor/link/serialmonitorlink.h"
#include "monitor/support/busyprocesses.h"
#include "monitor/support/clickjudge.h"
#include "monitor/support/forwardinglink.h"
#include "monitor/support/virtualtargetptyserver.h"
#include "monitor/window/datagrid.h"
#include "monitor/window/framecells.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kFrameBytes = 9; // the window at power-up: header and 8 bytes
constexpr auto kSettleLimit = 3s;

// The frames go to one grid, as the window's cells show them; the fate of
// the click being made is kept.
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
    void RequestSettled(const MonitorRequest&, RequestFate settled) override { fate = settled; }
    std::optional<RequestFate> fate;
    Exchange exchange;

private:
    FrameCells m_cells;
};

// The serial link, noting when each request's command byte goes.
class TimedLink final : public ForwardingLink {
public:
    explicit TimedLink(std::shared_ptr<SerialMonitorLink> link)
        : ForwardingLink(std::move(link))
    {
    }
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override
    {
        const auto sent = ForwardingLink::WriteLinkByteBefore(byte, deadline);
        if (sent && byte == command && !commandSentAt)
            commandSentAt = sent;
        return sent;
    }

    std::uint8_t command = 0; // of the click being made
    std::optional<Clock::time_point> commandSentAt;
};

struct Row {
    std::string name;
    VirtualTargetOptions target;
    int baudRate = 9600;
    int busyProcesses = 0;
    int clicks = 60;
};

struct Figures {
    int clicks = 0;
    int exactlyOnce = 0;
    int carriedOutUnsent = 0;
    int tookEffect = 0;
    int toldNotSent = 0;
    int lostSilently = 0;        // not carried out, and told nothing (or told done)
    int doneNotCarriedOut = 0;   // told done; the target's log has no such command
    int toldNotButCarriedOut = 0; // told not sent or not carried out; the log has it
    double clickToCommandMs = 0;
    double periodMs = 0;
};

// The click: a Halt, a write of a byte of its own, or a Run.
std::vector<std::uint8_t> MakeClick(Exchange& exchange, int index)
{
    switch (index % 3) {
    case 0:
        exchange.Request(MonitorRequest::Halt());
        return {CmdHalt};
    case 1: {
        // 0x00, 0x20, 0x40, 0x80, ...: a Run, a Halt, a Step, a read, if it
        // were carried out as a command of its own.
        const auto value = static_cast<std::uint8_t>((index / 3) * 0x20);
        exchange.Request(MonitorRequest::Write(MonitorMemory::Ram, 0x130, value));
        return {0xC8, 0x30, value};
    }
    default:
        exchange.Request(MonitorRequest::Run());
        return {CmdRun};
    }
}

bool Settled(const ExchangeState& state)
{
    return !state.RequestPending && !state.AwaitedRunState && !state.AwaitedWindow && !state.AwaitedWrite;
}

Figures MeasureClicks(DataGrid& grid, const Row& row)
{
    std::optional<BusyMachine> busy;
    if (row.busyProcesses > 0)
        busy.emplace(row.busyProcesses);
    VirtualTargetPtyServer server(row.target);
    auto port = std::make_shared<SerialMonitorLink>();
    if (!port->Open(server.DevicePath()))
        return {};
    TimedLink link(port);
    link.Configure(row.baudRate);
    GridView view(grid);
    Exchange& exchange = view.exchange;
    auto pass = [&] {
        const bool frame = exchange.Pass(link, view);
        QCoreApplication::processEvents();
        return frame;
    };
    const auto started = Clock::now();
    while (!pass() && Clock::now() - started < 10s) {
    }

    const auto period = kFrameBytes * link.ByteTime() + row.target.frameGap;
    std::mt19937 draw(static_cast<unsigned>(row.baudRate) + static_cast<unsigned>(row.target.frameGap.count()));
    std::uniform_int_distribution<long long> pause(0, 4 * std::chrono::microseconds(period).count());
    std::vector<JudgedClick> clicks;
    std::vector<std::optional<RequestFate>> fates;
    std::vector<double> delays;
    for (int index = 0; index < row.clicks; ++index) {
        const auto clickAt = Clock::now() + std::chrono::microseconds(pause(draw));
        while (Clock::now() < clickAt)
            pass();
        const auto madeAt = Clock::now();
        view.fate.reset();
        const auto command = MakeClick(exchange, index);
        clicks.push_back({command, server.TargetNow()});
        link.command = command.front();
        link.commandSentAt.reset();
        const auto limit = Clock::now() + kSettleLimit;
        do
            pass();
        while (!Settled(exchange.State()) && Clock::now() < limit);
        fates.push_back(view.fate);
        if (link.commandSentAt)
            delays.push_back(
                std::chrono::duration<double, std::milli>(*link.commandSentAt + link.ByteTime() - madeAt).count());
    }
    for (int i = 0; i < 3; ++i) // the last click's effect reaches the target's log
        pass();

    const ClickVerdict verdict =
        JudgeClicks(clicks, server.WithTarget([](VirtualTarget& t) { return t.ExecutedLog(); }));
    Figures figures;
    figures.clicks = row.clicks;
    figures.carriedOutUnsent = verdict.carriedOutUnsent;
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        const int times = verdict.timesCarriedOut[i];
        const auto fate = fates[i];
        figures.exactlyOnce += times == 1 ? 1 : 0;
        figures.tookEffect += times > 0 ? 1 : 0;
        figures.toldNotSent += fate == RequestFate::NotSent ? 1 : 0;
        figures.lostSilently += times == 0 && (!fate || fate == RequestFate::Done) ? 1 : 0;
        figures.doneNotCarriedOut += times == 0 && fate == RequestFate::Done ? 1 : 0;
        figures.toldNotButCarriedOut +=
            times > 0 && (fate == RequestFate::NotSent || fate == RequestFate::NotTaken) ? 1 : 0;
        if (times != 1 || (fate != RequestFate::Done && fate != RequestFate::Unknown))
            std::printf("    click %zu (%02X) carried out %d times, told %d\n", i, clicks[i].command.front(), times,
                        fate ? static_cast<int>(*fate) : -1);
    }
    figures.clickToCommandMs = Median(delays);
    figures.periodMs = std::chrono::duration<double, std::milli>(period).count();
    return figures;
}

VirtualTargetOptions Delivered(bool wholeFrames, std::chrono::milliseconds latencyMin,
                               std::chrono::milliseconds latencyMax, std::chrono::milliseconds gap)
{
    VirtualTargetOptions options;
    options.wholeFrames = wholeFrames;
    options.latencyMin = latencyMin;
    options.latencyMax = latencyMax;
    options.frameGap = gap;
    return options;
}

VirtualTargetOptions FaultyLine()
{
    VirtualTargetOptions options;
    options.frameGap = 25ms;
    options.dropChance = options.duplicateChance = options.delayChance = 0.03;
    options.faultSeed = 28;
    return options;
}

bool Wanted(const Row& row)
{
    if (std::getenv("ROW") && row.name.find(std::getenv("ROW")) == std::string::npos)
        return false;
    return !std::getenv("BAUD") || std::atoi(std::getenv("BAUD")) == row.baudRate;
}

std::string Load(const Row& row)
{
    return row.busyProcesses > 0 ? std::to_string(row.busyProcesses) + " busy processes on two cores" : "idle";
}

std::string Label(const char* figure, const Row& row)
{
    return std::string("monitor ") + figure + ", " + row.name + ", " + std::to_string(row.baudRate) + ", " + Load(row);
}

void PrintRow(const Row& row, const Figures& f)
{
    std::printf("  %-44s %6d baud, %-28s exactly once %2d of %d, took effect %2d, told not sent %2d, lost silently "
                "%d, carried out unsent %d, done but not carried out %d, told not but carried out %d, click to "
                "command %.1f ms (frame period %.1f ms)\n",
                row.name.c_str(), row.baudRate, Load(row).c_str(), f.exactlyOnce, f.clicks, f.tookEffect,
                f.toldNotSent, f.lostSilently, f.carriedOutUnsent, f.doneNotCarriedOut, f.toldNotButCarriedOut,
                f.clickToCommandMs, f.periodMs);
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
    std::printf("Clicks (Halt, RAM write, Run in turn), each once the one before settled, at moments unrelated to "
                "the frames:\n");

    // 1. Deliveries.
    for (const int busy : {0, 2}) {
        for (const auto& [name, options] :
             {std::pair{"paced bytes, 4 ms gap", Delivered(false, 0ms, 0ms, 4ms)},
              std::pair{"frames in one piece, 4 ms gap", Delivered(true, 0ms, 0ms, 4ms)},
              std::pair{"frames in one piece 1-16 ms late, 25 ms gap", Delivered(true, 1ms, 16ms, 25ms)}}) {
            for (const int baud : {9600, 115200}) {
                const Row row{name, options, baud, busy, 60};
                if (!Wanted(row))
                    continue;
                const Figures f = MeasureClicks(grid, row);
                PrintRow(row, f);
                Summary(Label("clicks exactly once", row).c_str(), static_cast<double>(f.exactlyOnce) / f.clicks,
                        "ratio", ">=1");
                Summary(Label("click to command / frame period", row).c_str(),
                        f.periodMs > 0 ? f.clickToCommandMs / f.periodMs : 99, "ratio", "<=2");
            }
        }
    }
    // 2. A USB adapter 16 ms late, the routine's 200 ms wait for a request's next byte.
    for (const int busy : {0, 4}) {
        const Row row{"USB 16 ms late, 25 ms gap, 200 ms wait", Delivered(true, 16ms, 16ms, 25ms), 9600, busy, 63};
        if (!Wanted(row))
            continue;
        const Figures f = MeasureClicks(grid, row);
        PrintRow(row, f);
        Summary(Label("clicks exactly once", row).c_str(), static_cast<double>(f.exactlyOnce) / f.clicks, "ratio",
                ">=1");
        Summary(Label("commands carried out that nobody sent", row).c_str(), f.carriedOutUnsent, "count", "<=0");
    }
    // 3. A listening gap shorter than the adapter's latency.
    {
        const Row row{"USB 16 ms late, 4 ms gap", Delivered(true, 16ms, 16ms, 4ms), 9600, 0, 63};
        if (Wanted(row)) {
            const Figures f = MeasureClicks(grid, row);
            PrintRow(row, f);
            Summary(Label("clicks that took effect", row).c_str(), f.tookEffect, "count");
            Summary(Label("clicks told \"not sent\"", row).c_str(), f.toldNotSent, "count");
            Summary(Label("clicks lost without a word", row).c_str(), f.lostSilently, "count", "<=0");
        }
    }
    // 4. A line that loses, repeats and delays bytes.
    for (const int baud : {9600, 115200}) {
        const Row row{"faulty line, 3 % each", FaultyLine(), baud, 0, 63};
        if (!Wanted(row))
            continue;
        const Figures f = MeasureClicks(grid, row);
        PrintRow(row, f);
        Summary(Label("requests done that the target's log contradicts", row).c_str(), f.doneNotCarriedOut, "count",
                "<=0");
        Summary(Label("requests told not done that the log shows done", row).c_str(), f.toldNotButCarriedOut,
                "count", "<=0");
        Summary(Label("clicks told \"not sent\"", row).c_str(), f.toldNotSent, "count");
        Summary(Label("clicks lost without a word", row).c_str(), f.lostSilently, "count", "<=0");
    }
    return 0;
}
