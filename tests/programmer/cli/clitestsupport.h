#pragma once

// Running orsenk-cli as a user's script does: a child process with its own
// standard streams, in a temporary folder, with virtual chips prepared in a
// --sim-state file.

#include "programmer/adapter/virtualadapter.h"
#include "programmer/adapter/virtualadapterstate.h"
#include "programmer/catalogue/chiptable.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline QString ru(const char* text) { return QString::fromUtf8(text); }

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// Rows of the chip table, which the chip box lists in this order.
enum ChipPosition : int {
    kPic16f876 = 0,
    kPic16f876a = 1,
    kPic16f628 = 2,
    kPic16f628a = 3,
    kPic12f629 = 4,
    kPic12f675 = 5,
    kPic16f84 = 9,
};

// The name of a row: what --chip and the virtual adapter know the chip by.
inline QString ChipName(int position)
{
    return QString::fromLatin1(Chips()[std::size_t(position)].name);
}

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class CliFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    QString statePath() const { return path(QStringLiteral("state.txt")); }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray readFile(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The virtual chips as a state file: `prepare` sets them up.
    void writeState(const std::function<void(VirtualAdapter&)>& prepare) const
    {
        VirtualAdapter adapter;
        prepare(adapter);
        writeFile(QStringLiteral("state.txt"), SaveVirtualAdapterState(adapter));
    }

    // The chips as the state file holds them now.
    void loadState(VirtualAdapter& adapter) const
    {
        QString error;
        ASSERT_TRUE(LoadVirtualAdapterState(adapter, readFile(QStringLiteral("state.txt")), &error)) << error.toStdString();
    }

    // A test asserts on the result, so that it stops where the start failed.
    ::testing::AssertionResult startCli(QProcess& process, const QStringList& arguments) const
    {
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(ORSENK_CLI_PATH), arguments);
        if (!process.waitForStarted())
            return ::testing::AssertionFailure() << "orsenk-cli did not start: " << process.errorString().toStdString();
        return ::testing::AssertionSuccess();
    }

    // With port "sim" and the state file, unless the arguments say otherwise.
    CliRun runCli(QStringList arguments) const
    {
        QProcess process;
        if (const ::testing::AssertionResult started = startCli(process, arguments); !started) {
            ADD_FAILURE() << started.message();
            return {};
        }
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        CliRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QStringList simArguments() const { return {QStringLiteral("--port"), QStringLiteral("sim"),
                                               QStringLiteral("--sim-state"), statePath()}; }
};

// orsenk-cli running while the test watches its standard error line by line.
// The helpers return a result the test asserts on.
class RunningCliFixture : public CliFixture
{
protected:
    // Waits until standard error has shown a line for which `seen` holds.
    ::testing::AssertionResult waitForLine(QProcess& process, const std::function<bool(const QString&)>& seen)
    {
        for (;;) {
            while (!process.canReadLine()) {
                if (!process.waitForReadyRead(60000))
                    return ::testing::AssertionFailure() << "no such line after: " << shownSoFar();
            }
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            shownBefore << line;
            if (seen(line))
                return ::testing::AssertionSuccess();
        }
    }

    std::string shownSoFar() const { return shownBefore.join(QLatin1Char('|')).toStdString(); }

    // The rest of the run; its standard error includes the lines seen so far.
    CliRun finish(QProcess& process)
    {
        EXPECT_TRUE(process.waitForFinished(60000));
        CliRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.err = shownBefore.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromUtf8(process.readAllStandardError());
        shownBefore.clear();
        return run;
    }

    static bool IsProgressLine(const QString& line)
    {
        static const QRegularExpression progress(QStringLiteral("^\\d+% [0-9A-F]{4}$"));
        return progress.match(line).hasMatch();
    }

    QStringList shownBefore;
};

// One data record, checksum included.
inline QByteArray HexRecord(int address, const QList<int>& bytes)
{
    int sum = int(bytes.size()) + (address >> 8) + (address & 0xFF);
    QByteArray text = QStringLiteral(":%1%2").arg(bytes.size(), 2, 16, QLatin1Char('0')).arg(address, 4, 16, QLatin1Char('0')).toUpper().toLatin1() + "00";
    for (const int byte : bytes) {
        text += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper().toLatin1();
        sum += byte;
    }
    return text + QStringLiteral("%1").arg(-sum & 0xFF, 2, 16, QLatin1Char('0')).toUpper().toLatin1() + "\r\n";
}

// Words as the bytes of a record: low byte first.
inline QList<int> WordBytes(const QList<int>& words)
{
    QList<int> bytes;
    for (const int word : words)
        bytes << (word & 0xFF) << (word >> 8);
    return bytes;
}

// A small HEX file: words 2805 0000 at 0, configuration word 31A4, EEPROM 55 AA.
inline const QByteArray kSmallHexFile = ":0400000005280000CF\n"
                                        ":02400E00A431DB\n"
                                        ":044200005500AA00BB\n"
                                        ":00000001FF\n";
