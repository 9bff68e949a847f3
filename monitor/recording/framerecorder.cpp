#include "monitor/recording/framerecorder.h"

FrameRecorder::FrameRecorder(Exchange& exchange, QObject* parent)
    : QObject(parent)
    , m_exchange(exchange)
{
}

FrameRecorder::~FrameRecorder()
{
    if (m_running)
        m_exchange.StopObserving(*m_running);
}

bool FrameRecorder::Start(const QString& path, QString& reason)
{
    Stop();
    auto recording = FrameRecording::Start(path, reason, [this](const QString& why) { StoppedByItself(why); });
    if (!recording)
        return false;
    m_ended.reset();
    m_failure = RecordingFailure::None;
    m_failureReason.clear();
    m_running = std::move(recording);
    m_exchange.Observe(*m_running);
    emit started();
    return true;
}

void FrameRecorder::Stop()
{
    if (!m_running)
        return;
    m_exchange.StopObserving(*m_running);
    m_ended = std::move(m_running); // closes the file when it goes
    emit stopped();
}

void FrameRecorder::StoppedByItself(const QString& reason)
{
    if (!m_running)
        return;
    m_failure = m_running->Failure();
    m_failureReason = reason;
    m_exchange.StopObserving(*m_running);
    m_ended = std::move(m_running);
    emit stopped();
}

const FrameRecording* FrameRecorder::Latest() const
{
    return m_running ? m_running.get() : m_ended.get();
}

QString FrameRecorder::Path() const
{
    const FrameRecording* latest = Latest();
    return latest ? latest->Path() : QString();
}

qint64 FrameRecorder::Lines() const
{
    const FrameRecording* latest = Latest();
    return latest ? latest->Lines() : 0;
}

QString RecordingStatusText(RecordingFailure failure)
{
    switch (failure) {
    case RecordingFailure::None: return {};
    case RecordingFailure::DiskFull: return QString::fromUtf8("Запись: диск полон");
    case RecordingFailure::FolderGone: return QString::fromUtf8("Запись: нет папки");
    case RecordingFailure::FileGone: return QString::fromUtf8("Запись: нет файла");
    case RecordingFailure::WriteFailed: return QString::fromUtf8("Запись прервана");
    }
    return {};
}
