// Measures the programming link's timing on this machine:
//   - WaitMs(n) for n = 1, 5, 10, 20: median and largest overshoot over 50 waits;
//   - the cost of one ClockPulse on the virtual adapter (chip powered, idle);
//   - programming 256 words on a virtual pic12f675 against 256 times its
//     erase/program wait from the programmer's cycle table.

#include "statistics.h"
#include "summary.h"

#include "programmer/adapter/programminglink.h"
#include "programmer/adapter/progcmd.h"
#include "programmer/catalogue/chiptable.h"

#include <QCoreApplication>

#include <string>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct BenchHost : LinkHost {
    QString portName() const override { return QStringLiteral("sim"); }
    QString delayText() const override { return QStringLiteral("20"); }
    void setDelayText(const QString&) override {}
};

double Microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

void BenchWaits(ProgrammingLink& link)
{
    constexpr int kWaits = 50;
    std::printf("WaitMs overshoot over %d waits (microseconds)\n", kWaits);
    for (const int n : {1, 5, 10, 20}) {
        std::vector<double> overshoot;
        for (int i = 0; i < kWaits; ++i) {
            const Clock::time_point start = Clock::now();
            link.WaitMs(n);
            overshoot.push_back(Microseconds(Clock::now() - start) - n * 1000.0);
        }
        const double maximum = *std::max_element(overshoot.begin(), overshoot.end());
        std::printf("  n = %2d ms: median %7.1f  max %7.1f  min %7.1f\n", n, Median(overshoot), maximum,
                    *std::min_element(overshoot.begin(), overshoot.end()));
        const std::string label = "WaitMs(" + std::to_string(n) + ") overshoot";
        Summary((label + ", median").c_str(), Median(overshoot), "us");
        Summary((label + ", max").c_str(), maximum, "us");
    }
}

void BenchClockPulse(ProgrammingLink& link)
{
    constexpr int kPulses = 200000;
    std::vector<double> perPulse;
    for (int round = 0; round < 5; ++round) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kPulses; ++i)
            link.ClockPulse();
        perPulse.push_back(Microseconds(Clock::now() - start) / kPulses);
    }
    std::printf("ClockPulse on the virtual adapter: median %.3f us per pulse (5 rounds of %d)\n",
                Median(perPulse), kPulses);
    Summary("ClockPulse on the virtual adapter", Median(perPulse), "us");
}

void BenchProgramming(ProgrammingLink& link)
{
    constexpr int kWords = 256;
    const int cycleMs = ChipNamed("pic12f675").waits.eraseProgramMs;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kWords; ++i) {
        link.SendCommand(ProgCmd::LoadDataProgramMemory);
        link.SendWord(static_cast<quint16>(i));
        link.SendCommand(ProgCmd::BeginEraseProgrammingCycle);
        link.WaitMs(cycleMs);
        link.SendCommand(ProgCmd::ReadDataProgramMemory);
        if (link.ReadWord() != i)
            std::printf("  word %d did not verify\n", i);
        link.SendCommand(ProgCmd::IncrementAddress);
    }
    const double elapsed = Microseconds(Clock::now() - start);
    std::printf("Programming %d words (load, 0x08, %d ms, read, increment): %.1f ms, %.4f x %d x %d ms\n", kWords,
                cycleMs, elapsed / 1000.0, elapsed / (kWords * cycleMs * 1000.0), kWords, cycleMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchHost host;
    ProgrammingLink link(host);
    BenchWaits(link);
    if (!link.OpenProgrammer())
        return 1;
    BenchClockPulse(link);
    link.CloseProgrammer();
    if (!link.OpenProgrammer())
        return 1;
    link.virtualAdapter()->chip("pic12f675").restoreFactoryState();
    BenchProgramming(link);
    link.CloseProgrammer();
    return 0;
}
