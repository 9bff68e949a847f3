// The monitor's exchange against the monitor routine on chips gpsim
// simulates (the demo program, held to the wall clock), measured:
//  1. frames shown per second with the demo's 8-byte RAM window, against
//     what the line allows for 9-byte frames back to back and with the
//     routine's 25 ms listening gap after each frame;
//  2. the time from a Halt request (made between two passes, as a click
//     or a break makes it) to the header of the first halted frame;
//  3. the program's speed under the routine, against the same program
//     without it: a counter raised as fast as it goes, counted over the
//     same number of instruction cycles while tulvar streams an 8-byte
//     window.
// Prints medians of several runs for each chip and baud rate.

#include "statistics.h"
#include "summary.h"
#include "simulatedchip.h"

#include "monitor/exchange/exchange.h"
#include "monitor/exchange/requests.h"
#include "monitor/link/serialmonitorlink.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kFrameBytes = 9; // header and 8 data bytes
constexpr auto kRun = 2s;
constexpr int kRuns = 3;
constexpr int kHalts = 9;

struct BenchChip {
    SimulatedChipSetup chip;
    double gapSeconds; // the demo's listening gap
};

// The chips the end-to-end tests run on. gpsim gives the pic16f689 too
// little RAM in bank 1 for the shipped demo; its test build (80 ms gap)
// runs instead.
const BenchChip kChips[] = {
    {{"pic16f628a 9600", "p16f628a", "demo-pic16f628a-9600.hex", "portb2", "portb1", 4000000, 9600}, 0.025},
    {{"pic16f628a 19200", "p16f628a", "demo-pic16f628a-19200.hex", "portb2", "portb1", 4000000, 19200}, 0.025},
    {{"pic16f648a 9600", "p16f648a", "demo-pic16f648a-9600.hex", "portb2", "portb1", 4000000, 9600}, 0.025},
    {{"pic16f88 19200", "p16f88", "demo-pic16f88-19200.hex", "portb5", "portb2", 8000000, 19200}, 0.025},
    {{"pic16f873a 115200", "p16f873a", "demo-pic16f873a-115200.hex", "portc6", "portc7", 20000000, 115200}, 0.025},
    {{"pic16f876a 9600", "p16f876a", "demo-pic16f876a-9600.hex", "portc6", "portc7", 20000000, 9600}, 0.025},
    {{"pic16f876a 115200", "p16f876a", "demo-pic16f876a-115200.hex", "portc6", "portc7", 20000000, 115200}, 0.025},
    {{"pic16f887 38400", "p16f887", "demo-pic16f887-38400.hex", "portc6", "portc7", 8000000, 38400}, 0.025},
    {{"pic16f690 38400", "p16f690", "demo-pic16f690-38400.hex", "portb7", "portb5", 8000000, 38400}, 0.025},
    {{"pic16f689 38400", "p16f689", "demo-pic16f689-38400-slow.hex", "portb7", "portb5", 8000000, 38400}, 0.080},
};

// The speed program with the routine at each rate, and alone.
struct SpeedCase {
    SimulatedChipSetup chip;
    const char* alone; // the program without the routine
};
const SpeedCase kSpeeds[] = {
    {{"pic16f628a 4 MHz 9600", "p16f628a", "speed-pic16f628a-9600.hex", "portb2", "portb1", 4000000, 9600},
     "speed-pic16f628a-alone.hex"},
    {{"pic16f628a 4 MHz 19200", "p16f628a", "speed-pic16f628a-19200.hex", "portb2", "portb1", 4000000, 19200},
     "speed-pic16f628a-alone.hex"},
    {{"pic16f876a 20 MHz 9600", "p16f876a", "speed-pic16f876a-9600.hex", "portc6", "portc7", 20000000, 9600},
     "speed-pic16f876a-alone.hex"},
    {{"pic16f876a 20 MHz 19200", "p16f876a", "speed-pic16f876a-19200.hex", "portc6", "portc7", 20000000, 19200},
     "speed-pic16f876a-alone.hex"},
    {{"pic16f876a 20 MHz 38400", "p16f876a", "speed-pic16f876a-38400.hex", "portc6", "portc7", 20000000, 38400},
     "speed-pic16f876a-alone.hex"},
    {{"pic16f876a 20 MHz 57600", "p16f876a", "speed-pic16f876a-57600.hex", "portc6", "portc7", 20000000, 57600},
     "speed-pic16f876a-alone.hex"},
    {{"pic16f876a 20 MHz 115200", "p16f876a", "speed-pic16f876a-115200.hex", "portc6", "portc7", 20000000, 115200},
     "speed-pic16f876a-alone.hex"},
};

class HeaderView : public ExchangeView, public FrameObserver {
public:
    HeaderView() { exchange.Observe(*this); }
    void ClearStatus() override {}
    void LightRxLamp() override { headerAt = Clock::now(); }
    void LightTxLamp() override {}
    void FrameArrived(const MonitorFrame& frame) override
    {
        ++frames;
        running = !frame.Halted() && !frame.Eeprom();
    }
    void ShowHalted() override {}
    void ShowRunning() override {}
    void RequestSettled(const MonitorRequest&, RequestFate) override {}

    Exchange exchange;
    int frames = 0;
    bool running = false;
    Clock::time_point headerAt;
};

bool Pass(SerialMonitorLink& link, HeaderView& view)
{
    const bool frame = view.exchange.Pass(link, view);
    QCoreApplication::processEvents();
    return frame;
}

// Passes until a frame has come after which `done` holds, for up to 5 s.
template <typename Done>
bool PassUntil(SerialMonitorLink& link, HeaderView& view, Done done)
{
    const auto giveUp = Clock::now() + 5s;
    while (Clock::now() < giveUp) {
        if (Pass(link, view) && done())
            return true;
    }
    return false;
}

void Measure(const BenchChip& bench)
{
    const SimulatedChipSetup& chipSetup = bench.chip;
    const double kGapSeconds = bench.gapSeconds;
    SimulatedChip chip(chipSetup);
    if (!chip.WaitReady()) {
        std::printf("%s: %s\n", chipSetup.name, qPrintable(chip.error()));
        return;
    }
    SerialMonitorLink link;
    if (!link.Open(chip.Device()))
        return;
    link.Configure(chipSetup.baud);
    HeaderView view; // its exchange finds where the frames start

    std::vector<double> rates;
    for (int run = 0; run < kRuns; ++run) {
        view.frames = 0;
        const auto start = Clock::now();
        while (Clock::now() - start < kRun)
            Pass(link, view);
        rates.push_back(view.frames / std::chrono::duration<double>(Clock::now() - start).count());
    }

    // A Halt or Run that does not take effect (a busy machine) is not
    // waited for without end: that halt is left out of the median.
    std::vector<double> halts;
    int lost = 0;
    for (int halt = 0; halt < kHalts; ++halt) {
        if (!PassUntil(link, view, [&] { return view.running; })) {
            view.exchange.Request(MonitorRequest::Run());
            ++lost;
            continue;
        }
        view.exchange.Request(MonitorRequest::Halt());
        const auto asked = Clock::now();
        // The first frame after the request still runs (the request goes
        // out after it); the halted one follows.
        if (PassUntil(link, view, [&] { return !view.running && view.headerAt >= asked; }))
            halts.push_back(std::chrono::duration<double, std::milli>(view.headerAt - asked).count());
        else
            ++lost;
        view.exchange.Request(MonitorRequest::Run());
    }
    if (halts.empty()) {
        std::printf("%s: no Halt took effect\n", chipSetup.name);
        return;
    }

    const double frameSeconds = kFrameBytes * 10.0 / chipSetup.baud;
    const std::string name = chipSetup.name;
    std::printf("%s: %.1f frames/s shown; the line allows %.1f back to back, %.1f with the gap; "
                "Halt to first halted frame %.1f ms (median of %zu; %d did not take effect)\n",
                chipSetup.name, Median(rates), 1.0 / frameSeconds, 1.0 / (frameSeconds + kGapSeconds),
                Median(halts), halts.size(), lost);
    Summary((name + ": frames shown").c_str(), Median(rates), "1/s");
    Summary((name + ": frames/s the line allows").c_str(), 1.0 / frameSeconds, "1/s");
    // The Halt is made right after a frame, so it goes out after the next
    // one, a frame period later; the routine answers it and listens a gap
    // before the halted frame: about two frame periods as the frames come.
    const std::string bound = "<=" + std::to_string(static_cast<int>(2000 / Median(rates) + 10));
    Summary((name + ": Halt to halted frame").c_str(), Median(halts), "ms", bound.c_str());
}

// The counter at 0x020..0x022 from gpsim's RAM dump ("0020:  xx xx xx").
long long CounterInDump(const QString& log)
{
    for (const QString& line : log.split('\n')) {
        if (!line.startsWith("0020:"))
            continue;
        const QStringList cells = line.mid(5).simplified().split(' ');
        if (cells.size() < 3)
            return -1;
        return cells[0].toLongLong(nullptr, 16) | cells[1].toLongLong(nullptr, 16) << 8
            | cells[2].toLongLong(nullptr, 16) << 16;
    }
    return -1;
}

// The counter after 2 s of instruction cycles; with the routine, tulvar
// streams the 8-byte window at 0x020 meanwhile.
long long CountOver(SimulatedChipSetup chipSetup, bool withHost)
{
    chipSetup.stopAfterCycles = chipSetup.frequency / 4 * 2;
    SimulatedChip chip(chipSetup);
    if (!chip.WaitReady())
        return -1;
    if (withHost) {
        SerialMonitorLink link;
        if (link.Open(chip.Device())) {
            link.Configure(chipSetup.baud);
            HeaderView view;
            const auto giveUp = Clock::now() + 10s;
            while (QFileInfo::exists(chip.Device()) && Clock::now() < giveUp)
                Pass(link, view);
        }
    }
    return CounterInDump(chip.WaitForEnd(20000));
}

void MeasureSpeed(const SpeedCase& speed)
{
    SimulatedChipSetup alone = speed.chip;
    alone.hexFile = speed.alone;
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        const long long with = CountOver(speed.chip, true);
        const long long without = CountOver(alone, false);
        if (with < 0 || without <= 0) {
            std::printf("%s: no count from gpsim\n", speed.chip.name);
            return;
        }
        ratios.push_back(static_cast<double>(with) / static_cast<double>(without));
    }
    const std::string name = speed.chip.name;
    std::printf("%s: the program runs at %.1f %% of its speed under the routine (8-byte window streamed)\n",
                speed.chip.name, 100 * Median(ratios));
    // The goal: 95 % at 9600 baud on the slowest clock.
    const bool goal = name == "pic16f628a 4 MHz 9600";
    Summary((name + ": program speed under the routine").c_str(), 100 * Median(ratios), "%", goal ? ">=95" : "");
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const BenchChip& bench : kChips)
        Measure(bench);
    for (const SpeedCase& speed : kSpeeds)
        MeasureSpeed(speed);
    return 0;
}
