#include "monitor/gpsim/gpsimprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {
// The program and the module under names of our own in the simulation's
// folder, so that no path of the user's (spaces, quotes, a line end) is ever
// part of a gpsim command. gpsim takes a module only by its full path.
const QString kProgram = QStringLiteral("program.hex");
const QString kModule = QStringLiteral("ptyuart.so");

QString ScriptFor(const GpsimLaunch& launch, const QDir& folder)
{
    QString script;
    QTextStream out(&script);
    out << "processor " << launch.processor << "\n"
        << "load " << folder.filePath(kProgram) << "\n"
        << "frequency " << launch.clockHz << "\n"
        << "module library " << folder.filePath(kModule) << "\n"
        << "module load ptyuart line\n"
        << "line.txpin = \"" << launch.txPin << "\"\n"
        << "line.rxpin = \"" << launch.rxPin << "\"\n"
        << "line.baud = " << launch.baud << "\n"
        << "line.link = \"" << folder.filePath(QStringLiteral("target")) << "\"\n"
        << "line.seconds = " << launch.longestRunSeconds << "\n"
        << "line.noise = \"" << folder.filePath(QStringLiteral("noise")) << "\"\n"
        << "line.timed = \"" << folder.filePath(QStringLiteral("timed")) << "\"\n";
    if (launch.recordLine)
        out << "line.log = \"" << folder.filePath(QStringLiteral("line.log")) << "\"\n";
    if (launch.stopAfterCycles > 0)
        out << "break c " << launch.stopAfterCycles << "\n";
    for (int run = 0; run < launch.runs; ++run)
        out << "run\n";
    if (launch.stopAfterCycles > 0)
        out << "dump r\n";
    out << "quit\n";
    return script;
}
} // namespace

GpsimProcess::GpsimProcess(const GpsimLaunch& launch)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for gpsim: ") + m_dir.errorString();
        return;
    }
    // A copy of the program: the simulation runs what the file held when
    // it started.
    QFile program(launch.hexFile);
    if (!program.copy(m_dir.filePath(kProgram))) {
        m_error = QStringLiteral("%1: %2").arg(launch.hexFile, program.errorString());
        return;
    }
    if (!QFile::link(QFileInfo(launch.module).absoluteFilePath(), m_dir.filePath(kModule))) {
        m_error = QStringLiteral("the gpsim module %1 cannot be linked to").arg(launch.module);
        return;
    }
    const QString scriptPath = m_dir.filePath(QStringLiteral("chip.stc"));
    QFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(ScriptFor(launch, QDir(m_dir.path())).toUtf8()) < 0) {
        m_error = file.errorString();
        return;
    }
    file.close();
    m_gpsim.setWorkingDirectory(m_dir.path());
    // gpsim's output goes to a file: a pipe nobody reads would stop it once full.
    m_gpsim.setProcessChannelMode(QProcess::MergedChannels);
    m_gpsim.setStandardOutputFile(m_dir.filePath(QStringLiteral("gpsim.log")));
    m_gpsim.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    // The simulation ends with this process, however that ends.
    m_gpsim.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    m_gpsim.start(launch.gpsim, {QStringLiteral("-i"), QStringLiteral("-c"), scriptPath});
}

GpsimProcess::~GpsimProcess()
{
    Stop();
}

void GpsimProcess::Stop()
{
    if (m_gpsim.state() != QProcess::NotRunning) {
        m_gpsim.kill();
        m_gpsim.waitForFinished(5000);
    }
}

bool GpsimProcess::WaitReady(std::chrono::milliseconds limit, const std::function<bool()>& stop)
{
    if (!m_error.isEmpty())
        return false;
    // The module makes the link once the simulation runs; this waits for
    // that event, not for a length of time.
    const QDeadlineTimer deadline(limit);
    while (!QFileInfo::exists(Device())) {
        if (stop && stop()) {
            m_error = QStringLiteral("interrupted while gpsim started");
            return false;
        }
        if (m_gpsim.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_gpsim.waitForFinished(100);
            const QString started = m_gpsim.error() == QProcess::FailedToStart ? m_gpsim.errorString() : QString();
            m_error = QStringLiteral("gpsim did not start the line");
            if (!started.isEmpty())
                m_error += QStringLiteral(": ") + started;
            if (const QString log = Log().trimmed(); !log.isEmpty())
                m_error += QStringLiteral("\n") + log;
            return false;
        }
        m_gpsim.waitForFinished(20);
    }
    return true;
}

QString GpsimProcess::Log() const
{
    QFile log(m_dir.filePath(QStringLiteral("gpsim.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll());
}

QString GpsimProcess::WaitForEnd(int ms)
{
    m_gpsim.waitForFinished(ms);
    return Log();
}
