// Programming 256 words of a virtual pic12f675 through orsenk-cli (a child
// process: start-up, file, the check of the chip in the socket, connection,
// programming, exit) against the same work done by the same chip operations
// in this process (the chip's identity read, then the file programmed), with
// a bare operation host and no window. Runs interleaved; medians compared.
// The identity read is also timed alone: what the check of the chip costs.

#include "statistics.h"
#include "summary.h"

#include "common/hextext.h"
#include "programmer/adapter/programminglink.h"
#include "programmer/catalogue/chiptable.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/image/hexreader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;
constexpr int kWords = 256;

// The operations' host with nothing but an image and the last status.
struct BareOperationHost final : OperationHost {
    MemoryImage memory;
    QString lastStatus;

    QString portName() const override { return QStringLiteral("sim"); }
    QString delayText() const override { return QStringLiteral("20"); }
    void setDelayText(const QString&) override {}
    void setStatus(const QString& text) override { lastStatus = text; }
    void showOutcome(const ChipOutcome& outcome) override { lastStatus = OutcomeStatusText(outcome).value_or(lastStatus); }
    MemoryImage& image() override { return memory; }
    void setProgressVisible(bool) override {}
    void setProgress(int) override {}
    void setAddressVisible(bool) override {}
    void setAddressText(const QString&) override {}
    void showChipFileName() override {}
    void setIdOrigin(OriginColour) override {}
    void setCalibrationOrigin(OriginColour) override {}
    void setCalibrationText(const QString&) override {}
    void selectBandGap(int) override {}
    void selectChip(const ChipType&) override {}
    void setChipBoxText(const QString&) override {}
    void ShowConfigWord() override {}
    bool abortRequested() const override { return false; }
    void clearAbortRequested() override {}
    void beginEraseQuestion() override {}
    void endEraseQuestion() override {}
    EraseAnswer eraseAnswer() const override { return EraseAnswer::Proceed; }
    void resetEraseAnswer() override {}
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void AwaitMessages() override { QCoreApplication::processEvents(); }
};

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QByteArray FileOf256Words()
{
    QByteArray text;
    for (int w = 0; w < kWords; w += 8) {
        int sum = 0x10 + ((2 * w) >> 8) + ((2 * w) & 0xFF);
        QByteArray line = ":10" + WordToHex(std::uint32_t(2 * w), 4).toLatin1() + "00";
        for (int k = 0; k < 8; ++k) {
            const int word = 0x2000 + w + k;
            line += ByteToHex(std::uint8_t(word & 0xFF)).toLatin1() + ByteToHex(std::uint8_t(word >> 8)).toLatin1();
            sum += (word & 0xFF) + (word >> 8);
        }
        text += line + ByteToHex(std::uint8_t(-sum & 0xFF)).toLatin1() + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

// A fresh virtual chip each run: every word differs.
double ProgramInProcess(const QString& file, QString& status)
{
    const Clock::time_point start = Clock::now();
    BareOperationHost host;
    VirtualAdapter adapter;
    ProgrammingLink link(host, adapter);
    const HexFileLoad load = ReadHexFile(host.memory, file);
    ProgramRequest request;
    request.chip = &DefaultChip();
    request.flash = AddressRange{load.result.lowestFlashByte / 2, load.result.highestFlashByte / 2};
    ChipIdentity identity;
    if (!ReadChipIdentity(host, link, identity).completed())
        return -1;
    ProgramChip(host, link, request);
    const double elapsed = Milliseconds(Clock::now() - start);
    status = host.lastStatus;
    return elapsed;
}

// The check of the chip in the socket alone: one connection, the
// configuration area read.
double IdentityInProcess()
{
    BareOperationHost host;
    VirtualAdapter adapter;
    ProgrammingLink link(host, adapter);
    ChipIdentity identity;
    const Clock::time_point start = Clock::now();
    const bool read = ReadChipIdentity(host, link, identity).completed();
    const double elapsed = Milliseconds(Clock::now() - start);
    return read ? elapsed : -1;
}

double ProgramThroughCli(const QString& file, int& exitCode)
{
    QProcess process;
    const Clock::time_point start = Clock::now();
    process.start(QStringLiteral(ORSENK_CLI_PATH),
                  {QStringLiteral("program"), file, QStringLiteral("--port"), QStringLiteral("sim"),
                   QStringLiteral("--chip"), QStringLiteral("pic12f675"), QStringLiteral("--quiet")});
    process.waitForFinished(-1);
    const double elapsed = Milliseconds(Clock::now() - start);
    exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("program256.hex"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(FileOf256Words()) < 0)
        return 1;
    out.close();

    std::vector<double> cliTimes;
    std::vector<double> bareTimes;
    std::vector<double> identityTimes;
    QString status;
    int exitCode = 0;
    // Interleaved, so that a busy moment of the machine hits both alike.
    for (int i = 0; i < kRuns; ++i) {
        cliTimes.push_back(ProgramThroughCli(file, exitCode));
        bareTimes.push_back(ProgramInProcess(file, status));
        identityTimes.push_back(IdentityInProcess());
        if (exitCode != 0 || status != QString::fromUtf8("Программа - в PIC`e") || identityTimes.back() < 0) {
            std::printf("programming failed: exit %d, status %s\n", exitCode, qPrintable(status));
            return 1;
        }
    }
    const double cli = Median(cliTimes);
    const double bare = Median(bareTimes);
    const double identity = Median(identityTimes);
    std::printf("Program %d words of a virtual pic12f675 (%d interleaved runs)\n", kWords, kRuns);
    std::printf("  orsenk-cli (process included): median %8.1f ms, fastest %8.1f ms\n", cli,
                *std::min_element(cliTimes.begin(), cliTimes.end()));
    std::printf("  operations without the window: median %8.1f ms, fastest %8.1f ms\n", bare,
                *std::min_element(bareTimes.begin(), bareTimes.end()));
    std::printf("  ratio of medians: %.3f (limit 1.02)\n", cli / bare);
    std::printf("  the chip's identity read alone: median %8.1f ms\n", identity);
    Summary("program 256 words: orsenk-cli, median", cli, "ms");
    Summary("program 256 words: operations, no window, median", bare, "ms");
    Summary("program 256 words: orsenk-cli / operations", cli / bare, "ratio", "<=1.02");
    Summary("check of the chip in the socket (identity read), median", identity, "ms");
    return 0;
}
