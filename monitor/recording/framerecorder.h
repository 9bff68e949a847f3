#pragma once

// The host's one recording of the frame stream at a time. It is started on
// a file the user names and runs until the user stops it, the host stops it
// (the exchange ends: the exchange button, the port, the program), or the
// file can take no more. A host owns it apart from any view of it, so a
// recording outlives the window it was started from.

#include "monitor/exchange/exchange.h"
#include "monitor/recording/framerecording.h"

#include <QObject>
#include <QString>
#include <memory>

// The status line's words for a recording that stopped by itself.
QString RecordingStatusText(RecordingFailure failure);

class FrameRecorder final : public QObject {
    Q_OBJECT
public:
    explicit FrameRecorder(Exchange& exchange, QObject* parent = nullptr);
    ~FrameRecorder() override;

    // Starts a recording on `path` (replacing one that runs); false, with
    // the system's reason, when the file cannot be made.
    bool Start(const QString& path, QString& reason);
    // Ends the recording that runs, if one does; what was written stays.
    void Stop();

    bool Recording() const { return m_running != nullptr; }
    // Of the recording that runs, or else of the last one.
    QString Path() const;
    qint64 Lines() const;
    // Why the last recording stopped by itself (None when it did not), and
    // the system's words for it.
    RecordingFailure Failure() const { return m_failure; }
    QString FailureReason() const { return m_failureReason; }

signals:
    void started();
    // The recording ended: stopped, or by itself (Failure() says why).
    void stopped();

private:
    void StoppedByItself(const QString& reason);
    const FrameRecording* Latest() const;

    Exchange& m_exchange;
    std::unique_ptr<FrameRecording> m_running;
    // A recording that has ended. One that stopped by itself did so while
    // it was being told of a frame, so it is kept until the next start
    // rather than destroyed under its own feet.
    std::unique_ptr<FrameRecording> m_ended;
    RecordingFailure m_failure = RecordingFailure::None;
    QString m_failureReason;
};
