// Peak memory of loading a 300 MB Intel HEX file.
//
// The file (data records over the whole Flash, the configuration area and
// the EEPROM, over and over, then the end record) is written to a temporary
// folder. A child process of this same program loads it: it notes its peak
// resident size (ru_maxrss) once it stands ready with an image, loads the file
// and notes the peak again. The figure is the difference: what loading adds
// above the program's own size.

#include "summary.h"

#include "programmer/image/hexreader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr qint64 kFileBytes = 300LL * 1024 * 1024;
const char* const kLoadOption = "--load";

// Peak resident set size of this process in kB.
qint64 PeakResidentKb()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return qint64(usage.ru_maxrss);
}

// One data record of 16 bytes (8 words) at a byte address, checksum right.
QByteArray DataRecord(int address, int seed)
{
    char line[64];
    int sum = 0x10 + (address >> 8) + (address & 0xFF);
    int written = std::snprintf(line, sizeof line, ":10%04X00", address);
    for (int k = 0; k < 16; ++k) {
        const int byte = (seed + k * 7) & (k % 2 ? 0x3F : 0xFF); // high bytes keep 14-bit words
        sum += byte;
        written += std::snprintf(line + written, sizeof line - std::size_t(written), "%02X", byte);
    }
    std::snprintf(line + written, sizeof line - std::size_t(written), "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return QByteArray(line);
}

bool WriteLargeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    int round = 0;
    while (file.size() + chunk.size() < kFileBytes) {
        for (int address = 0; address < 0x4000; address += 16)
            chunk += DataRecord(address, round + address);
        chunk += DataRecord(0x4000, round);
        for (int address = 0x4200; address < 0x4400; address += 16)
            chunk += DataRecord(address, round + address);
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
        ++round;
    }
    file.write(chunk);
    file.write(":00000001FF\r\n");
    return file.error() == QFileDevice::NoError;
}

// The child: load the file and print the two peaks and the processor time taken.
int LoadAndReport(const QString& path)
{
    MemoryImage image;
    const qint64 before = PeakResidentKb();
    // Processor time, not wall time: the machines are shared.
    const std::clock_t start = std::clock();
    const HexFileLoad load = ReadHexFile(image, path);
    const qint64 elapsedMs = qint64(double(std::clock() - start) * 1000 / CLOCKS_PER_SEC);
    const qint64 after = PeakResidentKb();
    if (!load.opened || !load.result.endRecordSeen || before <= 0 || after <= 0)
        return 1;
    std::printf("%lld %lld %lld\n", before, after, elapsedMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String(kLoadOption))
        return LoadAndReport(arguments[2]);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.hex"));
    if (!dir.isValid() || !WriteLargeFile(path)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return 1;
    }
    QProcess child;
    child.start(app.applicationFilePath(), {QLatin1String(kLoadOption), path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::printf("the loading process failed\n");
        return 1;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    const double beforeMb = figures.value(0).toDouble() / 1024;
    const double afterMb = figures.value(1).toDouble() / 1024;
    const double seconds = figures.value(2).toDouble() / 1000;
    std::printf("HEX load of %.0f MB: peak resident %.1f MB ready, %.1f MB after loading, %.2f s of processor time\n",
                double(QFile(path).size()) / (1024 * 1024), beforeMb, afterMb, seconds);
    Summary("HEX load of a 300 MB file: peak memory added", afterMb - beforeMb, "MB", "<=64");
    Summary("HEX load of a 300 MB file: processor time", seconds, "s");
    return 0;
}
