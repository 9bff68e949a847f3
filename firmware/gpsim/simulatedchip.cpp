#include "simulatedchip.h"

#include <QSaveFile>

namespace {
// A safety stop: gpsim ends by itself even if the test is killed.
constexpr int kLongestRunSeconds = 300;
constexpr std::chrono::milliseconds kStart{20000};

GpsimLaunch LaunchOf(const SimulatedChipSpec& chip)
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
    return launch;
}
} // namespace

SimulatedChip::SimulatedChip(const SimulatedChipSpec& chipSetup)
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

QString SimulatedChip::WaitForEnd(int ms)
{
    return m_gpsim.WaitForEnd(ms);
}
