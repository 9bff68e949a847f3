#include "monitor/recording/framerecording.h"

#include <QDateTime>
#include <chrono>
#include <cstdio>

namespace {
constexpr char kLineEnd[] = "\r\n";

// The local time of a moment on the link's clock, with its offset from UTC.
QString WallClockOf(MonitorLink::Clock::time_point moment)
{
    const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(MonitorLink::Clock::now() - moment);
    const QDateTime local = QDateTime::currentDateTime().addMSecs(-ago.count());
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}
} // namespace

FrameRecording::FrameRecording(const QString& path, FailureHandler onFailure)
    : m_file(path)
    , m_onFailure(std::move(onFailure))
{
}

FrameRecording::~FrameRecording() = default;

std::unique_ptr<FrameRecording> FrameRecording::Start(const QString& path, QString& reason, FailureHandler onFailure)
{
    std::unique_ptr<FrameRecording> recording(new FrameRecording(path, std::move(onFailure)));
    if (!recording->m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        reason = recording->m_file.errorString();
        return nullptr;
    }
    if (!recording->Write(HeaderLine())) {
        reason = recording->m_file.errorString();
        return nullptr;
    }
    return recording;
}

QByteArray FrameRecording::HeaderLine()
{
    return QByteArray("time_s,wall_clock,state,memory,start,count,b0,b1,b2,b3,b4,b5,b6,b7") + kLineEnd;
}

QByteArray FrameRecording::LineOf(const MonitorFrame& frame, double seconds, const QString& wallClock)
{
    char time[32];
    std::snprintf(time, sizeof time, "%.4f", seconds);
    QByteArray line(time);
    line += ',';
    line += wallClock.toUtf8();
    line += frame.Halted() ? ",halted" : ",running";
    line += frame.Eeprom() ? ",EEPROM," : ",RAM,";
    line += QByteArray::number(frame.startAddress);
    line += ',';
    line += QByteArray::number(frame.Count());
    for (int k = 0; k < kLargestWindow; ++k) {
        line += ',';
        const auto byte = frame.bytes[static_cast<std::size_t>(k)];
        if (k < frame.Count() && byte)
            line += QByteArray::number(*byte);
    }
    line += kLineEnd;
    return line;
}

void FrameRecording::FrameArrived(const MonitorFrame& frame)
{
    if (m_failed)
        return;
    QString wallClock;
    if (m_lines == 0) {
        m_began = frame.arrived;
        wallClock = WallClockOf(frame.arrived);
    }
    const double seconds = std::chrono::duration<double>(frame.arrived - m_began).count();
    const qint64 complete = m_file.pos();
    if (!Write(LineOf(frame, seconds, wallClock))) {
        m_failed = true;
        const QString reason = m_file.errorString();
        // A line cut short would not read back: the file ends with the last
        // whole one.
        m_file.resize(complete);
        m_file.close();
        if (m_onFailure)
            m_onFailure(reason);
        return;
    }
    ++m_lines;
}

bool FrameRecording::Write(const QByteArray& bytes)
{
    return m_file.write(bytes) == bytes.size();
}
