// The programmer window's own costs, as a user meets them: start-up to the
// window shown, choosing a chip, erasing the whole editor (F4 with all three
// toggles down), and loading a file that fills all 8192 Flash words, the
// configuration area and 256 EEPROM bytes through the open-file handler.
// Each figure is the median of repeated runs, pending repaints included.

#include "summary.h"

#include "common/hextext.h"
#include "programmer/image/hexwriter.h"
#include "programmer/window/programmerwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& measured)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        measured();
        QCoreApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QString writeFullFile(const QTemporaryDir& dir)
{
    MemoryImage image;
    for (int w = 0; w < MemoryImage::kFlashWords; ++w)
        image.SetFlashCell(w, WordToHex(std::uint32_t(w) & 0x3FFF, 4));
    for (int b = 0; b < MemoryImage::kEepromBytes; ++b)
        image.SetEepromCell(b, ByteToHex(std::uint8_t(b)));
    const QString path = dir.filePath(QStringLiteral("full.hex"));
    SaveHexLines(path, WriteHexLines(image, {QStringLiteral("0000"), QStringLiteral("1FFF"),
                                             QStringLiteral("00"), QStringLiteral("FF")}));
    return path;
}

void report(const char* what, double ms)
{
    std::printf("%-44s median %8.3f ms\n", what, ms);
    Summary(what, ms, "ms");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kRuns = 21;

    std::unique_ptr<ProgrammerWindow> window;
    report("start-up to window shown", medianMs(kRuns, [&] { window.reset(); }, [&] {
        window = std::make_unique<ProgrammerWindow>();
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }));

    int position = 0;
    report("choose a chip (alternating 876 / 675)", medianMs(kRuns, [&] { position = position == 0 ? 5 : 0; },
                                                             [&] { window->setChipPosition(position); }));

    report("erase the editor, all three toggles down", medianMs(kRuns, [] {}, [&] { window->sbEraseEditClick(); }));

    QTemporaryDir dir;
    const QString path = writeFullFile(dir);
    window->chooseFileToOpen = [&](const QString&) { return path; };
    window->setChipPosition(0);
    report("load a full 8192-word file", medianMs(kRuns, [&] { window->sbEraseEditClick(); },
                                                  [&] { window->sbReadFileClick(); }));
    return 0;
}
