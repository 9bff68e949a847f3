// Measures the chip operations on the virtual adapter:
//   - reading all 8192 words (and the configuration area and 256 EEPROM
//     bytes) of a virtual pic16f876 through the real window, against the
//     same line sequence sent without any window: the window's ratio;
//   - programming 256 differing words of a virtual pic12f675 through the
//     window, against 256 times the chip's erase/program wait from the
//     programmer's cycle table.
// Each figure is the median of several runs; the busy loops of the clock make
// the read CPU-bound, so on a shared machine the fastest runs are shown too. Run with QT_QPA_PLATFORM=offscreen.

#include "statistics.h"
#include "summary.h"

#include "programmer/adapter/progcmd.h"
#include "programmer/adapter/programminglink.h"
#include "programmer/catalogue/chiptable.h"
#include "programmer/window/maskedhexedit.h"
#include "programmer/window/programmerwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;
constexpr int kReadRuns = 9;

struct BareHost : LinkHost {
    QString portName() const override { return QStringLiteral("sim"); }
    QString delayText() const override { return QStringLiteral("20"); }
    void setDelayText(const QString&) override {}
};

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double TimeMs(const std::function<void()>& run)
{
    const Clock::time_point start = Clock::now();
    run();
    return Milliseconds(Clock::now() - start);
}

// The read's line sequence with nothing but the link: Flash, configuration
// area, restart, EEPROM, end.
void BareRead(ProgrammingLink& link, int flashWords, int eepromBytes)
{
    using namespace ProgCmd;
    if (!link.OpenProgrammer())
        return;
    for (int i = 0; i < flashWords; ++i) {
        link.SendCommand(ReadDataProgramMemory);
        (void)link.ReadWord();
        link.SendCommand(IncrementAddress);
    }
    link.SendCommand(LoadConfiguration);
    link.SendWord(0x3FFF);
    for (int n = 0; n < 8; ++n) {
        link.SendCommand(ReadDataProgramMemory);
        (void)link.ReadWord();
        link.SendCommand(IncrementAddress);
    }
    link.RestartProgramMode(ClearOrder::RtsFirst);
    for (int i = 0; i < eepromBytes; ++i) {
        link.SendCommand(ReadDataDataMemory);
        (void)link.ReadWord();
        link.SendCommand(IncrementAddress);
    }
    link.CloseProgrammer();
}

void BenchRead(ProgrammerWindow& window)
{
    window.selectChip(ChipNamed(QStringLiteral("pic16f876")));
    window.cbRdFLfor->setChecked(true);
    window.cbRdEEfor->setChecked(true);
    window.meEndRdFL->setText(QStringLiteral("1FFF"));
    window.meEndRdEE->setText(QStringLiteral("FF"));
    BareHost host;
    ProgrammingLink bareLink(host);
    bareLink.virtualAdapter()->insertChip(QStringLiteral("pic16f876"));
    // Interleaved, so that a busy moment of the machine hits both alike.
    std::vector<double> windowTimes;
    std::vector<double> bareTimes;
    for (int i = 0; i < kReadRuns; ++i) {
        windowTimes.push_back(TimeMs([&] { window.sbReadPicClick(); }));
        bareTimes.push_back(TimeMs([&] { BareRead(bareLink, 8192, 256); }));
    }
    std::printf("read status: %s\n", qPrintable(window.edText1->text()));
    const double throughWindow = Median(windowTimes);
    const double bare = Median(bareTimes);
    const double fastestWindow = *std::min_element(windowTimes.begin(), windowTimes.end());
    const double fastestBare = *std::min_element(bareTimes.begin(), bareTimes.end());
    std::printf("Read 8192 words + 8 + 256 bytes of a virtual pic16f876 (%d interleaved runs)\n", kReadRuns);
    std::printf("  through the window: median %8.1f ms, fastest %8.1f ms\n", throughWindow, fastestWindow);
    std::printf("  bare line sequence: median %8.1f ms, fastest %8.1f ms\n", bare, fastestBare);
    std::printf("  ratio of medians: %.3f, of the fastest: %.3f (limit 1.15)\n", throughWindow / bare,
                fastestWindow / fastestBare);
    Summary("read 8192 words: through the window, median", throughWindow, "ms");
    Summary("read 8192 words: bare line sequence, median", bare, "ms");
    Summary("read 8192 words: window / line sequence", throughWindow / bare, "ratio", "<=1.15");
}

void BenchProgramming(ProgrammerWindow& window)
{
    constexpr int kWords = 256;
    window.selectChip(ChipNamed(QStringLiteral("pic12f675")));
    for (int w = 0; w < kWords; ++w)
        window.image().SetFlashCell(w, QStringLiteral("%1").arg(0x2000 + w, 4, 16, QChar(u'0')).toUpper());
    window.meBegFL->setText(QStringLiteral("0000"));
    window.meEndFL->setText(QStringLiteral("00FF"));
    window.cbPgmEE->setChecked(false);
    window.cbPgmID->setChecked(false);
    window.cbPgmCfg->setChecked(false);
    VirtualChip& chip = window.programmingLink().virtualAdapter()->chip(QStringLiteral("pic12f675"));
    // The Flash part runs from "Запись Flash" (shown once the connection is
    // open) to the final text (the configuration area adds one Load
    // Configuration and six increments here).
    Clock::time_point flashStart;
    Clock::time_point flashEnd;
    QObject::connect(window.edText1, &QLineEdit::textChanged, &window, [&](const QString& text) {
        if (text == QString::fromUtf8("Запись Flash"))
            flashStart = Clock::now();
        else
            flashEnd = Clock::now();
    });
    std::vector<double> totals;
    std::vector<double> flashParts;
    for (int i = 0; i < kRuns; ++i) {
        chip.restoreFactoryState();  // every word differs again
        const Clock::time_point start = Clock::now();
        window.sbWritePicClick();
        totals.push_back(Milliseconds(Clock::now() - start));
        flashParts.push_back(Milliseconds(flashEnd - flashStart));
    }
    const double total = Median(totals);
    const double flashPart = Median(flashParts);
    const int cycleMs = ChipNamed(QStringLiteral("pic12f675")).waits.eraseProgramMs;
    const double ideal = kWords * double(cycleMs);
    std::printf("program status: %s\n", qPrintable(window.edText1->text()));
    std::printf("Program %d differing words of a virtual pic12f675 through the window (median of %d)\n", kWords,
                kRuns);
    std::printf("  total (connection included): %8.1f ms against %d x %d ms = %.0f ms: ratio %.3f (limit 1.10)\n",
                total, kWords, cycleMs, ideal, total / ideal);
    std::printf("  Flash part alone:             %8.1f ms: ratio %.3f\n", flashPart, flashPart / ideal);
    Summary("program 256 words on a pic12f675, median", total, "ms");
    Summary("program 256 words / 256 x table's cycle wait", total / ideal, "ratio", "<=1.10");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ProgrammerWindow window;
    window.show();
    window.cbNcomm->setEditText(QStringLiteral("sim"));
    QApplication::processEvents();
    BenchRead(window);
    BenchProgramming(window);
    return 0;
}
