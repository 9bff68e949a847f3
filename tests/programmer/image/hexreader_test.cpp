#include "programmer/image/hexreader.h"

#include "common/hextext.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

QByteArray Lines(std::initializer_list<const char*> lines, const char* ending = "\r\n")
{
    QByteArray text;
    for (const char* line : lines)
        text += QByteArray(line) + ending;
    return text;
}

class HexReader : public ::testing::Test {
protected:
    HexLoadResult Read(const QByteArray& text) { return ReadHexText(image, text); }
    HexRangeTexts Ranges(const QByteArray& text) { return RangeTextsAfterLoad(Read(text)); }

    MemoryImage image;
};

TEST_F(HexReader, StoresFlashWordsHighCharactersFirstAndReportsTheRange)
{
    const HexLoadResult result = Read(Lines({":0600 0A00 3412 CDAB ff3f 00", ":00000001FF"}).replace(' ', ""));
    EXPECT_EQ(image.FlashCell(4), "3FFF");
    EXPECT_EQ(image.FlashCell(5), "1234");
    EXPECT_EQ(image.FlashCell(6), "ABCD");
    EXPECT_EQ(image.FlashCell(7), "3fff"); // case kept
    EXPECT_EQ(image.FlashCell(8), "3FFF");
    EXPECT_TRUE(result.endRecordSeen);
    EXPECT_FALSE(result.fileError);
    EXPECT_TRUE(result.flashTouched);
    EXPECT_FALSE(result.configTouched);
    EXPECT_EQ(result.lowestFlashByte, 0x0A);
    EXPECT_EQ(result.highestFlashByte, 0x0F);
    const HexRangeTexts ranges = RangeTextsAfterLoad(result);
    EXPECT_EQ(ranges.begFL, "0005");
    EXPECT_EQ(ranges.endFL, "0007");
    EXPECT_EQ(ranges.begEE, "FF"); // no EEPROM record: an empty range
    EXPECT_EQ(ranges.endEE, "00");
}

TEST_F(HexReader, LfAndCrLfEndingsReadAlike)
{
    const QList<const char*> lines = {":0400000001020304F2", ":02420000AB0011", ":00000001FF"};
    for (const char* ending : {"\r\n", "\n"}) {
        MemoryImage fresh;
        ReadHexText(fresh, Lines({lines[0], lines[1], lines[2]}, ending));
        EXPECT_EQ(fresh.FlashCell(0), "0201") << ending;
        EXPECT_EQ(fresh.FlashCell(1), "0403") << ending;
        EXPECT_EQ(fresh.EepromCell(0), "AB") << ending;
    }
    // The last line needs no ending.
    Read(QByteArray(":0200020078563A"));
    EXPECT_EQ(image.FlashCell(1), "5678");
}

TEST_F(HexReader, SecondFileMergesWithTheFirst)
{
    Read(Lines({":0400000001020304F2", ":00000001FF"}));
    Read(Lines({":02000200AAAA00", ":00000001FF"}));
    EXPECT_EQ(image.FlashCell(0), "0201");
    EXPECT_EQ(image.FlashCell(1), "AAAA");
    EXPECT_EQ(image.FlashCell(2), "3FFF");
}

TEST_F(HexReader, RangeFieldsFromFilesWithoutLowFlashRecords)
{
    struct Case {
        const char* name;
        QByteArray file;
        const char* begFL;
        const char* endFL;
    };
    const Case cases[] = {
        {"configuration only", Lines({":10400000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3FC0"}), "0FFF", "0000"},
        {"Flash from word 0x1000", Lines({":04200000000000000000"}), "0FFF", "1001"},
        {"ends at word 0x3FF", Lines({":0207FE0080340000"}), "03FF", "03FF"},
    };
    for (const Case& c : cases) {
        MemoryImage fresh;
        const HexRangeTexts ranges = RangeTextsAfterLoad(ReadHexText(fresh, c.file));
        EXPECT_EQ(ranges.begFL, c.begFL) << c.name;
        EXPECT_EQ(ranges.endFL, c.endFL) << c.name;
    }
}

TEST_F(HexReader, ConfigurationRecordAtByte400ESetsOnlyTheConfigurationWord)
{
    const HexLoadResult result = Read(Lines({":02400E00F13F80"}));
    EXPECT_EQ(image.ConfigCell(7), "3FF1");
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(image.ConfigCell(n), "3FFF") << n;
    EXPECT_TRUE(result.configTouched);
    EXPECT_FALSE(result.flashTouched);
}

TEST_F(HexReader, EepromRecordTakesTheLowByteOfEachPair)
{
    const HexLoadResult result =
        Read(Lines({":10420000001101120213031304140515061607177D"}));
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(image.EepromCell(b), QStringLiteral("0%1").arg(b)) << b;
    EXPECT_EQ(image.EepromCell(8), "FF");
    EXPECT_TRUE(result.eepromSeen);
    const HexRangeTexts ranges = RangeTextsAfterLoad(result);
    EXPECT_EQ(ranges.begEE, "00");
    EXPECT_EQ(ranges.endEE, "07");
}

TEST_F(HexReader, LinesThatAreNotDataRecordsAreSkipped)
{
    const HexLoadResult result = Read(Lines({
        ":020000040000FA",       // extended linear address, type 04
        ":0200000112340000",     // position 9 is "1"
        ":0240200012340000",     // 0x4020: between configuration and EEPROM
        ":0000",                 // shorter than 9 characters
        "x",
        ":00000001ff",           // end record in lower case: not the end
        ":02000000563412",
    }));
    EXPECT_EQ(image.FlashCell(0), "3456");
    EXPECT_FALSE(result.endRecordSeen);
    EXPECT_FALSE(result.configTouched);
    EXPECT_FALSE(result.eepromTouched);
}

TEST_F(HexReader, BlankLineBeforeTheEndStopsWithAnErrorKeepingEarlierRecords)
{
    const HexLoadResult result = Read(Lines({":02000000563412", "", ":02000200AAAA00"}));
    EXPECT_TRUE(result.fileError);
    EXPECT_EQ(image.FlashCell(0), "3456");
    EXPECT_EQ(image.FlashCell(1), "3FFF");
    EXPECT_EQ(kHexFileErrorText, QString::fromUtf8("Ошибка в файле"));
}

TEST_F(HexReader, NothingAfterTheEndRecordIsRead)
{
    const HexLoadResult result = Read(Lines({":02000000563412", ":00000001FF", "", ":02000200AAAA00"}));
    EXPECT_FALSE(result.fileError);
    EXPECT_TRUE(result.endRecordSeen);
    EXPECT_EQ(image.FlashCell(1), "3FFF");
}

TEST_F(HexReader, LoadingTurnsOnlyTheTouchedPartsBlack)
{
    for (ImagePart part : {ImagePart::Flash, ImagePart::Eeprom, ImagePart::Config})
        image.SetOrigin(part, OriginColour::Blue);
    Read(Lines({":02420000AB0011"}));
    EXPECT_EQ(image.Origin(ImagePart::Eeprom), OriginColour::Black);
    EXPECT_EQ(image.Origin(ImagePart::Flash), OriginColour::Blue);
    EXPECT_EQ(image.Origin(ImagePart::Config), OriginColour::Blue);
}

TEST_F(HexReader, DataBeyondTheImageIsDropped)
{
    Read(Lines({
        ":103FFC0001000200030004000500060007000800", // Flash words 0x1FFE, 0x1FFF, then beyond
        ":08400C0001000200030004000000",             // configuration 6, 7, then beyond
        ":0843FC00010002000300040000",               // EEPROM 0xFE, 0xFF, then beyond
    }));
    EXPECT_EQ(image.FlashCell(0x1FFE), "0001");
    EXPECT_EQ(image.FlashCell(0x1FFF), "0002");
    EXPECT_EQ(image.ConfigCell(6), "0001");
    EXPECT_EQ(image.ConfigCell(7), "0002");
    EXPECT_EQ(image.EepromCell(0xFE), "01");
    EXPECT_EQ(image.EepromCell(0xFF), "02");
    for (int w = 0; w < 0x1FFE; ++w)
        ASSERT_EQ(image.FlashCell(w), "3FFF") << w;
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(image.ConfigCell(n), "3FFF") << n;
    for (int b = 0; b < 0xFE; ++b)
        ASSERT_EQ(image.EepromCell(b), "FF") << b;
}

// Bad input: any file a user may pick.
TEST_F(HexReader, CountLargerThanTheLineReadsMissingCharactersAsMissing)
{
    const HexLoadResult result = Read(Lines({":FF0010001234567"}));
    EXPECT_EQ(image.FlashCell(8), "3412");
    EXPECT_EQ(image.FlashCell(9), "756"); // high byte "7" (one character left), low "56"
    // The pairs the count promises but the line lacks store empty texts.
    EXPECT_EQ(image.FlashCell(10), "");
    EXPECT_EQ(image.FlashCell(8 + 126), "");
    EXPECT_EQ(image.FlashCell(8 + 127), "3FFF");
    EXPECT_EQ(result.highestFlashByte, 0x10 + 0xFF - 1);
}

TEST_F(HexReader, AddressFFFFIsAnEepromRecordOutsideTheImage)
{
    const HexLoadResult result = Read(Lines({":02FFFF001234BD"}));
    for (int b = 0; b < MemoryImage::kEepromBytes; ++b)
        ASSERT_EQ(image.EepromCell(b), "FF") << b;
    EXPECT_TRUE(result.eepromSeen);
    EXPECT_EQ(result.lowestEepromIndex, 255); // (0xFFFF - 0x4200) / 2 is above it
    EXPECT_EQ(result.highestEepromIndex, 0x5F00);
    const HexRangeTexts ranges = RangeTextsAfterLoad(result);
    EXPECT_EQ(ranges.begEE, "FF");
    EXPECT_EQ(ranges.endEE, "00"); // shown by its low 8 bits
}

TEST_F(HexReader, NonHexCharactersAreReadByTheHexTextRules)
{
    // Count "0G" reads 0x00 + nothing = 0: no pairs, but the range still moves.
    HexLoadResult result = Read(Lines({":0G001000AAAA"}));
    EXPECT_EQ(image.FlashCell(8), "3FFF");
    EXPECT_EQ(result.lowestFlashByte, 0x10);
    // Address "001G" reads 0x10 - 1 = 0x0F: word 7 takes the pair.
    Read(Lines({":02001G00zz9900"}));
    EXPECT_EQ(image.FlashCell(7), "99zz");
}

TEST_F(HexReader, RecordWhoseAddressReadsBelowZeroIsSkipped)
{
    // "G000" reads -4096: no cell, no range, no colour change.
    image.SetOrigin(ImagePart::Flash, OriginColour::Blue);
    const HexLoadResult result = Read(Lines({":04G00000123456780000"}));
    EXPECT_FALSE(result.flashTouched);
    EXPECT_EQ(image.Origin(ImagePart::Flash), OriginColour::Blue);
    EXPECT_EQ(RangeTextsAfterLoad(result).begFL, "0FFF");
    for (int w = 0; w < MemoryImage::kFlashWords; ++w)
        ASSERT_EQ(image.FlashCell(w), "3FFF") << w;
}

TEST_F(HexReader, VeryLongLinesAndOneCharacterLinesDoNotHarm)
{
    const QByteArray longLine = ":FF000000" + QByteArray(1 << 20, 'A');
    const HexLoadResult result = Read(longLine + "\r\n:\n0\r\n" + Lines({":00000001FF"}));
    EXPECT_TRUE(result.endRecordSeen);
    EXPECT_EQ(image.FlashCell(0), "AAAA");
    EXPECT_EQ(image.FlashCell(126), "AAAA");
    EXPECT_EQ(image.FlashCell(127), "3FFF"); // 0xFF bytes are 127 pairs
}

TEST_F(HexReader, LinesOfAnyLengthEndWhereTheirEndingIs)
{
    // Lengths around the part of a line the reader keeps: the rest of a long
    // line is skipped, and neither the next record nor a blank line may be
    // swallowed with it. The padding reads as a data record from most
    // offsets, so a rest of a line taken for a line of its own moves the range.
    for (const char* ending : {"\r\n", "\n"}) {
        for (int length = 1000; length <= 1100; ++length) {
            QByteArray longRecord(":0200000012340000");
            while (longRecord.size() < length)
                longRecord += "1000";
            longRecord.truncate(length);
            MemoryImage loaded;
            const HexLoadResult complete = ReadHexText(loaded, Lines({longRecord, ":02000200AAAA00"}, ending));
            ASSERT_EQ(loaded.FlashCell(0), "3412") << length;
            ASSERT_EQ(loaded.FlashCell(1), "AAAA") << length;
            ASSERT_FALSE(complete.fileError) << length;
            ASSERT_EQ(complete.highestFlashByte, 3) << length;

            MemoryImage stopped;
            const HexLoadResult blank = ReadHexText(stopped, Lines({longRecord, "", ":02000200AAAA00"}, ending));
            ASSERT_TRUE(blank.fileError) << length;
            ASSERT_EQ(stopped.FlashCell(1), "3FFF") << length;
        }
    }
}

TEST_F(HexReader, BinaryDataNeverReachesOutsideTheImage)
{
    QRandomGenerator random(12345);
    for (int round = 0; round < 200; ++round) {
        QByteArray junk(int(random.bounded(1, 600)), '\0');
        for (char& c : junk)
            c = char(random.bounded(256));
        // Make some lines look like data records, to reach the stores.
        if (round % 2 == 0)
            junk.prepend(":");
        const HexLoadResult result = Read(junk);
        // Whatever was read, the range fields get texts of their own width.
        ASSERT_GE(result.lowestFlashByte, 0);
        ASSERT_LE(result.lowestFlashByte, 0x1FFF);
        const HexRangeTexts ranges = RangeTextsAfterLoad(result);
        ASSERT_EQ(ranges.begFL.size(), 4);
        ASSERT_EQ(ranges.endFL.size(), 4);
        ASSERT_EQ(ranges.begEE.size(), 2);
        ASSERT_EQ(ranges.endEE.size(), 2);
    }
    // Bytes 0x80..0xFF keep one character each (Latin-1).
    Read(QByteArray(":0200000000\xC0\xFF"));
    EXPECT_EQ(image.FlashCell(0).size(), 4);
    EXPECT_EQ(image.FlashCell(0).at(0).unicode(), 0xC0);
}

// A file of tens of megabytes, made a line at a time as the reader asks for
// it and never held whole. Line i is a Flash record that puts i into words 0
// (low half) and 1 (high half), most lines padded far past what the reader
// looks at. Each time the reader asks for more, the file notes how far what
// it has handed out runs ahead of the end of the line the image shows stored:
// a reader that takes the file whole before storing runs the whole file ahead.
class GeneratedHexFile : public QIODevice {
public:
    GeneratedHexFile(const MemoryImage& image, int lines)
        : m_image(image)
        , m_lines(lines)
    {
        m_lineEnds.reserve(std::size_t(lines));
    }

    bool isSequential() const override { return true; }
    qint64 largestReadAhead() const { return m_largestReadAhead; }
    qint64 served() const { return m_served; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        while (m_pending.isEmpty() && m_nextLine <= m_lines)
            MakeNextLine();
        const qint64 count = std::min<qint64>(maxSize, m_pending.size());
        std::memcpy(data, m_pending.constData(), std::size_t(count));
        m_pending.remove(0, qsizetype(count));
        m_served += count;
        m_largestReadAhead = std::max(m_largestReadAhead, m_served - StoredEnd());
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static QByteArray PairText(int value) // low byte first, as a file holds it
    {
        return ByteToHex(std::uint8_t(value & 0xFF)).toLatin1() + ByteToHex(std::uint8_t(value >> 8)).toLatin1();
    }

    void MakeNextLine()
    {
        QByteArray line;
        if (m_nextLine == m_lines) {
            line = ":00000001FF\r\n";
        } else {
            const int i = m_nextLine;
            line = ":04000000" + PairText(i & 0xFFFF) + PairText(i >> 16) + "00";
            line += QByteArray((i % 3) * 2500, 'F') + "\r\n";
        }
        m_lineEnds.push_back(m_served + m_pending.size() + line.size());
        m_pending += line;
        ++m_nextLine;
    }

    // The end (in bytes) of the last line whose record the image shows.
    qint64 StoredEnd() const
    {
        bool lowOk = false;
        bool highOk = false;
        const uint low = m_image.FlashCell(0).toUInt(&lowOk, 16);
        const uint high = m_image.FlashCell(1).toUInt(&highOk, 16);
        if (!lowOk || !highOk)
            return 0;
        return m_lineEnds[std::size_t(high << 16 | low)];
    }

    const MemoryImage& m_image;
    const int m_lines;
    int m_nextLine = 0;
    QByteArray m_pending;
    qint64 m_served = 0;
    std::vector<qint64> m_lineEnds;
    qint64 m_largestReadAhead = 0;
};

TEST(HexReaderLargeFile, LoadsALineAtATimeWithoutHoldingTheFile)
{
    constexpr int kLines = 30000; // about 75 MB
    MemoryImage image;
    image.SetFlashCell(0, QString()); // nothing stored yet
    GeneratedHexFile file(image, kLines);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    const HexLoadResult result = ReadHexDevice(image, file);

    EXPECT_TRUE(result.endRecordSeen);
    EXPECT_EQ(image.FlashCell(0), WordToHex(std::uint32_t(kLines - 1) & 0xFFFF));
    EXPECT_EQ(image.FlashCell(1), WordToHex(std::uint32_t(kLines - 1) >> 16));
    EXPECT_GT(file.served(), 70'000'000);
    // Reading ahead by a buffer's worth is fine; a tenth of the file is not.
    EXPECT_LT(file.largestReadAhead(), file.served() / 10);
}

TEST(HexReaderFile, MissingFileReportsTheSystemsReasonAndChangesNothing)
{
    QTemporaryDir dir;
    MemoryImage image;
    image.SetFlashCell(0, QStringLiteral("1234"));
    const HexFileLoad load = ReadHexFile(image, dir.filePath(QStringLiteral("none.hex")));
    EXPECT_FALSE(load.opened);
    EXPECT_FALSE(load.errorText.isEmpty());
    EXPECT_EQ(image.FlashCell(0), "1234");
}

TEST(HexReaderFile, FolderInPlaceOfAFileIsNotOpened)
{
    QTemporaryDir dir;
    MemoryImage image;
    const HexFileLoad load = ReadHexFile(image, dir.path());
    EXPECT_FALSE(load.opened);
    EXPECT_FALSE(load.errorText.isEmpty());
}

TEST(HexReaderFile, ReadsTheFileFromDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.hex"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Lines({":02000000563412", ":00000001FF"}));
    file.close();
    MemoryImage image;
    const HexFileLoad load = ReadHexFile(image, path);
    EXPECT_TRUE(load.opened);
    EXPECT_TRUE(load.result.endRecordSeen);
    EXPECT_EQ(image.FlashCell(0), "3456");
}

TEST(HexReaderFile, HexExtensionIsAddedOnlyWhenThePathHasNoDot)
{
    EXPECT_EQ(HexPathWithDefaultExtension(QStringLiteral("/home/u/prog")), "/home/u/prog.hex");
    EXPECT_EQ(HexPathWithDefaultExtension(QStringLiteral("/home/u/prog.HEX")), "/home/u/prog.HEX");
    EXPECT_EQ(HexPathWithDefaultExtension(QStringLiteral("/home/u.v/prog")), "/home/u.v/prog");
}

} // namespace
