#pragma once

// A recording of the frames as a CSV file: a header line, then one line per
// frame as it comes, each written straight to the system (nothing waits in
// a buffer of ours), so a program or a machine that stops leaves every line
// but the one being written.
//
//   time_s,wall_clock,state,memory,start,count,b0,b1,b2,b3,b4,b5,b6,b7
//   0.0000,2027-01-03T14:53:52.123+01:00,running,RAM,32,8,3,1,17,51,4,5,6,7
//   0.0321,,halted,RAM,32,8,3,1,17,51,4,5,6,7
//
// time_s: seconds since the recording began, to 0.1 ms, by when the host
// had each frame; wall_clock: the local time of the first line only;
// state: running or halted; memory: RAM or EEPROM; start: the address of
// b0, in decimal; count: the bytes the frame carries; b0 to b7: the bytes in
// decimal, empty past the count and where a byte came too late. Fields are
// separated by commas and lines end with CR LF, so a spreadsheet or pandas
// reads the file as it stands.

#include "monitor/exchange/monitorframe.h"

#include <QFile>
#include <QString>
#include <functional>
#include <memory>

class FrameRecording final : public FrameObserver {
public:
    // The recording stopped by itself: the reason (a full disk, a folder
    // that went away). What was written stays.
    using FailureHandler = std::function<void(const QString& reason)>;

    // Creates the file (replacing one of the name) and writes the header
    // line; null, with the reason, when that fails.
    static std::unique_ptr<FrameRecording> Start(const QString& path, QString& reason, FailureHandler onFailure = {});

    ~FrameRecording() override;

    void FrameArrived(const MonitorFrame& frame) override;

    bool Failed() const { return m_failed; }
    // Frame lines written so far.
    qint64 Lines() const { return m_lines; }
    QString Path() const { return m_file.fileName(); }

    // The one line a frame becomes, `seconds` after the recording began;
    // `wallClock` only on the first line.
    static QByteArray LineOf(const MonitorFrame& frame, double seconds, const QString& wallClock);
    static QByteArray HeaderLine();

private:
    explicit FrameRecording(const QString& path, FailureHandler onFailure);
    bool Write(const QByteArray& bytes);

    QFile m_file;
    FailureHandler m_onFailure;
    bool m_failed = false;
    qint64 m_lines = 0;
    MonitorLink::Clock::time_point m_began{};
};
