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
// b0, in decimal, empty until frames have shown a window read to have taken
// effect (the host cannot know the window a target chose for itself); count: the bytes the frame carries; b0 to b7: the bytes in
// decimal, empty past the count and where a byte came too late. Fields are
// separated by commas and lines end with CR LF, so a spreadsheet or pandas
// reads the file as it stands.
//
// A recording stops by itself when the file can take no more: a full disk,
// or a file or folder that went away (a stick pulled out, the folder
// deleted). Every line is handed to the system as it comes; whether the
// file is still where it was made is looked at once a second of frames,
// since on some systems a file whose folder was deleted still takes writes
// that then go nowhere.

#include "monitor/exchange/monitorframe.h"

#include <QFile>
#include <QString>
#include <functional>
#include <memory>

// Why a recording stopped by itself.
enum class RecordingFailure {
    None,
    DiskFull,   // the file system has no room left: every whole line stays
    FolderGone, // the folder the file was in is no longer there
    FileGone,   // the file was deleted or replaced
    WriteFailed // any other failed write: every whole line stays
};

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
    RecordingFailure Failure() const { return m_failure; }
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
    // The file is still the one made, where it was made.
    RecordingFailure WhereTheFileIs() const;
    void Fail(RecordingFailure failure, const QString& reason);

    QFile m_file;
    FailureHandler m_onFailure;
    bool m_failed = false;
    RecordingFailure m_failure = RecordingFailure::None;
    qint64 m_lines = 0;
    MonitorLink::Clock::time_point m_began{};
    MonitorLink::Clock::time_point m_lookedAt{};
    // The file as it was made: its device and inode (zero where the system
    // has none).
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
};
