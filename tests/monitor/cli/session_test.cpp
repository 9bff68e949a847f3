// tulvar-cli's commands against a virtual target of the test's own, which
// judges them by its own facts: what its RAM and EEPROM hold, whether it
// runs, the frames it sent and the commands it carried out.

#include "tulvarclifixture.h"

#include "monitor/cli/monitorsession.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

#include <chrono>

namespace {
using namespace std::chrono_literals;

constexpr int kStepsLow = 0x026; // the demo's step counter

// The commands the target carried out whose command byte is `code` (its
// top three bits).
int Executed(const VirtualTarget& target, std::uint8_t code)
{
    int count = 0;
    for (const ExecutedCommand& command : target.ExecutedLog())
        count += (command.bytes[0] & 0xE0) == code ? 1 : 0;
    return count;
}

// The bytes of a text result line ("RAM 020: 03 01" -> 3, 1).
std::vector<int> BytesOf(const QString& line)
{
    std::vector<int> bytes;
    for (const QString& word : line.section(QStringLiteral(": "), -1).split(QLatin1Char(' ')))
        bytes.push_back(word.toInt(nullptr, 16));
    return bytes;
}

// Whether the target sent frames carrying these data, one after another in
// this order (others may lie between).
bool SentInOrder(const VirtualTarget& target, const std::vector<std::vector<int>>& shown)
{
    std::size_t next = 0;
    for (const SentFrame& frame : target.FrameLog()) {
        if (next == shown.size())
            break;
        const std::vector<int> data(frame.bytes.begin() + 1, frame.bytes.end());
        if (data == shown[next])
            ++next;
    }
    return next == shown.size();
}

class EveryDelivery : public TulvarCliTest, public ::testing::WithParamInterface<Delivery> {
protected:
    EveryDelivery()
        : TulvarCliTest(GetParam().Options())
    {
    }
};

// One call, every kind of command, in order over one port: each result is
// what the target holds, each action what the target carried out.
TEST_P(EveryDelivery, everyCommandIsDoneAsTheTargetSaysItIs)
{
    const CliRun run = Run({"halt", "read", "0x20", "8", "read", "0x26", "1", "write", "0x130", "0x5A", "expect", "0x130",
                            "0x5A", "write", "0x10", "0xA5", "--eeprom", "read", "0x10", "2", "--eeprom", "step", "3",
                            "read", "0x26", "1", "run", "wait", "checkpoint", "5", "--timeout", "10", "read", "0x20", "8"});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    const QStringList lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 6) << run.out.toStdString();
    // The halted target's window, as it sent it.
    EXPECT_TRUE(lines[0].startsWith("RAM 020: "));
    EXPECT_TRUE(SentInOrder(*target, {BytesOf(lines[0])})) << lines[0].toStdString();
    EXPECT_EQ(target->Ram(0x130), 0x5A);
    EXPECT_EQ(lines[2], ReadLineOf(*target, 0x10, 2, true));
    EXPECT_EQ(target->Eeprom(0x10), 0xA5);
    // Three steps, each carried out once.
    EXPECT_EQ(BytesOf(lines[3])[0], (BytesOf(lines[1])[0] + 3) & 0xFF);
    EXPECT_EQ(Executed(*target, 0x40), 3);
    // The frame on which check-point 5 held, and the target halted after it.
    EXPECT_TRUE(lines[4].startsWith("checkpoint 5: ")) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].endsWith(" running RAM 020: 05")) << lines[4].toStdString();
    EXPECT_FALSE(target->Running());
    EXPECT_EQ(lines[5], ReadLineOf(*target, 0x20, 8));
    EXPECT_TRUE(run.err.contains("halt: halted\n"));
    EXPECT_TRUE(run.err.contains("expect 0x130 0x5A: met\n"));
    EXPECT_FALSE(run.err.contains(QString::fromUtf8("Запрос не отправлен")));
    EXPECT_FALSE(target->Powered()) << "the port is closed, and with it the supply";
}

// A running target's frames as a watch prints them: each one the target
// sent, in order, and the same in the recording.
TEST_P(EveryDelivery, watchPrintsTheFramesTheTargetSentAndRecordsThem)
{
    const QString csv = path("watch.csv");
    const CliRun run = Run({"watch", "0x22", "2", "--frames", "6", "--csv", csv});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    const QStringList lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 6);
    std::vector<std::vector<int>> shown;
    double last = -1;
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(" running RAM 022: ")) << line.toStdString();
        const double seconds = line.section(' ', 0, 0).toDouble();
        EXPECT_GT(seconds, last);
        last = seconds;
        shown.push_back(BytesOf(line));
    }
    EXPECT_EQ(lines[0].section(' ', 0, 0), "0.0000");
    EXPECT_TRUE(SentInOrder(*target, shown));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 7);
    EXPECT_TRUE(rows[0].startsWith("time_s,"));
    for (int k = 0; k < 6; ++k) {
        const QStringList fields = rows[k + 1].split(',');
        EXPECT_EQ(fields.mid(2, 4), (QStringList{"running", "RAM", "34", "2"}));
        EXPECT_EQ(fields[6].toInt(), shown[std::size_t(k)][0]);
        EXPECT_EQ(fields[7].toInt(), shown[std::size_t(k)][1]);
    }
}

TEST_F(TulvarCliTest, watchForSecondsPrintsTheFramesOfThoseSeconds)
{
    const CliRun run = Run({"watch", "0x20", "1", "--seconds", "0.3"});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    const QStringList lines = Lines(run.out);
    ASSERT_GT(lines.size(), 2);
    EXPECT_LT(lines.last().section(' ', 0, 0).toDouble(), 0.3);
}

INSTANTIATE_TEST_SUITE_P(Deliveries, EveryDelivery, ::testing::Values(kPaced, kWhole, kLate),
                         [](const auto& param) { return std::string(param.param.name); });

// Drops the first read request's command byte on its way, as line noise
// would: no answer comes, and the target streams on what it streamed.
class FirstReadLost final : public LinkBetween {
public:
    using LinkBetween::LinkBetween;
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override
    {
        if (!m_dropped && byte >= 0x80 && byte < 0xC0) {
            m_dropped = true;
            return Clock::now();
        }
        return LinkBetween::WriteLinkByteBefore(byte, deadline);
    }

private:
    bool m_dropped = false;
};

// The frames show a read by their memory and count only: a read lost on a
// target streaming 8 RAM bytes from elsewhere would look done, and print
// the other bytes.
TEST_F(TulvarCliTest, aReadOfTheShapeAlreadyStreamedIsToldApartFromIt)
{
    class Quiet final : public SessionOutput {
    public:
        Written Result(const QByteArray&) override { return Written::Yes; }
        QString ResultFailure() const override { return {}; }
        void Status(const QString&) override {}
        void Error(const QString&) override {}
    } quiet;
    // An earlier session left the halted target streaming RAM 0x040..0x047.
    VirtualTargetLink earlier(target);
    earlier.Configure(9600);
    earlier.SetTargetPower(true);
    std::vector<PlacedCommand> commands;
    commands.push_back({WriteCommand{MonitorMemory::Ram, 0x040, 0xEE}, "write 0x40 0xEE", {}});
    commands.push_back({HaltCommand{}, "halt", {}});
    commands.push_back({ReadCommand{{MonitorMemory::Ram, 0x040, 8}}, "read 0x40 8", {}});
    ASSERT_EQ(MonitorSession(earlier, quiet, [] { return false; }, {}).Run(commands), kExitDone);
    ASSERT_EQ(target->WindowStart(), 0x040);
    ASSERT_NE(ReadLineOf(*target, 0x20, 8), ReadLineOf(*target, 0x40, 8));

    const CliRun run = Run({"-p", "sim", "read", "0x20", "8"},
                           [](std::unique_ptr<MonitorLink> link) { return std::make_unique<FirstReadLost>(std::move(link)); });
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    EXPECT_EQ(run.out, ReadLineOf(*target, 0x20, 8) + "\n");
}

TEST_F(TulvarCliTest, anExpectNotMetStopsTheScriptAtItsLine)
{
    standardInput = "halt\nwrite 0x30 0x55   # the value\nexpect 0x30 0x56\nwrite 0x31 0x77\n";
    const CliRun run = Run({"--script", "-"});
    EXPECT_EQ(run.status, kExitNotMet);
    EXPECT_TRUE(run.err.contains(
        "tulvar-cli: standard input:3: expect 0x30 0x56: RAM 030 holds 0x55 (85), not 0x56 (86)\n"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("standard input:2: write 0x30 0x55: done\n"));
    EXPECT_NE(target->Ram(0x31), 0x77) << "the line after the failure ran";
    EXPECT_EQ(Executed(*target, 0xC0), 1);
}

TEST_F(TulvarCliTest, aWaitNotMetEndsWithStatus1AndSaysWhy)
{
    struct Case {
        QStringList arguments;
        const char* says;
    };
    const Case cases[] = {
        // The check-point counts 0 to 7: never above 7.
        {{"wait", "value", "0x20", ">", "7", "--timeout", "0.4"}, "wait value 0x20 > 7 --timeout 0.4: not met within 0.4 s\n"},
        {{"halt", "wait", "checkpoint", "5", "--timeout", "0.4"},
         "not met within 0.4 s: the target was halted all the while (run it first)\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = Run(c.arguments);
        EXPECT_EQ(run.status, kExitNotMet) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST_F(TulvarCliTest, jsonResultsAreOneObjectALineWithTheTargetsBytes)
{
    const CliRun run = Run({"--format", "json", "halt", "read", "0x21", "2", "watch", "0x20", "1", "--frames", "2",
                            "run", "wait", "bits", "0x21", "0x80", "1", "--timeout", "10", "halt", "wait", "checkpoint",
                            "1", "--timeout", "0.2"});
    EXPECT_EQ(run.status, kExitNotMet) << run.err.toStdString();
    QList<QJsonObject> objects;
    for (const QString& line : Lines(run.out)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        ASSERT_TRUE(document.isObject()) << line.toStdString();
        objects << document.object();
    }
    ASSERT_EQ(objects.size(), 5);
    EXPECT_EQ(objects[0].value("command"), "read");
    EXPECT_EQ(objects[0].value("address"), 0x21);
    EXPECT_EQ(objects[0].value("memory"), "RAM");
    EXPECT_EQ(objects[0].value("bytes").toArray().size(), 2);
    for (const int k : {1, 2}) {
        EXPECT_EQ(objects[k].value("command"), "watch");
        EXPECT_EQ(objects[k].value("state"), "halted");
        EXPECT_EQ(objects[k].value("address"), 0x20);
    }
    EXPECT_EQ(objects[3].value("command"), "wait");
    EXPECT_EQ(objects[3].value("met"), true);
    EXPECT_EQ(objects[3].value("condition"), "bits 0x21 0x80 1");
    // The walking bit reached bit 7 on the frame it held on.
    const QJsonArray bytes = objects[3].value("bytes").toArray();
    const int at = 0x21 - objects[3].value("address").toInt();
    EXPECT_EQ(bytes.at(at).toInt() & 0x80, 0x80);
    EXPECT_EQ(objects[4].value("met"), false);
    EXPECT_EQ(objects[4].value("condition"), "checkpoint 1");
}

// A link that goes deaf a while after it opened, as a cable pulled out.
class GoesDeaf final : public LinkBetween {
public:
    GoesDeaf(std::unique_ptr<MonitorLink> inner, std::chrono::milliseconds after)
        : LinkBetween(std::move(inner))
        , m_deafFrom(Clock::now() + after)
    {
    }
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override
    {
        if (Clock::now() < m_deafFrom)
            return LinkBetween::ReadLinkByteWithin(wait);
        std::this_thread::sleep_for(wait);
        return std::nullopt;
    }
    std::optional<std::uint8_t> ReadAnswerWithin(std::chrono::microseconds wait) override
    {
        return ReadLinkByteWithin(wait);
    }
    int BytesWaiting() override { return Clock::now() < m_deafFrom ? LinkBetween::BytesWaiting() : 0; }

private:
    Clock::time_point m_deafFrom;
};

TEST_F(TulvarCliTest, aTargetThatSendsNoFramesIsALinkFault)
{
    framePatience = 300ms;
    // Not a monitor at all (no supply: the virtual target stays silent).
    CliRun run = Run({"-p", "sim", "read", "0x20", "1"});
    EXPECT_EQ(run.status, kExitLink);
    EXPECT_TRUE(run.err.contains("read 0x20 1: no frames from the target within 0.3 s")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("--power switches its supply on"));
    // One that stops in the middle of a script.
    standardInput = "halt\nwatch 0x20 1 --seconds 5\nrun\n";
    run = Run({"--script", "-"}, [](std::unique_ptr<MonitorLink> link) {
        return std::make_unique<GoesDeaf>(std::move(link), 400ms);
    });
    EXPECT_EQ(run.status, kExitLink);
    EXPECT_TRUE(run.err.contains(
        "tulvar-cli: standard input:2: watch 0x20 1 --seconds 5: the target stopped sending frames (none for 0.3 s)"))
        << run.err.toStdString();
    EXPECT_EQ(Executed(*target, 0x00), 0) << "the run after the failure went out";
}

// Switches the target off and on again a while after the link opened, as a
// board whose supply dips: it starts again, streaming its power-up window.
class SupplyDips final : public LinkBetween {
public:
    SupplyDips(std::unique_ptr<MonitorLink> inner, std::shared_ptr<VirtualTarget> target, std::chrono::milliseconds after)
        : LinkBetween(std::move(inner))
        , m_target(std::move(target))
        , m_dipAt(Clock::now() + after)
    {
    }
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override
    {
        if (!m_dipped && Clock::now() >= m_dipAt) {
            m_dipped = true;
            m_target->SetPower(false, Clock::now());
            m_target->SetPower(true, Clock::now());
        }
        return LinkBetween::ReadLinkByteWithin(wait);
    }

private:
    std::shared_ptr<VirtualTarget> m_target;
    Clock::time_point m_dipAt;
    bool m_dipped = false;
};

// After the restart the target streams RAM 0x020..0x027, its first frame
// with check-point 1 at 0x020, while the exchange still takes its frames for
// the window read before (0x030); 0x030 itself holds 0 from the restart on.
TEST_F(TulvarCliTest, aWaitTestsOnlyFramesOfTheWindowReadWhenTheTargetStartsAgain)
{
    const CliRun run = Run({"write", "0x30", "7", "wait", "value", "0x30", "=", "1", "--timeout", "1.5", "read", "0x30", "1"},
                           [this](std::unique_ptr<MonitorLink> link) {
                               return std::make_unique<SupplyDips>(std::move(link), target, 300ms);
                           });
    EXPECT_EQ(run.status, kExitNotMet) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("not met within 1.5 s")) << run.err.toStdString();
    EXPECT_EQ(target->Ram(0x30), 0);
}

// Drops every Halt on its way, as a target that never takes one.
class HaltsLost final : public LinkBetween {
public:
    using LinkBetween::LinkBetween;
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override
    {
        if (byte == 0x20)
            return Clock::now();
        return LinkBetween::WriteLinkByteBefore(byte, deadline);
    }
};

TEST_F(TulvarCliTest, aRequestTheTargetNeverTakesIsMadeAgainThenALinkFault)
{
    requestPatience = 600ms;
    const CliRun run = Run({"halt", "read", "0x20", "1"}, [](std::unique_ptr<MonitorLink> link) {
        return std::make_unique<HaltsLost>(std::move(link));
    });
    EXPECT_EQ(run.status, kExitLink);
    EXPECT_TRUE(run.err.contains("tulvar-cli: halt: the target did not take the halt within 0.6 s")) << run.err.toStdString();
    EXPECT_TRUE(target->Running());
    EXPECT_TRUE(run.out.isEmpty()) << "the read after it ran";
}

// Noise right after a step's answer: the host cannot tell whether the
// target stepped, and a step made again would be a step more.
class NoiseAfterStep final : public LinkBetween {
public:
    using LinkBetween::LinkBetween;
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override
    {
        const auto sent = LinkBetween::WriteLinkByteBefore(byte, deadline);
        m_stepSent = sent && byte == 0x40;
        return sent;
    }
    std::optional<std::uint8_t> ReadAnswerWithin(std::chrono::microseconds wait) override
    {
        const auto answer = LinkBetween::ReadAnswerWithin(wait);
        m_noiseDue = m_stepSent && answer;
        m_stepSent = false;
        return answer;
    }
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override
    {
        if (m_noiseDue) {
            m_noiseDue = false;
            return 0x55;
        }
        return LinkBetween::ReadLinkByteWithin(wait);
    }

private:
    bool m_stepSent = false;
    bool m_noiseDue = false;
};

TEST_F(TulvarCliTest, aStepWhoseEffectCannotBeToldIsNotMadeAgain)
{
    const CliRun run = Run({"halt", "step", "3"}, [](std::unique_ptr<MonitorLink> link) {
        return std::make_unique<NoiseAfterStep>(std::move(link));
    });
    EXPECT_EQ(Executed(*target, 0x40), 1) << run.err.toStdString();
    EXPECT_EQ(run.status, kExitLink);
    EXPECT_TRUE(run.err.contains("the target may or may not have stepped")) << run.err.toStdString();
}

TEST_F(TulvarCliTest, anInterruptClosesThePortTheOrderlyWayWithStatus4)
{
    const auto start = std::chrono::steady_clock::now();
    interrupted = [&] { return std::chrono::steady_clock::now() - start > 300ms; };
    const CliRun run = Run({"watch", "0x20", "8"});
    EXPECT_EQ(run.status, kExitInterrupted);
    EXPECT_TRUE(run.err.contains("watch 0x20 8: interrupted; the port is closed")) << run.err.toStdString();
    EXPECT_FALSE(Lines(run.out).isEmpty()) << "it watched until then";
    EXPECT_FALSE(target->Powered()) << "RTS low, as the port button's close leaves it";
}

} // namespace
