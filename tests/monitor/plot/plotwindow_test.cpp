// The plot window and the recording on the real monitor window, driven by
// keys and clicks, against the in-process virtual target.

#include "monitor/plot/plotwindow.h"
#include "monitor/recording/framerecorder.h"
#include "monitor/support/windowfixture.h"
#include "support/chooselist.h"
#include "support/smallfilesystem.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <map>
#include <qcustomplot.h>
#include <set>

namespace {
using namespace std::chrono_literals;

class PlotTest : public MonitorWindowTest {
protected:
    PlotTest()
    {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    PlotWindow* Plot() { return window.findChild<PlotWindow*>(); }
    QCustomPlot* Chart() { return Plot()->findChild<QCustomPlot*>("plot"); }
    template <typename T = QToolButton>
    T* PlotControl(const QString& name)
    {
        auto* control = Plot()->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    QCheckBox* CurveBox(int row) { return PlotControl<QCheckBox>(QStringLiteral("cbCurve%1").arg(row)); }
    // The graph a row draws (the first graph is the shading).
    QCPGraph* RowGraph(int row) { return Chart()->graph(row + 1); }

    // Saves go to `path` without a dialog.
    void SaveTo(const QString& path)
    {
        Plot()->chooseFileToSave = [path](const QString&, const QString&) { return path; };
    }
    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, widget->height() / 2)); }

    // Port "vt" at 115200 with the supply on, the target's frames `gap`
    // apart.
    void OpenTarget(std::chrono::microseconds gap = 3ms)
    {
        VirtualTargetOptions options;
        options.frameGap = gap;
        target->SetOptions(options);
        SetBaud("115200");
        OpenAndPower("vt");
    }

    // The README's first step: 8 bytes from 020 in window 1, shown once the
    // frames carry them; then the plot, opened with F7.
    std::vector<Session::Step> ReadEightAndOpenThePlot()
    {
        return {
            {{}, [this] {
                 Edit("meNbRg")->setText("8");
                 QTest::mouseClick(Button("sdRdRg1"), Qt::LeftButton);
             }},
            {[this] { return window.State().WindowAddress == 0x020 && !window.State().RequestPending; },
             [this] { PressKey(Qt::Key_F7); }},
            {[this] { return Plot() && Plot()->isVisible(); }, {}},
        };
    }
    // "Запись" clicked, on the file `path`.
    Session::Step RecordTo(const QString& path)
    {
        return {{}, [this, path] {
                    SaveTo(path);
                    Click(PlotControl("sbRecord"));
                }};
    }
    // Waits until the plot holds `frames` more frames than now.
    Session::Step FramesGoBy(std::size_t frames)
    {
        auto until = std::make_shared<std::optional<std::uint64_t>>();
        return {[this, until, frames] {
                    const std::uint64_t now = Plot()->History().Received();
                    if (!*until)
                        *until = now + frames;
                    return now >= **until;
                },
                {}};
    }
};

// The two ways to the plot: F7 and the button beside the run buttons.
TEST_F(PlotTest, opensWithF7AndWithTheButtonUnderTheExchange)
{
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"F7", [this] { PressKey(Qt::Key_F7); }},
        {"button", [this] { QTest::mouseClick(Button("sdPlot"), Qt::LeftButton); }},
    };
    for (const auto& [name, open] : ways) {
        if (Plot())
            Plot()->close();
        open();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Plot() && Plot()->isVisible(); })) << name;
        EXPECT_EQ(Plot()->windowTitle(), "График") << name;
    }
    EXPECT_EQ(window.findChildren<PlotWindow*>().size(), 1); // opened again, not twice
    EXPECT_EQ(window.size(), QSize(359, 394));
}

// Ticked addresses are drawn live, each in its row's colour; a PNG and an
// SVG of the paused view show those colours and no other curve's; paused,
// the view stands still while frames go on, and follows them again after.
TEST_F(PlotTest, tickedAddressesArePlottedLivePausedAndExportedAsPngAndSvg)
{
    QTemporaryDir folder;
    const QString png = folder.filePath("view.png");
    const QString svg = folder.filePath("view.svg");
    OpenTarget();
    QCPRange paused;
    double pausedNewest = 0;
    auto steps = ReadEightAndOpenThePlot();
    steps.insert(steps.end(), {
        {{}, [&] {
             Click(CurveBox(2)); // 022 counts up by 1
             Click(CurveBox(3)); // 023 by 3
             ChooseFromList(PlotControl<QComboBox>("cbSpan"), 0); // 2 s
         }},
        // The view follows the frames once they fill its span.
        {[&] { return Chart()->xAxis->range().lower > 0.5; }, {}},
        {{}, [&] {
             Click(PlotControl("sbPause"));
             Plot()->RefreshNow();
             paused = Chart()->xAxis->range();
             pausedNewest = Plot()->History().Newest().seconds;
             SaveTo(png);
             Click(PlotControl("sbExportPng"));
             SaveTo(svg);
             Click(PlotControl("sbExportSvg"));
         }},
        FramesGoBy(100),
        {{}, [&] {
             Plot()->RefreshNow();
             EXPECT_EQ(Chart()->xAxis->range(), paused) << "paused, the view stands";
             Click(PlotControl("sbPause"));
         }},
        {[&] { return Chart()->xAxis->range().upper > paused.upper; }, {}},
    });
    ASSERT_TRUE(Exchange(std::move(steps)));
    EXPECT_GT(Plot()->History().Newest().seconds, pausedNewest);
    EXPECT_EQ(RowGraph(2)->name(), "022");
    EXPECT_FALSE(RowGraph(0)->visible());

    QImage image(png);
    ASSERT_FALSE(image.isNull()) << "not a readable PNG";
    EXPECT_EQ(image.size(), Chart()->size());
    image = image.convertToFormat(QImage::Format_RGB32);
    // Pixels of each row's colour, drawn whole or blended with the white
    // background by the lines' antialiasing, at least half strength.
    auto ofColour = [](QRgb pixel, const QColor& colour) {
        const int channels[3][2] = {{qRed(pixel), colour.red()}, {qGreen(pixel), colour.green()},
                                    {qBlue(pixel), colour.blue()}};
        double lowest = 1, highest = 0;
        for (const auto& [seen, pure] : channels) {
            if (pure > 200) {
                if (seen < pure - 25)
                    return false;
                continue;
            }
            const double strength = (255.0 - seen) / (255.0 - pure);
            lowest = std::min(lowest, strength);
            highest = std::max(highest, strength);
        }
        return lowest >= 0.5 && highest - lowest < 0.15;
    };
    std::array<int, PlotWindow::kRows> pixels{};
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            for (int row = 0; row < PlotWindow::kRows; ++row)
                pixels[static_cast<std::size_t>(row)] += ofColour(line[x], PlotWindow::CurveColour(row));
        }
    }
    auto pixelsOf = [&](int row) { return pixels[static_cast<std::size_t>(row)]; };
    // More than a legend's sample of a line: the curves themselves.
    EXPECT_GT(pixelsOf(2), 200);
    EXPECT_GT(pixelsOf(3), 200);
    for (int unticked : {0, 1, 4, 5, 6, 7})
        EXPECT_LT(pixelsOf(unticked), 10) << unticked;

    QFile drawing(svg);
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    const QByteArray vector = drawing.readAll();
    EXPECT_TRUE(QSvgRenderer(vector).isValid()) << "not a readable SVG";
    // Lines drawn in a colour: strokes of it.
    auto strokesOf = [&](int row) {
        return vector.count(QByteArray("stroke=\"") + PlotWindow::CurveColour(row).name().toLatin1() + '"');
    };
    EXPECT_GT(strokesOf(2), 0);
    EXPECT_GT(strokesOf(3), 0);
    for (int unticked : {0, 1, 4, 5, 6, 7})
        EXPECT_EQ(strokesOf(unticked), 0) << unticked;
}

TEST_F(PlotTest, aPausedViewZoomsWithTheWheelAndPansByDrag)
{
    OpenTarget();
    QCPRange live, zoomed, panned, afterLiveWheel;
    auto wheel = [this] {
        const QPointF at = Chart()->axisRect()->center();
        QWheelEvent event(at, Chart()->mapToGlobal(at), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Chart(), &event);
    };
    auto steps = ReadEightAndOpenThePlot();
    steps.insert(steps.end(), {
        {{}, [&] { Click(CurveBox(2)); }},
        FramesGoBy(100),
        {{}, [&] {
             Plot()->RefreshNow();
             live = Chart()->xAxis->range();
             wheel(); // a live view follows the frames, and the wheel leaves it
             afterLiveWheel = Chart()->xAxis->range();
             Click(PlotControl("sbPause"));
             wheel();
             zoomed = Chart()->xAxis->range();
             const QPoint from = Chart()->axisRect()->center();
             QTest::mousePress(Chart(), Qt::LeftButton, {}, from);
             QTest::mouseMove(Chart(), from + QPoint(60, 0));
             QTest::mouseRelease(Chart(), Qt::LeftButton, {}, from + QPoint(60, 0));
             panned = Chart()->xAxis->range();
         }},
        FramesGoBy(50),
    });
    ASSERT_TRUE(Exchange(std::move(steps)));
    EXPECT_EQ(afterLiveWheel, live);
    EXPECT_LT(zoomed.size(), live.size() * 0.9);
    EXPECT_NEAR(panned.size(), zoomed.size(), 1e-9);
    EXPECT_LT(panned.lower, zoomed.lower); // dragged right: earlier times come into view
    Plot()->RefreshNow();
    EXPECT_EQ(Chart()->xAxis->range(), panned) << "the zoomed view stays while paused";
}

// The demo's step counter is a 16-bit value at 026 (low byte) and 027
// (high byte). Read low byte first it counts on past 255; read high byte
// first the same bytes give 256 * low + high.
struct SixteenBits {
    const char* name;
    int formatPosition; // in the row's format box
    double (*value)(int low, int high);
    bool countsOn;
    const char* legend;
};

void PrintTo(const SixteenBits& bits, std::ostream* out)
{
    *out << bits.name;
}

class SixteenBitTest : public PlotTest, public testing::WithParamInterface<SixteenBits> {};

TEST_P(SixteenBitTest, valuesAcrossTwoAddressesInEitherByteOrder)
{
    const SixteenBits& c = GetParam();
    OpenTarget();
    auto steps = ReadEightAndOpenThePlot();
    steps.insert(steps.end(), {
        {{}, [&] {
             ChooseFromList(PlotControl<QComboBox>("cbFormat6"), c.formatPosition);
             Click(CurveBox(6));
             // Two seconds: fewer frames than pixel columns, so every one is drawn.
             ChooseFromList(PlotControl<QComboBox>("cbSpan"), 0);
         }},
        // Past a carry into the high byte.
        {[&] { return target->Ram(0x027) >= 1 && target->Ram(0x026) >= 40; }, [&] { Plot()->RefreshNow(); }},
    });
    ASSERT_TRUE(Exchange(std::move(steps)));
    EXPECT_EQ(RowGraph(6)->name(), QString::fromUtf8(c.legend));
    // Every value drawn is one the target sent at 026 and 027.
    std::set<double> sent;
    for (const SentFrame& frame : target->FrameLog()) {
        if (frame.bytes.size() == 9)
            sent.insert(c.value(frame.bytes[7], frame.bytes[8]));
    }
    std::vector<double> drawn;
    for (auto point = RowGraph(6)->data()->constBegin(); point != RowGraph(6)->data()->constEnd(); ++point) {
        if (!std::isnan(point->value))
            drawn.push_back(point->value);
    }
    ASSERT_GT(drawn.size(), 20u);
    for (double value : drawn)
        EXPECT_TRUE(sent.count(value)) << value;
    if (c.countsOn) {
        EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end())) << "a step counter only counts up";
        EXPECT_GE(drawn.back(), 256);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByteOrders, SixteenBitTest,
    testing::Values(SixteenBits{"lowByteFirst", 2, [](int low, int high) { return low + 256.0 * high; }, true,
                                "026-027, младший первым"},
                    SixteenBits{"highByteFirst", 3, [](int low, int high) { return 256.0 * low + high; }, false,
                                "026-027, старший первым"}),
    [](const testing::TestParamInfo<SixteenBits>& row) { return std::string(row.param.name); });

TEST_F(PlotTest, haltedPeriodsAreShaded)
{
    OpenTarget();
    auto steps = ReadEightAndOpenThePlot();
    steps.insert(steps.end(), {
        {{}, [&] { ChooseFromList(PlotControl<QComboBox>("cbSpan"), 0); }},
        FramesGoBy(150),
        {{}, [&] { Click(Button("sdHalt")); }},
        {[&] { return Plot()->History().Newest().halted; }, {}},
        FramesGoBy(150),
        {{}, [&] { Click(Button("sdRun")); }},
        {[&] { return !Plot()->History().Newest().halted; }, {}},
        FramesGoBy(150),
        {{}, [&] {
             Click(PlotControl("sbPause"));
             Plot()->RefreshNow();
         }},
    });
    ASSERT_TRUE(Exchange(std::move(steps)));
    // The halted frames, as the plot has them.
    const PlotHistory& history = Plot()->History();
    double firstHalted = -1, lastHalted = -1;
    for (std::size_t i = 0; i < history.Size(); ++i) {
        if (history.At(i).halted) {
            lastHalted = history.At(i).seconds;
            if (firstHalted < 0)
                firstHalted = lastHalted;
        }
    }
    ASSERT_LT(firstHalted, lastHalted);
    const QImage image = Chart()->toPixmap().toImage();
    const int y = static_cast<int>(Chart()->axisRect()->bottom() - 3);
    // The colour most of five pixels around a moment have (a grid line
    // may cross one).
    auto colourAt = [&](double seconds) {
        const int x = static_cast<int>(Chart()->xAxis->coordToPixel(seconds));
        std::map<QRgb, int> seen;
        for (int dx = -2; dx <= 2; ++dx)
            ++seen[image.pixel(x + dx, y)];
        return QColor(std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; })
                          ->first);
    };
    const QColor shade = colourAt((firstHalted + lastHalted) / 2);
    EXPECT_NE(shade, QColor(Qt::white));
    EXPECT_EQ(colourAt(firstHalted + (lastHalted - firstHalted) / 10), shade);
    EXPECT_EQ(colourAt(firstHalted - 0.2), QColor(Qt::white)) << "running before";
    EXPECT_EQ(colourAt(history.Newest().seconds - 0.1), QColor(Qt::white)) << "running after";
}

// What a recording holds, line by line, as the target's own log of the
// frames it sent says it must be: the time each reached the host, running
// or halted, RAM or EEPROM, the window's start (the last window read
// carried out before the frame) and the bytes.
class RecordingTest : public PlotTest {
protected:
    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The lines from log frame `first` on, as many as `lines`, with the
    // first line's wall clock taken from the file.
    QByteArray Expected(std::size_t first, std::size_t lines, const QByteArray& wallClock)
    {
        const auto& log = target->FrameLog();
        const auto& commands = target->ExecutedLog();
        QByteArray text = "time_s,wall_clock,state,memory,start,count,b0,b1,b2,b3,b4,b5,b6,b7\r\n";
        for (std::size_t i = first; i < first + lines && i < log.size(); ++i) {
            const SentFrame& frame = log[i];
            int start = VirtualTarget::kPowerUpWindow;
            for (const ExecutedCommand& command : commands) {
                if (command.arrival < frame.start && command.bytes.size() == 2 && command.bytes[0] >= 0x80)
                    start = ((command.bytes[0] & 0x08) ? 0x100 : 0) | command.bytes[1];
            }
            const std::uint8_t header = frame.bytes[0];
            char time[32];
            std::snprintf(time, sizeof time, "%.4f",
                          std::chrono::duration<double>(frame.delivered - log[first].delivered).count());
            text += time;
            text += ',' + (i == first ? wallClock : QByteArray());
            text += (header & 0x20) ? ",halted" : ",running";
            text += (header & 0x80) ? ",EEPROM," : ",RAM,";
            text += QByteArray::number(start) + ',' + QByteArray::number(frame.bytes.size() - 1);
            for (std::size_t k = 1; k <= 8; ++k)
                text += ',' + (k < frame.bytes.size() ? QByteArray::number(frame.bytes[k]) : QByteArray());
            text += "\r\n";
        }
        return text;
    }
};

TEST_F(RecordingTest, recordsEveryFrameByteForByteAsTheTargetSentIt)
{
    QTemporaryDir folder;
    const QString csv = folder.filePath("frames.csv");
    OpenTarget(25ms); // the shipped routine's gap
    auto steps = ReadEightAndOpenThePlot();
    steps.insert(steps.end(), {
        RecordTo(csv),
        FramesGoBy(10),
        {{}, [&] {
             Edit("meNbRg2")->setText("4");
             QTest::mouseClick(Button("sdRdRg2"), Qt::LeftButton);
         }},
        FramesGoBy(10),
        {{}, [&] {
             Edit("meNbEe")->setText("2");
             QTest::mouseClick(Button("sdRdEe"), Qt::LeftButton);
         }},
        FramesGoBy(10),
        {{}, [&] { PressKey(Qt::Key_F5); }},
        FramesGoBy(10),
    });
    ASSERT_TRUE(Exchange(std::move(steps))) << "F4 then ends the exchange, and the recording with it";
    EXPECT_FALSE(window.Recorder().Recording());
    EXPECT_FALSE(PlotControl("sbRecord")->isChecked());

    const QByteArray written = ReadAll(csv);
    const QList<QByteArray> lines = written.split('\n');
    ASSERT_GT(lines.size(), 40);
    const QByteArray wallClock = lines[1].split(',').value(1);
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z)$)")
                    .match(QString::fromLatin1(wallClock))
                    .hasMatch())
        << wallClock.toStdString();
    const std::size_t frames = static_cast<std::size_t>(lines.size() - 2);
    EXPECT_EQ(static_cast<qint64>(frames), window.Recorder().Lines());
    // The recording began with some frame of the log; from it on, every
    // frame the target sent is there, in order, each exactly.
    bool found = false;
    for (std::size_t first = 0; first + frames <= target->FrameLog().size() && !found; ++first)
        found = Expected(first, frames, wallClock) == written;
    if (!found) {
        // Show the first line that differs from the run whose frames came
        // at the same moments.
        for (std::size_t first = 0; first < target->FrameLog().size(); ++first) {
            const QList<QByteArray> expected = Expected(first, frames, wallClock).split('\n');
            if (expected.value(2) != lines.value(2))
                continue;
            for (int i = 0; i < lines.size(); ++i)
                ASSERT_EQ(lines[i].toStdString(), expected.value(i).toStdString()) << "line " << i;
        }
        FAIL() << "no run of the target's frames is the recording:\n" << written.left(600).toStdString();
    }
    const QString text = QString::fromLatin1(written);
    EXPECT_TRUE(text.contains(",running,RAM,40,4,")) << "window 2 read";
    EXPECT_TRUE(text.contains(",running,EEPROM,0,2,")) << "EEPROM read";
    EXPECT_TRUE(text.contains(",halted,EEPROM,0,2,")) << "halted";
}

TEST_F(RecordingTest, isRefusedWhileTheExchangeIsOff)
{
    QTemporaryDir folder;
    PressKey(Qt::Key_F7);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Plot() && Plot()->isVisible(); }));
    SaveTo(folder.filePath("frames.csv"));
    Click(PlotControl("sbRecord"));
    EXPECT_EQ(Status(), "Обмен выключен");
    EXPECT_FALSE(PlotControl("sbRecord")->isChecked());
    EXPECT_FALSE(QFile::exists(folder.filePath("frames.csv")));
}

// The recording goes on with the plot window closed, and ends when the
// exchange does, however it ends; what was written stays.
TEST_F(RecordingTest, goesOnWithThePlotClosedAndEndsWithTheExchange)
{
    const std::pair<const char*, const char*> ends[] = {
        {"exchange button", "sdOnOfMon"},
        {"port button", "sdOnOfRs"},
        {"5 V button", "sdOnOf5v"},
    };
    for (const auto& [name, button] : ends) {
        SCOPED_TRACE(name);
        QTemporaryDir folder;
        const QString csv = folder.filePath("frames.csv");
        if (!Button("sdOnOfRs")->isChecked())
            OpenTarget();
        else if (!Button("sdOnOf5v")->isChecked())
            Button("sdOnOf5v")->click();
        qint64 linesWhenClosed = 0;
        auto steps = ReadEightAndOpenThePlot();
        steps.insert(steps.end(), {
            RecordTo(csv),
            FramesGoBy(10),
            {{}, [&] {
                 Plot()->close();
                 linesWhenClosed = window.Recorder().Lines();
             }},
            {[&] { return window.Recorder().Lines() >= linesWhenClosed + 20; },
             [&, button = button] { QTest::mouseClick(Button(button), Qt::LeftButton); }},
        });
        Exchange(std::move(steps));
        ASSERT_GT(linesWhenClosed, 0);
        EXPECT_FALSE(window.ExchangeRunning());
        EXPECT_FALSE(window.Recorder().Recording());
        const qint64 lines = window.Recorder().Lines();
        EXPECT_GE(lines, linesWhenClosed + 20);
        EXPECT_EQ(ReadAll(csv).count('\n'), lines + 1);
    }
}

// A full disk, or a folder that goes away, stops the recording with a word
// in the status line that stays until the next click; the exchange goes on
// and the whole lines written stay.
TEST_F(RecordingTest, aFullDiskOrAVanishedFolderStopsItAndTheExchangeGoesOn)
{
    struct Case {
        const char* name;
        bool fullDisk;
        const char* status;
    };
    const Case cases[] = {
        {"full disk", true, "Запись: диск полон"},
        {"folder deleted", false, "Запись: нет папки"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString folder = root.filePath("disk");
        std::unique_ptr<SmallFileSystem> disk;
        if (c.fullDisk) {
            disk = std::make_unique<SmallFileSystem>(folder, 64);
            if (!disk->mounted())
                GTEST_SKIP() << disk->whyNot().toStdString();
            // Room for a few hundred lines only.
            QFile filler(disk->filePath("filler"));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            filler.write(QByteArray(52 * 1024, 'x'));
            filler.close();
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        const QString csv = QDir(folder).filePath("frames.csv");
        if (!Button("sdOnOfRs")->isChecked())
            OpenTarget();
        std::uint64_t framesWhenStopped = 0;
        auto steps = ReadEightAndOpenThePlot();
        steps.insert(steps.end(), {
            RecordTo(csv),
            FramesGoBy(20),
            {{}, [&] {
                 if (!c.fullDisk)
                     QDir(folder).removeRecursively();
             }},
            {[&] { return !window.Recorder().Recording(); },
             [&] { framesWhenStopped = Plot()->History().Received(); }},
            FramesGoBy(30),
        });
        ASSERT_TRUE(Exchange(std::move(steps)));
        EXPECT_EQ(Status(), QString::fromUtf8(c.status));
        EXPECT_GT(Plot()->History().Received(), framesWhenStopped + 29) << "the exchange went on";
        EXPECT_FALSE(PlotControl("sbRecord")->isChecked());
        EXPECT_TRUE(PlotControl<QLabel>("lbRecord")->text().startsWith(QString::fromUtf8(c.status)));
        if (c.fullDisk) {
            const QByteArray written = ReadAll(csv);
            EXPECT_TRUE(written.endsWith("\r\n"));
            EXPECT_EQ(written.count('\n'), window.Recorder().Lines() + 1);
            EXPECT_GT(window.Recorder().Lines(), 20);
        }
        Edit("edTextRs")->clear();
    }
}
} // namespace
