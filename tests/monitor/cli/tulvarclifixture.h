#pragma once

// Running tulvar-cli's commands as a user's script does: in this process
// against a virtual target of the test's own (the judge: its RAM, EEPROM,
// run state and the commands it carried out), or as a child process.

#include "monitor/cli/tulvarcli.h"
#include "monitor/link/virtualtarget.h"
#include "monitor/link/virtualtargetlink.h"
#include "monitor/support/forwardinglink.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

struct CliRun {
    int status = -1;
    QString out;
    QString err;
    bool portOpened = false;
};

// How the frames reach the host: byte by byte at the line's pace, each
// frame in one piece (a pseudo-terminal), or in packets up to 16 ms late
// (a USB adapter's latency timer, behind which the routine's listening gap
// is 25 ms).
struct Delivery {
    const char* name;
    bool wholeFrames = false;
    std::chrono::microseconds latencyMax{0};
    std::chrono::microseconds gap{std::chrono::milliseconds(3)};

    VirtualTargetOptions Options() const
    {
        VirtualTargetOptions options;
        options.frameGap = gap;
        options.wholeFrames = wholeFrames;
        options.latencyMin = std::min(latencyMax, std::chrono::microseconds(1000));
        options.latencyMax = latencyMax;
        return options;
    }
};

inline void PrintTo(const Delivery& delivery, std::ostream* out)
{
    *out << delivery.name;
}

inline const Delivery kPaced{"paced"};
inline const Delivery kWhole{"wholeFrames", true, {}, std::chrono::milliseconds(4)};
inline const Delivery kLate{"usbLatency16ms", true, std::chrono::milliseconds(16), std::chrono::milliseconds(25)};

// A link that stands between the session and the target, for faults of
// the line: every call goes to the link behind it unless the test says
// otherwise, but for the look at the next byte and the clock, which are the
// interface's own, built on the reads: a fault a test puts into a read
// reaches them too.
class LinkBetween : public ForwardingLink {
public:
    explicit LinkBetween(std::unique_ptr<MonitorLink> inner)
        : ForwardingLink(std::move(inner))
    {
    }
    std::optional<ByteTiming> PeekByteWithin(std::chrono::microseconds wait) override
    {
        return MonitorLink::PeekByteWithin(wait);
    }
    Clock::time_point Now() const override { return MonitorLink::Now(); }
};

class TulvarCliTest : public ::testing::Test {
protected:
    explicit TulvarCliTest(VirtualTargetOptions options = {})
        : target(std::make_shared<VirtualTarget>(options))
    {
    }

    // The commands with the port "sim" (this test's target) and --power,
    // unless the arguments say otherwise. `between` may put a link of the
    // test's between the session and the target.
    CliRun Run(QStringList arguments,
               std::function<std::unique_ptr<MonitorLink>(std::unique_ptr<MonitorLink>)> between = {})
    {
        CliRun run;
        TulvarCliEnvironment env;
        env.writeOut = [&run](const QByteArray& bytes) {
            run.out += QString::fromUtf8(bytes);
            return SessionOutput::Written::Yes;
        };
        env.writeErr = [&run](const QByteArray& bytes) { run.err += QString::fromUtf8(bytes); };
        env.readStandardInput = [this] { return std::optional<QByteArray>(standardInput); };
        env.interrupted = [this] { return interrupted && interrupted(); };
        env.framePatience = framePatience;
        env.requestPatience = requestPatience;
        env.openPort = [&](const PortChoice&, std::int32_t, QString&) {
            run.portOpened = true;
            std::unique_ptr<MonitorLink> link = std::make_unique<VirtualTargetLink>(target);
            if (between)
                link = between(std::move(link));
            return std::make_unique<TargetPort>(std::move(link));
        };
        if (!arguments.contains(QStringLiteral("-p")))
            arguments = QStringList{QStringLiteral("-p"), QStringLiteral("sim"), QStringLiteral("--power")} + arguments;
        run.status = RunTulvarCli(arguments, env);
        return run;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    std::shared_ptr<VirtualTarget> target;
    QTemporaryDir dir;
    QByteArray standardInput;
    std::function<bool()> interrupted;
    std::optional<std::chrono::milliseconds> framePatience;
    std::optional<std::chrono::milliseconds> requestPatience;
};

// The result lines of a run.
inline QStringList Lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// "RAM 020: 03 01 11": the bytes the target holds, in the read line's words.
inline QString ReadLineOf(const VirtualTarget& target, int address, int count, bool eeprom = false)
{
    QStringList bytes;
    for (int k = 0; k < count; ++k) {
        const int value = eeprom ? target.Eeprom(address + k) : target.Ram(address + k);
        bytes << QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return QStringLiteral("%1 %2: %3")
        .arg(eeprom ? QStringLiteral("EEPROM") : QStringLiteral("RAM"),
             QString::number(address, 16).toUpper().rightJustified(3, QLatin1Char('0')), bytes.join(QLatin1Char(' ')));
}
