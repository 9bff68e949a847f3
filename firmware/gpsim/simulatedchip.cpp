#include "simulatedchip.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {
// A safety stop: gpsim ends by itself even if the test is killed.
constexpr int kLongestRunSeconds = 300;
constexpr int kStartMs = 20000;
} // namespace

SimulatedChip::SimulatedChip(const SimulatedChipSpec& chipSetup)
{
    const QString script = m_dir.filePath("chip.stc");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = file.errorString();
        return;
    }
    QTextStream out(&file);
    out << "processor " << chipSetup.processor << "\n"
        << "load " << DEMO_HEX_DIR << "/" << chipSetup.hexFile << "\n"
        << "frequency " << chipSetup.frequency << "\n"
        << "module library " << PTYUART_MODULE << "\n"
        << "module load ptyuart line\n"
        << "line.txpin = \"" << chipSetup.txPin << "\"\n"
        << "line.rxpin = \"" << chipSetup.rxPin << "\"\n"
        << "line.baud = " << chipSetup.baud << "\n"
        << "line.link = \"" << Device() << "\"\n"
        << "line.seconds = " << kLongestRunSeconds << "\n"
        << "line.noise = \"" << m_dir.filePath("noise") << "\"\n"
        << "line.timed = \"" << m_dir.filePath("timed") << "\"\n"
        << "line.log = \"" << m_dir.filePath("line.log") << "\"\n"
        ;
    if (chipSetup.stopAfterCycles > 0)
        out << "break c " << chipSetup.stopAfterCycles << "\n";
    for (int run = 0; run < chipSetup.runs; ++run)
        out << "run\n";
    if (chipSetup.stopAfterCycles > 0)
        out << "dump r\n";
    out << "quit\n";
    file.close();
    // gpsim's output goes to a file: a pipe nobody reads would stop it once full.
    m_gpsim.setProcessChannelMode(QProcess::MergedChannels);
    m_gpsim.setStandardOutputFile(m_dir.filePath("gpsim.log"));
    m_gpsim.start(GPSIM_EXECUTABLE, {"-i", "-c", script});
}

SimulatedChip::~SimulatedChip()
{
    if (m_gpsim.state() != QProcess::NotRunning) {
        m_gpsim.kill();
        m_gpsim.waitForFinished(5000);
    }
}

bool SimulatedChip::WaitReady()
{
    if (!m_error.isEmpty())
        return false;
    // The module makes the link once the simulation runs; this waits for
    // that event, not for a length of time.
    const QDeadlineTimer deadline(kStartMs);
    while (!QFileInfo(Device()).exists()) {
        if (m_gpsim.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_gpsim.waitForFinished(100);
            QFile log(m_dir.filePath("gpsim.log"));
            log.open(QIODevice::ReadOnly);
            m_error = "gpsim did not start the line: " + m_gpsim.errorString() + "\n"
                + QString::fromLocal8Bit(log.readAll());
            return false;
        }
        m_gpsim.waitForFinished(20);
    }
    return true;
}

bool SimulatedChip::SendNoise(const QByteArray& bytes)
{
    // Written whole, then renamed into place: the module never sees half.
    QSaveFile file(m_dir.filePath("noise"));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool SimulatedChip::SendTimed(const std::vector<TimedByte>& bytes)
{
    QByteArray text;
    for (const TimedByte& b : bytes)
        text += QByteArray::number(static_cast<qlonglong>(b.after.count())) + ' ' + QByteArray::number(b.byte, 16) + '\n';
    QSaveFile file(m_dir.filePath("timed"));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

QString SimulatedChip::WaitForEnd(int ms)
{
    m_gpsim.waitForFinished(ms);
    QFile log(m_dir.filePath("gpsim.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll());
}

QByteArray SimulatedChip::BytesSent()
{
    // Lines "SIM WALL chip|host|noise HEX"; a line not yet ended waits in
    // m_logTail for the rest.
    if (!m_lineLog.isOpen()) {
        m_lineLog.setFileName(m_dir.filePath("line.log"));
        if (!m_lineLog.open(QIODevice::ReadOnly | QIODevice::Text))
            return m_sent;
    }
    m_logTail += m_lineLog.readAll();
    const qsizetype end = m_logTail.lastIndexOf('\n') + 1;
    for (const QByteArray& line : m_logTail.left(end).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 4 && fields[2] == "chip")
            m_sent.append(static_cast<char>(fields[3].toInt(nullptr, 16)));
    }
    m_logTail.remove(0, end);
    return m_sent;
}

QString SimulatedChip::LineTail(int lines) const
{
    QFile log(m_dir.filePath("line.log"));
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList all = QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join('\n');
}
