// tulvar-cli from process start to exit: a read of 8 bytes and a Halt/Run
// pair against the virtual target ("sim") at 9600 and 115200 baud, as
// medians and as frame periods after the port is open (the moment the
// program says "Порт открыт"); and a script of 100 write/expect pairs on a
// pic16f876a that gpsim simulates at 115200 baud, every one of which must
// be met.

#include "statistics.h"
#include "summary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 15;
constexpr int kPairs = 100;

struct Timed {
    int status = -1;
    double total = 0;     // ms, process start to exit
    double afterOpen = 0; // ms, "Порт открыт" to exit
    QString out;
    QString err;
};

Timed Run(const QStringList& arguments)
{
    Timed timed;
    QProcess process;
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(TULVAR_CLI_PATH), arguments);
    process.closeWriteChannel();
    double opened = -1;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        process.waitForReadyRead(5);
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine());
            if (opened < 0 && line.startsWith(QString::fromUtf8("Порт открыт")))
                opened = double(clock.nsecsElapsed()) / 1e6;
            timed.err += line;
        }
        if (process.state() == QProcess::NotRunning && !process.canReadLine())
            break;
    }
    process.waitForFinished(-1);
    timed.total = double(clock.nsecsElapsed()) / 1e6;
    timed.afterOpen = opened < 0 ? 0 : timed.total - opened;
    timed.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    timed.out = QString::fromUtf8(process.readAllStandardOutput());
    timed.err += QString::fromUtf8(process.readAllStandardError());
    return timed;
}

// The virtual target's frame period at a rate, as a watch sees it: the
// median time between frames.
double FramePeriod(int baud)
{
    const Timed watch = Run({"-p", "sim", "--power", "-b", QString::number(baud), "watch", "0x20", "8", "--frames", "41"});
    std::vector<double> gaps;
    double last = -1;
    for (const QString& line : watch.out.split('\n', Qt::SkipEmptyParts)) {
        const double seconds = line.section(' ', 0, 0).toDouble();
        if (last >= 0)
            gaps.push_back((seconds - last) * 1000);
        last = seconds;
    }
    return Median(gaps);
}

bool Sim(int baud)
{
    const double period = FramePeriod(baud);
    std::printf("sim at %d baud: a frame every %.2f ms (RAM window of 8 bytes)\n", baud, period);
    struct Case {
        const char* name;
        QStringList commands;
        const char* bound; // in frame periods after the port is open
    };
    // The exchange trusts its place on the line after three frames that
    // agree, and takes a request as done once the frame after the one that
    // shows it agrees with it: three periods, then two for each request (a
    // read of the power-up window's shape is made after one of another
    // shape), and a period in hand.
    const Case cases[] = {
        {"read 0x20 8", {"read", "0x20", "8"}, "<=9"},
        {"halt run", {"halt", "run"}, "<=8"},
    };
    bool good = true;
    for (const Case& c : cases) {
        std::vector<double> totals, afterOpen;
        for (int run = 0; run < kRuns; ++run) {
            const Timed timed = Run(QStringList{"-p", "sim", "--power", "-b", QString::number(baud)} + c.commands);
            if (timed.status != 0) {
                std::printf("  %s: status %d: %s\n", c.name, timed.status, qPrintable(timed.err));
                good = false;
                continue;
            }
            totals.push_back(timed.total);
            afterOpen.push_back(timed.afterOpen);
        }
        const double periods = Median(afterOpen) / period;
        std::printf("  %-12s process start to exit: median %7.1f ms; after the port is open %6.1f ms = %.2f frame periods\n",
                    c.name, Median(totals), Median(afterOpen), periods);
        const QByteArray label = QStringLiteral("tulvar-cli %1, sim %2: ms").arg(c.name).arg(baud).toUtf8();
        Summary(label.constData(), Median(totals), "ms");
        const QByteArray periodLabel =
            QStringLiteral("tulvar-cli %1, sim %2: frame periods after open").arg(c.name).arg(baud).toUtf8();
        Summary(periodLabel.constData(), periods, "frames", c.bound);
    }
    return good;
}

// 100 pairs in RAM the demo leaves alone: bank 0 above its bytes, bank 2.
QString PairsScript()
{
    QString script = QStringLiteral("halt\n");
    for (int k = 0; k < kPairs; ++k) {
        const int address = k < 64 ? 0x030 + k : 0x110 + (k - 64);
        const int value = (k * 37 + 11) & 0xFF;
        script += QStringLiteral("write 0x%1 %2\nexpect 0x%1 %2\n").arg(address, 3, 16, QLatin1Char('0')).arg(value);
    }
    return script + QStringLiteral("run\n");
}

bool Gpsim()
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("pairs.tulvar"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(PairsScript().toUtf8()) < 0)
        return false;
    file.close();
    const Timed timed = Run({"-p", QStringLiteral("gpsim:pic16f876a:%1/demo-pic16f876a-115200.hex").arg(DEMO_HEX_DIR),
                             "-b", "115200", "--script", script});
    const int met = int(timed.err.count(QStringLiteral(": met\n")));
    const int notSent = int(timed.err.count(QString::fromUtf8("Запрос не отправлен")));
    std::printf("gpsim pic16f876a at 115200 baud, %d write/expect pairs: status %d, %d met, %.1f s in all, %.0f ms a pair, "
                "\"Запрос не отправлен\" %d times\n",
                kPairs, timed.status, met, timed.total / 1000, timed.total / kPairs, notSent);
    if (timed.status != 0)
        std::printf("%s\n", qPrintable(timed.err.right(2000)));
    Summary("tulvar-cli gpsim 876a 115200: expects met of 100", met, "pairs", ">=100");
    Summary("tulvar-cli gpsim 876a 115200: ms a write/expect pair", timed.total / kPairs, "ms");
    return timed.status == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool good = Sim(9600);
    good = Sim(115200) && good;
#ifdef DEMO_HEX_DIR
    good = Gpsim() && good;
#endif
    return good ? 0 : 1;
}
