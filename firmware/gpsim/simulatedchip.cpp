#include "simulatedchip.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {
// A safety stop: gpsim ends by itself even if the test is killed.
constexpr int kLongestRunSeconds = 300;
constexpr std::chrono::milliseconds kStart{20000};

GpsimLaunch LaunchOf(const SimulatedChipSetup& chip)
{
    GpsimLaunch launch;
    launch.gpsim = QStringLiteral(GPSIM_EXECUTABLE);
    launch.module = QStringLiteral(PTYUART_MODULE);
    launch.processor = QString::fromLatin1(chip.processor);
    launch.hexFile = QStringLiteral(DEMO_HEX_DIR "/") + QString::fromLatin1(chip.hexFile);
    launch.clockHz = chip.frequency;
    launch.txPin = QString::fromLatin1(chip.txPin);
    launch.rxPin = QString::fromLatin1(chip.rxPin);
    launch.baud = chip.baud;
    launch.longestRunSeconds = kLongestRunSeconds;
    launch.runs = chip.runs;
    launch.stopAfterCycles = chip.stopAfterCycles;
    launch.recordLine = true;
    return launch;
}
} // namespace

SimulatedChip::SimulatedChip(const SimulatedChipSetup& chipSetup)
    : m_gpsim(LaunchOf(chipSetup))
{
}

SimulatedChip::~SimulatedChip() = default;

bool SimulatedChip::WaitReady()
{
    if (m_gpsim.WaitReady(kStart))
        return true;
    m_error = m_gpsim.Error();
    return false;
}

bool SimulatedChip::SendNoise(const QByteArray& bytes)
{
    // Written whole, then renamed into place: the module never sees half.
    QSaveFile file(m_gpsim.NoiseFile());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool SimulatedChip::SendTimed(const std::vector<TimedByte>& bytes)
{
    QByteArray text;
    for (const TimedByte& b : bytes)
        text += QByteArray::number(static_cast<qlonglong>(b.after.count())) + ' ' + QByteArray::number(b.byte, 16) + '\n';
    QSaveFile file(m_gpsim.TimedFile());
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

QString SimulatedChip::WaitForEnd(int ms)
{
    return m_gpsim.WaitForEnd(ms);
}

QByteArray SimulatedChip::BytesSent()
{
    // Lines "SIM WALL chip|host|noise HEX"; a line not yet ended waits in
    // m_logTail for the rest.
    if (!m_lineLog.isOpen()) {
        m_lineLog.setFileName(m_gpsim.LineLogFile());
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
    QFile log(m_gpsim.LineLogFile());
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList all = QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join('\n');
}
