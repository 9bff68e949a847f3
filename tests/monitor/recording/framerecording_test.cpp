#include "monitor/recording/framerecording.h"
#include "support/smallfilesystem.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

MonitorFrame Frame(std::uint8_t header, int start, std::vector<int> bytes, MonitorLink::Clock::time_point at)
{
    MonitorFrame frame;
    frame.arrived = at;
    frame.headerByte = header;
    frame.header = DecodeFrameHeader(header);
    frame.startAddress = std::max(start, 0);
    frame.startKnown = start >= 0; // -1: no read has taken effect yet
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] >= 0)
            frame.bytes[k] = static_cast<std::uint8_t>(bytes[k]);
    }
    frame.whole = std::find(bytes.begin(), bytes.end(), -1) == bytes.end();
    return frame;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FrameRecordingLine, holdsTimeStateMemoryStartCountAndBytesInDecimal)
{
    const auto at = MonitorLink::Clock::now();
    struct Case {
        MonitorFrame frame;
        double seconds;
        const char* line;
    };
    const Case cases[] = {
        {Frame(0x07, 0x020, {0, 1, 255, 3, 4, 5, 6, 7}, at), 0.0, "0.0000,,running,RAM,32,8,0,1,255,3,4,5,6,7\r\n"},
        {Frame(0x21, 0x1FF, {16, 17}, at), 1.23456, "1.2346,,halted,RAM,511,2,16,17,,,,,,\r\n"},
        {Frame(0x82, 0x010, {9, -1, 11}, at), 61.5, "61.5000,,running,EEPROM,16,3,9,,11,,,,,\r\n"},
        {Frame(0x00, -1, {7}, at), 2.0, "2.0000,,running,RAM,,1,7,,,,,,,\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameRecording::LineOf(c.frame, c.seconds, QString()), QByteArray(c.line));
}

TEST(FrameRecording, writesAHeaderThenEveryFrameAsItComesTimedFromTheFirst)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("frames.csv");
    QString reason;
    auto recording = FrameRecording::Start(path, reason);
    ASSERT_TRUE(recording) << reason.toStdString();
    const auto at = MonitorLink::Clock::now();
    recording->FrameArrived(Frame(0x00, 0x020, {5}, at));
    recording->FrameArrived(Frame(0x20, 0x020, {6}, at + 32100us));
    // Written as it came: readable while the recording goes on.
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines and what follows the last line end
    EXPECT_EQ(lines[0] + '\n', FrameRecording::HeaderLine());
    EXPECT_TRUE(lines[1].startsWith("0.0000,20")) << lines[1].toStdString(); // the wall clock of the first line
    EXPECT_TRUE(lines[1].endsWith(",running,RAM,32,1,5,,,,,,,\r"));
    EXPECT_EQ(lines[2], "0.0321,,halted,RAM,32,1,6,,,,,,,\r");
    EXPECT_EQ(recording->Lines(), 2);
}

TEST(FrameRecording, aFileThatCannotBeMadeIsRefusedWithTheReason)
{
    QTemporaryDir folder;
    QString reason;
    EXPECT_FALSE(FrameRecording::Start(folder.filePath("no-such-folder/frames.csv"), reason));
    EXPECT_FALSE(reason.isEmpty());
}

// A disk that fills up stops the recording once, with the system's reason,
// and leaves the whole lines written before it.
TEST(FrameRecording, aFullDiskStopsItAndKeepsEveryWholeLine)
{
    QTemporaryDir folder;
    SmallFileSystem disk(folder.filePath("disk"), 64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    QString reason;
    QStringList failures;
    auto recording = FrameRecording::Start(disk.filePath("frames.csv"), reason,
                                           [&](const QString& why) { failures << why; });
    ASSERT_TRUE(recording);
    const auto at = MonitorLink::Clock::now();
    for (int frame = 0; frame < 5000 && !recording->Failed(); ++frame)
        recording->FrameArrived(Frame(0x07, 0x020, {1, 2, 3, 4, 5, 6, 7, 8}, at + frame * 1ms));
    ASSERT_TRUE(recording->Failed()) << "64 KiB held 5000 lines";
    recording->FrameArrived(Frame(0x07, 0x020, {1, 2, 3, 4, 5, 6, 7, 8}, at + 1h));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures.front().isEmpty());
    EXPECT_EQ(recording->Failure(), RecordingFailure::DiskFull);
    const QByteArray written = ReadAll(disk.filePath("frames.csv"));
    EXPECT_TRUE(written.endsWith("\r\n"));
    EXPECT_EQ(written.count('\n'), recording->Lines() + 1);
    EXPECT_GT(recording->Lines(), 100);
}
// A file whose folder is deleted still takes writes on Linux, which then go
// nowhere: the recording notices within a second of frames and stops, and
// says what went away.
TEST(FrameRecording, aFileOrFolderThatGoesAwayStopsItWithinASecondOfFrames)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder, const QString& file)> takeAway;
        RecordingFailure failure;
    };
    const Case cases[] = {
        {"folder deleted", [](const QString& folder, const QString&) { QDir(folder).removeRecursively(); },
         RecordingFailure::FolderGone},
        {"file deleted", [](const QString&, const QString& file) { QFile::remove(file); }, RecordingFailure::FileGone},
        {"file replaced",
         [](const QString& folder, const QString& file) {
             QFile other(QDir(folder).filePath("other.csv"));
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
             other.close();
             QFile::remove(file);
             ASSERT_TRUE(QFile::rename(other.fileName(), file));
         },
         RecordingFailure::FileGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString folder = root.filePath("session");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath("frames.csv");
        QString reason;
        int failures = 0;
        auto recording = FrameRecording::Start(path, reason, [&](const QString&) { ++failures; });
        ASSERT_TRUE(recording);
        const auto at = MonitorLink::Clock::now();
        recording->FrameArrived(Frame(0x00, 0x020, {1}, at));
        c.takeAway(folder, path);
        for (int frame = 1; frame <= 40 && !recording->Failed(); ++frame)
            recording->FrameArrived(Frame(0x00, 0x020, {1}, at + frame * 50ms));
        EXPECT_TRUE(recording->Failed());
        EXPECT_EQ(recording->Failure(), c.failure);
        EXPECT_EQ(failures, 1);
        EXPECT_LE(recording->Lines(), 21); // noticed by the frame a second after the first
    }
}
} // namespace
