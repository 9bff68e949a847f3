#include "monitor/recording/framerecording.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <chrono>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
constexpr char kLineEnd[] = "\r\n";
// How often, in the frames' time, the recording looks that its file is
// still where it was made.
constexpr std::chrono::seconds kLookEvery{1};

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
#ifdef Q_OS_UNIX
    struct stat made {};
    if (::fstat(recording->m_file.handle(), &made) == 0) {
        recording->m_device = static_cast<std::uint64_t>(made.st_dev);
        recording->m_inode = static_cast<std::uint64_t>(made.st_ino);
    }
#endif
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
    if (frame.startKnown)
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
        m_lookedAt = frame.arrived;
        wallClock = WallClockOf(frame.arrived);
    }
    if (frame.arrived - m_lookedAt >= kLookEvery) {
        m_lookedAt = frame.arrived;
        const RecordingFailure gone = WhereTheFileIs();
        if (gone != RecordingFailure::None) {
            Fail(gone, gone == RecordingFailure::FolderGone ? QStringLiteral("the folder is no longer there")
                                                            : QStringLiteral("the file was deleted or replaced"));
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(frame.arrived - m_began).count();
    const qint64 complete = m_file.pos();
    errno = 0;
    if (!Write(LineOf(frame, seconds, wallClock))) {
        const int error = errno;
        const QString reason = m_file.errorString();
        RecordingFailure failure = WhereTheFileIs();
        if (failure == RecordingFailure::None) {
            const QStorageInfo disk(QFileInfo(m_file.fileName()).absolutePath());
            const bool full = error == ENOSPC || error == EDQUOT || (disk.isValid() && disk.bytesAvailable() <= 0);
            failure = full ? RecordingFailure::DiskFull : RecordingFailure::WriteFailed;
        }
        // A line cut short would not read back: the file ends with the last
        // whole one.
        m_file.resize(complete);
        Fail(failure, reason);
        return;
    }
    ++m_lines;
}

RecordingFailure FrameRecording::WhereTheFileIs() const
{
#ifdef Q_OS_UNIX
    struct stat now {};
    if (::stat(QFile::encodeName(m_file.fileName()).constData(), &now) != 0) {
        const bool folderThere = QFileInfo(m_file.fileName()).absoluteDir().exists();
        return folderThere ? RecordingFailure::FileGone : RecordingFailure::FolderGone;
    }
    if (m_inode != 0 && (static_cast<std::uint64_t>(now.st_dev) != m_device
                         || static_cast<std::uint64_t>(now.st_ino) != m_inode))
        return RecordingFailure::FileGone;
#endif
    // Elsewhere a folder that holds an open file cannot be deleted, and a
    // write to a file that went away fails.
    return RecordingFailure::None;
}

void FrameRecording::Fail(RecordingFailure failure, const QString& reason)
{
    m_failed = true;
    m_failure = failure;
    m_file.close();
    if (m_onFailure)
        m_onFailure(reason);
}

bool FrameRecording::Write(const QByteArray& bytes)
{
    return m_file.write(bytes) == bytes.size();
}
