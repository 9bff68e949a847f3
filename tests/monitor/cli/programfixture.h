#pragma once

// tulvar-cli as a user's script runs it: a child process with its own
// standard streams, its status and its output.

#include "tulvarclifixture.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <functional>

class ProgramTest : public ::testing::Test {
protected:
    ::testing::AssertionResult Start(QProcess& process, const QStringList& arguments)
    {
        process.setWorkingDirectory(dir.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TULVAR_CLI_PATH), arguments);
        if (!process.waitForStarted())
            return ::testing::AssertionFailure() << "tulvar-cli did not start: " << process.errorString().toStdString();
        return ::testing::AssertionSuccess();
    }

    CliRun Finish(QProcess& process, int ms = 120000)
    {
        EXPECT_TRUE(process.waitForFinished(ms)) << "tulvar-cli did not end";
        CliRun run;
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = err + QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    CliRun RunProgram(const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess process;
        if (const auto started = Start(process, arguments); !started) {
            ADD_FAILURE() << started.message();
            return {};
        }
        process.write(input);
        process.closeWriteChannel();
        return Finish(process);
    }

    // Waits until standard error has shown a line that holds `text`.
    ::testing::AssertionResult AwaitLine(QProcess& process, const QString& text)
    {
        process.setReadChannel(QProcess::StandardError);
        while (!err.contains(text)) {
            if (!process.canReadLine() && !process.waitForReadyRead(60000))
                return ::testing::AssertionFailure() << "no line with " << text.toStdString() << " after: " << err.toStdString();
            while (process.canReadLine())
                err += QString::fromUtf8(process.readLine());
        }
        return ::testing::AssertionSuccess();
    }

    // A signal for the program under test and nothing else: a process that
    // has ended has no id, and kill(0, ...) would signal the whole group.
    ::testing::AssertionResult Signal(const QProcess& process, int signal)
    {
        const qint64 pid = process.processId();
        if (process.state() != QProcess::Running || pid <= 0)
            return ::testing::AssertionFailure() << "tulvar-cli is no longer running: " << err.toStdString();
        if (::kill(pid_t(pid), signal) != 0)
            return ::testing::AssertionFailure() << "kill failed";
        return ::testing::AssertionSuccess();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString err; // what AwaitLine has read of standard error
};
