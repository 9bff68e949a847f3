#include "programmer/image/hexwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kBlankConfigRecord = QStringLiteral(":10400000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3FC0");
const QString kEeprom0Record = QStringLiteral(":02420000FF00BD");

HexRangeTexts Ranges(const char* begFL, const char* endFL, const char* begEE = "00", const char* endEE = "00")
{
    return {QString::fromLatin1(begFL), QString::fromLatin1(endFL), QString::fromLatin1(begEE),
            QString::fromLatin1(endEE)};
}

// Every line a record whose bytes, checksum included, sum to 0 mod 256.
bool ChecksumHolds(const QString& line)
{
    int sum = 0;
    for (int i = 1; i + 1 < line.size(); i += 2)
        sum += line.mid(i, 2).toInt(nullptr, 16);
    return (sum & 0xFF) == 0;
}

QStringList FlashLines(const QStringList& lines)
{
    QStringList flash;
    for (const QString& line : lines)
        if (line.mid(3, 4).toInt(nullptr, 16) < 0x4000 && line != kHexEndRecord)
            flash.append(line);
    return flash;
}

class HexWriter : public ::testing::Test {
protected:
    QStringList Write(const HexRangeTexts& ranges) { return WriteHexLines(image, ranges); }
    MemoryImage image;
};

TEST_F(HexWriter, WorkedExamples)
{
    EXPECT_EQ(Write(Ranges("0000", "0007")),
              QStringList({":10000000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3F00", kBlankConfigRecord, kEeprom0Record,
                           ":00000001FF"}));
    EXPECT_EQ(FlashLines(Write(Ranges("0005", "0009"))),
              QStringList({":06000A00FF3FFF3FFF3F36", ":04001000FF3FFF3F70"}));
}

TEST_F(HexWriter, RecordsFollowGroupsOfEight)
{
    struct Case {
        const char* name;
        const char* beg;
        const char* end;
        QStringList prefixes; // ":" LL AAAA of each Flash record
    };
    const Case cases[] = {
        {"start equals end", "0003", "0003", {":02000600"}},
        {"mid-group start", "0003", "0008", {":0A000600", ":02001000"}},
        {"ends on a group end", "0008", "000F", {":10001000"}},
        {"start above end", "0009", "0008", {}},
    };
    for (const Case& c : cases) {
        QStringList prefixes;
        for (const QString& line : FlashLines(Write(Ranges(c.beg, c.end))))
            prefixes.append(line.left(9));
        EXPECT_EQ(prefixes, c.prefixes) << c.name;
    }
}

TEST_F(HexWriter, StartAboveEndWritesConfigurationEepromAndEndOnly)
{
    EXPECT_EQ(Write(Ranges("0FFF", "0000")), QStringList({kBlankConfigRecord, kEeprom0Record, ":00000001FF"}));
}

TEST_F(HexWriter, FullKilowordChipGives128RecordsOfSixteenBytes)
{
    const QStringList flash = FlashLines(Write(Ranges("0000", "03FF")));
    ASSERT_EQ(flash.size(), 128);
    for (int i = 0; i < flash.size(); ++i) {
        EXPECT_TRUE(flash[i].startsWith(QStringLiteral(":10%1").arg(i * 16, 4, 16, QLatin1Char('0')).toUpper()))
            << flash[i].toStdString();
        EXPECT_TRUE(ChecksumHolds(flash[i]));
    }
}

TEST_F(HexWriter, EepromChecksumsIncludeTheAddressHighByte)
{
    const QStringList lines = Write(Ranges("0001", "0000", "7E", "81"));
    EXPECT_EQ(lines, QStringList({kBlankConfigRecord, ":0442FC00FF00FF00C0", ":04430000FF00FF00BB", ":00000001FF"}));
}

TEST_F(HexWriter, CellsAreCopiedAsTheyStandAndShortOnesPadded)
{
    image.SetFlashCell(0, QStringLiteral("3f"));  // -> 003f
    image.SetFlashCell(1, QString());            // -> 0000
    image.SetFlashCell(2, QStringLiteral("a1B2"));
    image.SetEepromCell(0, QStringLiteral("c"));  // -> 0c
    image.SetConfigCell(7, QStringLiteral("31f4"));
    const QStringList lines = Write(Ranges("0000", "0002", "00", "00"));
    EXPECT_EQ(lines[0], ":060000003f000000B2a168");
    EXPECT_EQ(lines[1], ":10400000FF3FFF3FFF3FFF3FFF3FFF3FFF3Ff431D9");
    EXPECT_EQ(lines[2], ":024200000c00B0");
    for (const QString& line : lines)
        EXPECT_TRUE(ChecksumHolds(line)) << line.toStdString();
}

TEST_F(HexWriter, FlashRangeStopsAtTheLastWordOfTheImage)
{
    // The 4-digit field can name words up to FFFF; only the image is written.
    EXPECT_EQ(FlashLines(Write(Ranges("1FFE", "FFFF"))), QStringList({":043FFC00FF3FFF3F45"}));
    EXPECT_EQ(FlashLines(Write(Ranges("2000", "FFFF"))), QStringList());
    // A start that reads below zero ("G000" is -4096) starts at word 0.
    EXPECT_EQ(FlashLines(Write(Ranges("G000", "0001"))), QStringList({":04000000FF3FFF3F80"}));
}

TEST_F(HexWriter, FileReadBackRestoresRangesAndCells)
{
    for (int w = 0x20; w <= 0x3FF; ++w)
        image.SetFlashCell(w, QStringLiteral("%1").arg(w * 3, 4, 16, QLatin1Char('0')));
    for (int b = 0x13; b <= 0x7F; ++b)
        image.SetEepromCell(b, QStringLiteral("%1").arg(b ^ 0x5A, 2, 16, QLatin1Char('0')));
    image.SetConfigCell(7, QStringLiteral("0e3d"));
    const HexRangeTexts ranges = Ranges("0021", "03FF", "13", "7F");
    const QStringList lines = Write(ranges);

    MemoryImage readBack;
    const HexLoadResult result = ReadHexLines(readBack, lines);
    EXPECT_TRUE(result.endRecordSeen);
    const HexRangeTexts restored = RangeTextsAfterLoad(result);
    EXPECT_EQ(restored.begFL, ranges.begFL);
    EXPECT_EQ(restored.endFL, ranges.endFL);
    EXPECT_EQ(restored.begEE, ranges.begEE);
    EXPECT_EQ(restored.endEE, ranges.endEE);
    for (int w = 0x21; w <= 0x3FF; ++w)
        ASSERT_EQ(readBack.FlashCell(w), image.FlashCell(w)) << w;
    EXPECT_EQ(readBack.FlashCell(0x20), "3FFF"); // outside the range
    for (int b = 0x13; b <= 0x7F; ++b)
        ASSERT_EQ(readBack.EepromCell(b), image.EepromCell(b)) << b;
    for (int n = 0; n < MemoryImage::kConfigWords; ++n)
        EXPECT_EQ(readBack.ConfigCell(n), image.ConfigCell(n));
}

// Saving: lines ended with CR LF, the old file replaced. The faults of
// saving are the whole-file writer's own tests.
TEST(HexSave, WritesLinesEndedWithCrLfOverAnOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.hex"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents that are longer than the new ones\r\n");
    }
    const FileSaveResult result = SaveHexLines(path, {QStringLiteral(":02000000563412"), kHexEndRecord});
    EXPECT_TRUE(result.saved());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(":02000000563412\r\n:00000001FF\r\n"));
}

} // namespace
