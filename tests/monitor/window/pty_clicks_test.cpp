// Rows of clicks on tulvar's window against a virtual target served on a
// pseudo-terminal, judged by what the target carried out (its own log):
// every click settles, the status line never claims what the target did not
// do, the target carries out no command that nobody sent, and the Run and
// Halt buttons never contradict the target for longer than two frame
// periods while no Run, Halt or Step is under way. The targets are hard to
// talk to: a line that loses, repeats and delays bytes; a USB adapter 16 ms
// late on a busy machine; a listening gap shorter than that latency.

#include "monitor/support/busyprocesses.h"
#include "monitor/support/clickjudge.h"
#include "monitor/support/virtualtargetptyserver.h"
#include "monitor/support/windowfixture.h"
#include "monitor/window/datagrid.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString kDone;
const QString kNotSent = QStringLiteral("Запрос не отправлен");
const QString kNotTaken = QStringLiteral("Запрос не выполнен");
const QString kUnknown = QStringLiteral("Запрос не подтвержден");

class PtyClicksTest : public MonitorWindowTest {
public:
    struct Click {
        std::function<void(PtyClicksTest&)> make; // as a user makes it
        std::vector<std::uint8_t> command;        // what the target should carry out
    };
protected:
    // What became of each click: the status line once it had settled.
    struct Outcome {
        std::vector<QString> status;
        ClickVerdict verdict;
        Clock::duration longestContradiction{};
        bool allSettled = false;
    };

    explicit PtyClicksTest(VirtualTargetOptions options)
        : m_options(options)
    {
    }

    void OpenAt(VirtualTargetPtyServer& server, int baudRate)
    {
        ASSERT_FALSE(server.DevicePath().isEmpty());
        SetBaud(QString::number(baudRate));
        SetPort(server.DevicePath());
        PressKey(Qt::Key_F2);
        ASSERT_EQ(Status(), "Порт открыт");
        PressKey(Qt::Key_F3);
    }

    bool Settled() const
    {
        const ExchangeState& state = window.State();
        return !state.RequestPending && !state.AwaitedRunState && !state.AwaitedWindow && !state.AwaitedWrite;
    }
    bool RunStateUnderWay() const
    {
        const ExchangeState& state = window.State();
        const auto kind = state.PendingRequest.kind;
        const bool runState = kind == MonitorRequest::Kind::Run || kind == MonitorRequest::Kind::Halt
                              || kind == MonitorRequest::Kind::Step;
        return (state.RequestPending && runState) || state.AwaitedRunState.has_value();
    }

    // Makes each click once the one before it has settled (at most
    // `settleLimit` after it), from the first frame shown on, and judges
    // them by the target's log.
    Outcome MakeClicks(VirtualTargetPtyServer& server, const std::vector<Click>& clicks,
                       std::chrono::milliseconds settleLimit = 5s)
    {
        Outcome outcome;
        std::vector<JudgedClick> judged;
        const auto period = 9 * server.WithTarget([](VirtualTarget& t) { return t.ByteTime(); }) + m_options.frameGap;
        // The buttons against the target, while no Run, Halt or Step is under way.
        std::optional<Clock::time_point> contradictedSince;
        QTimer sampler;
        sampler.setInterval(2ms);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const bool running = server.WithTarget([](VirtualTarget& t) { return t.Running(); });
            const bool contradicts = !RunStateUnderWay() && Button("sdRun")->isChecked() != running;
            if (!contradicts) {
                contradictedSince.reset();
                return;
            }
            if (!contradictedSince)
                contradictedSince = Clock::now();
            outcome.longestContradiction = std::max(outcome.longestContradiction, Clock::now() - *contradictedSince);
        });
        auto settledOrTooLong = [this, settleLimit](std::shared_ptr<QElapsedTimer> since) {
            return [this, since, settleLimit] { return Settled() || since->elapsed() > settleLimit.count(); };
        };
        std::vector<Session::Step> steps{{[&] { return Control<DataGrid>("sgDataRg1")->CellText(0) != ""; },
                                          [&] { sampler.start(); }}};
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        for (std::size_t i = 0; i <= clicks.size(); ++i) {
            steps.push_back({i == 0 ? std::function<bool()>{} : settledOrTooLong(since), [&, i, since] {
                                 if (i > 0)
                                     outcome.status.push_back(Settled() ? Status() : QStringLiteral("(unsettled)"));
                                 if (i == clicks.size())
                                     return;
                                 judged.push_back({clicks[i].command, server.TargetNow()});
                                 clicks[i].make(*this);
                                 since->start();
                             }});
        }
        outcome.allSettled = Exchange(std::move(steps), std::chrono::seconds(120));
        sampler.stop();
        outcome.verdict = JudgeClicks(judged, server.WithTarget([](VirtualTarget& t) { return t.ExecutedLog(); }));
        int done = 0, notSent = 0, carriedOut = 0;
        for (std::size_t i = 0; i < outcome.status.size(); ++i) {
            done += outcome.status[i] == kDone ? 1 : 0;
            notSent += outcome.status[i] == kNotSent ? 1 : 0;
            carriedOut += outcome.verdict.timesCarriedOut[i] > 0 ? 1 : 0;
        }
        std::printf("  clicks: %zu, done %d, not sent %d, carried out %d; contradiction at most %.1f ms (two frame "
                    "periods %.1f ms)\n",
                    clicks.size(), done, notSent, carriedOut,
                    std::chrono::duration<double, std::milli>(outcome.longestContradiction).count(),
                    std::chrono::duration<double, std::milli>(2 * period).count());
        EXPECT_LE(outcome.longestContradiction, 2 * period) << "the buttons contradicted the target";
        return outcome;
    }

    // Every click settled; what the status line said of it is true of the
    // target, and the target carried out nothing that nobody sent.
    void ExpectTruthful(const std::vector<Click>& clicks, const Outcome& outcome)
    {
        EXPECT_TRUE(outcome.allSettled);
        ASSERT_EQ(outcome.status.size(), clicks.size());
        EXPECT_EQ(outcome.verdict.carriedOutUnsent, 0);
        for (std::size_t i = 0; i < clicks.size(); ++i) {
            const int times = outcome.verdict.timesCarriedOut[i];
            const QString& status = outcome.status[i];
            const auto what = [&] {
                return "click " + std::to_string(i) + " (" + std::to_string(clicks[i].command.front())
                       + "), carried out " + std::to_string(times) + " times: " + status.toStdString();
            };
            EXPECT_NE(status, QStringLiteral("(unsettled)")) << what();
            if (status == kDone) {
                EXPECT_GE(times, 1) << what();
            }
            if (status == kNotSent || status == kNotTaken) {
                EXPECT_EQ(times, 0) << what();
            }
        }
    }

    static Click Key(Qt::Key key, std::uint8_t command)
    {
        return {[key](PtyClicksTest& test) { test.PressKey(key); }, {command}};
    }
    static Click RamWrite(int address, int value)
    {
        return {[=](PtyClicksTest& test) {
                    test.Edit("meAdrRgWr")->setText(QStringLiteral("%1").arg(address, 3, 16, QLatin1Char('0')).toUpper());
                    test.Edit("meDataRgWr")->setText(QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper());
                    test.Button("sdWrRg")->click();
                },
                {static_cast<std::uint8_t>(0xC0 | (address > 0xFF ? 0x08 : 0)), static_cast<std::uint8_t>(address),
                 static_cast<std::uint8_t>(value)}};
    }
    static Click Read(const char* button, const char* addressField, const char* countField, int address, int count,
                      std::uint8_t code)
    {
        return {[=](PtyClicksTest& test) {
                    test.Edit(addressField)->setText(QStringLiteral("%1").arg(address, 3, 16, QLatin1Char('0')).toUpper());
                    test.Edit(countField)->setText(QString::number(count));
                    test.Button(button)->click();
                },
                {static_cast<std::uint8_t>(code + count - 1 + (address > 0xFF ? 0x08 : 0)),
                 static_cast<std::uint8_t>(address)}};
    }

    VirtualTargetOptions m_options;
};

// ---- A line that loses, repeats and delays bytes -----------------------------

VirtualTargetOptions FaultyLine()
{
    VirtualTargetOptions options;
    options.frameGap = 25ms; // the shipped routine's
    options.dropChance = options.duplicateChance = options.delayChance = 0.02;
    options.faultSeed = 28;
    return options;
}

class FaultyLineTest : public PtyClicksTest, public testing::WithParamInterface<int> {
protected:
    FaultyLineTest()
        : PtyClicksTest(FaultyLine())
    {
    }
    VirtualTargetPtyServer server{FaultyLine()};
};

TEST_P(FaultyLineTest, whatTheWindowSaysOfEachClickTheTargetsLogBearsOut)
{
    OpenAt(server, GetParam());
    std::vector<Click> clicks;
    for (int round = 0; round < 4; ++round) {
        clicks.push_back(Key(Qt::Key_F5, CmdHalt));
        clicks.push_back(RamWrite(0x130 + round, 0xA0 + round));
        clicks.push_back(Read("sdRdRg2", "meAdrRgRd2", "meNbRg2", 0x130, 2 + round % 2, CmdReadRam));
        clicks.push_back(Key(Qt::Key_F8, CmdStep));
        clicks.push_back(Key(Qt::Key_F9, CmdRun));
        clicks.push_back(Read("sdRdEe", "meAdrEeRd", "meNbEe", 0x000, 2, CmdReadEeprom));
        clicks.push_back(Read("sdRdRg1", "meAdrRgRd1", "meNbRg", 0x020, 8, CmdReadRam));
    }
    const Outcome outcome = MakeClicks(server, clicks);
    ExpectTruthful(clicks, outcome);
    // Each kind of click got through at least once.
    for (std::size_t kind = 0; kind < 7; ++kind) {
        bool done = false;
        for (std::size_t i = kind; i < outcome.status.size(); i += 7)
            done = done || outcome.status[i] == kDone;
        EXPECT_TRUE(done) << "click kind " << kind;
    }
    // The window shows the window the target streams.
    EXPECT_EQ(window.State().WindowAddress, std::optional<std::uint16_t>(0x020));
    EXPECT_EQ(server.WithTarget([](VirtualTarget& t) { return t.WindowStart(); }), 0x020);
}

INSTANTIATE_TEST_SUITE_P(BaudRates, FaultyLineTest, testing::Values(9600, 115200));

// ---- A USB adapter 16 ms late, on a busy machine -----------------------------

// The routine waits 200 ms for a request's next byte; the host sends it only
// within that wait. Four busy processes share two cores with the host (and
// the pseudo-terminal's target), and frames reach the host in one piece,
// 16 ms late. No byte of a write may become a command of its own.
VirtualTargetOptions UsbAdapter(std::chrono::microseconds gap)
{
    VirtualTargetOptions options;
    options.frameGap = gap;
    options.wholeFrames = true;
    options.latencyMin = options.latencyMax = 16ms;
    return options;
}

std::vector<PtyClicksTest::Click> HaltWriteRun(int rounds)
{
    std::vector<PtyClicksTest::Click> clicks;
    for (int round = 0; round < rounds; ++round) {
        clicks.push_back({[](PtyClicksTest& test) { test.Button("sdHalt")->click(); }, {CmdHalt}});
        // 0x130 is written 0x00 (Run), 0x20 (Halt), 0x40 (Step), 0x80..: each
        // would be carried out as a command if it came after the wait.
        const int value = (round * 0x20) & 0xFF;
        clicks.push_back({[value](PtyClicksTest& test) {
                              test.Edit("meAdrRgWr")->setText("130");
                              test.Edit("meDataRgWr")->setText(
                                  QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper());
                              test.Button("sdWrRg")->click();
                          },
                          {0xC8, 0x30, static_cast<std::uint8_t>(value)}});
        clicks.push_back({[](PtyClicksTest& test) { test.Button("sdRun")->click(); }, {CmdRun}});
    }
    return clicks;
}

class BusyUsbTest : public PtyClicksTest {
protected:
    BusyUsbTest()
        : PtyClicksTest(UsbAdapter(25ms))
    {
    }
    BusyMachine busy{4}; // first: the target's thread starts on the busy cores too
    VirtualTargetPtyServer server{UsbAdapter(25ms)};
};

TEST_F(BusyUsbTest, noCommandIsCarriedOutThatNobodySentAndEachClickTakesEffectOnceAtMost)
{
    OpenAt(server, 9600);
    const auto clicks = HaltWriteRun(7);
    const Outcome outcome = MakeClicks(server, clicks);
    ExpectTruthful(clicks, outcome);
    EXPECT_EQ(outcome.verdict.carriedOutUnsent, 0);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_LE(outcome.verdict.timesCarriedOut[i], 1) << i;
        if (outcome.status[i] == kDone) {
            EXPECT_EQ(outcome.verdict.timesCarriedOut[i], 1) << i;
        }
    }
}

// ---- A listening gap shorter than the adapter's latency ----------------------

// 4 ms of listening after each frame behind 16 ms of USB latency: the host
// sees a frame's end when the gap is long over, and most clicks cannot
// reach the target. Every one that does not take effect says so: "Запрос
// не отправлен", never silence.
class GapShorterThanLatencyTest : public PtyClicksTest {
protected:
    GapShorterThanLatencyTest()
        : PtyClicksTest(UsbAdapter(4ms))
    {
    }
    VirtualTargetPtyServer server{UsbAdapter(4ms)};
};

TEST_F(GapShorterThanLatencyTest, everyClickThatCannotGoSaysSo)
{
    OpenAt(server, 9600);
    const auto clicks = HaltWriteRun(3);
    const Outcome outcome = MakeClicks(server, clicks);
    ExpectTruthful(clicks, outcome);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        if (outcome.verdict.timesCarriedOut[i] == 0) {
            EXPECT_EQ(outcome.status[i], kNotSent) << i;
        }
    }
}
} // namespace
