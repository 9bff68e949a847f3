#include "monitor/recording/framerecording.h"
#include "support/smallfilesystem.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

MonitorFrame Frame(std::uint8_t header, int start, std::vector<int> bytes, MonitorLink::Clock::time_point at)
{
    MonitorFrame frame;
    frame.arrived = at;
    frame.headerByte = header;
    frame.header = DecodeFrameHeader(header);
    frame.startAddress = start;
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
    const QByteArray written = ReadAll(disk.filePath("frames.csv"));
    EXPECT_TRUE(written.endsWith("\r\n"));
    EXPECT_EQ(written.count('\n'), recording->Lines() + 1);
    EXPECT_GT(recording->Lines(), 100);
}
} // namespace
