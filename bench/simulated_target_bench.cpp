// The monitor's exchange against the monitor routine on chips gpsim
// simulates (the demo program, held to the wall clock), measured:
//  1. frames shown per second with the demo's 8-byte RAM window, against
//     what the line allows for 9-byte frames back to back and with the
//     routine's 25 ms listening gap after each frame;
//  2. the time from a Halt request (made between two passes, as a click
//     or a break makes it) to the header of the first halted frame.
// Prints medians of several runs for each chip and baud rate.

#include "summary.h"
#include "simulatedchip.h"

#include "monitor/exchange/exchangepass.h"
#include "monitor/exchange/requests.h"
#include "monitor/link/serialmonitorlink.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kFrameBytes = 9;      // header and 8 data bytes
constexpr double kGapSeconds = 0.025; // the routine's MON_GAP_MS
constexpr auto kRun = 2s;
constexpr int kRuns = 3;
constexpr int kHalts = 9;

const SimulatedChipSpec kChips[] = {
    {"pic16f628a 9600", "p16f628a", "demo-pic16f628a-9600.hex", "portb2", "portb1", 4000000, 9600},
    {"pic16f628a 19200", "p16f628a", "demo-pic16f628a-19200.hex", "portb2", "portb1", 4000000, 19200},
    {"pic16f876a 9600", "p16f876a", "demo-pic16f876a-9600.hex", "portc6", "portc7", 20000000, 9600},
    {"pic16f876a 115200", "p16f876a", "demo-pic16f876a-115200.hex", "portc6", "portc7", 20000000, 115200},
};

class HeaderView : public ExchangeView {
public:
    void ClearStatus() override {}
    void LightRxLamp() override
    {
        ++frames;
        running = false;
        headerAt = Clock::now();
    }
    void LightTxLamp() override {}
    void ShowCell(FrameGrid, int, const QString&) override {}
    void CheckBreaks(int, std::uint8_t) override { running = true; }
    void ShowHalted() override {}
    void ShowRunning() override {}
    void ReportRequestNotSent() override {}

    int frames = 0;
    bool running = false;
    Clock::time_point headerAt;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool Pass(SerialMonitorLink& link, ExchangeState& state, HeaderView& view, LineStep& line)
{
    const bool frame = RunExchangePass(link, state, view, line);
    QCoreApplication::processEvents();
    return frame;
}

void Measure(const SimulatedChipSpec& chipSetup)
{
    SimulatedChip chip(chipSetup);
    if (!chip.WaitReady()) {
        std::printf("%s: %s\n", chipSetup.name, qPrintable(chip.error()));
        return;
    }
    SerialMonitorLink link;
    if (!link.Open(chip.Device()))
        return;
    link.Configure(chipSetup.baud);
    ExchangeState state;
    HeaderView view;
    LineStep line; // the exchange finds where the frames start

    std::vector<double> rates;
    for (int run = 0; run < kRuns; ++run) {
        view.frames = 0;
        const auto start = Clock::now();
        while (Clock::now() - start < kRun)
            Pass(link, state, view, line);
        rates.push_back(view.frames / std::chrono::duration<double>(Clock::now() - start).count());
    }

    std::vector<double> halts;
    for (int halt = 0; halt < kHalts; ++halt) {
        while (!Pass(link, state, view, line) || !view.running) {
        }
        RequestHalt(state);
        const auto asked = Clock::now();
        while (!Pass(link, state, view, line) || view.running || view.headerAt < asked) {
        }
        // The first frame after the request still runs (the request goes
        // out after it); the halted one follows.
        halts.push_back(std::chrono::duration<double, std::milli>(view.headerAt - asked).count());
        RequestRun(state);
    }

    const double frameSeconds = kFrameBytes * 10.0 / chipSetup.baud;
    const std::string name = chipSetup.name;
    std::printf("%s: %.1f frames/s shown; the line allows %.1f back to back, %.1f with the 25 ms gap; "
                "Halt to first halted frame %.1f ms (median of %d)\n",
                chipSetup.name, Median(rates), 1.0 / frameSeconds, 1.0 / (frameSeconds + kGapSeconds),
                Median(halts), kHalts);
    Summary((name + ": frames shown").c_str(), Median(rates), "1/s");
    Summary((name + ": frames/s the line allows").c_str(), 1.0 / frameSeconds, "1/s");
    Summary((name + ": Halt to halted frame").c_str(), Median(halts), "ms", "<=60");
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const SimulatedChipSpec& chipSetup : kChips)
        Measure(chipSetup);
    return 0;
}
