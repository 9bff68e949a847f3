// The strict reader of the command line: the whole file checked, line by
// line, with the line of the first fault named.

#include "programmer/image/stricthexreader.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// A record of `count` bytes at byte address `address`, checksum included;
// a data record unless `type` says otherwise.
QByteArray Record(int address, int count, int byte = 0x00, int type = 0x00)
{
    int sum = count + (address >> 8) + (address & 0xFF) + type;
    QByteArray text = QByteArray(":") + QByteArray::number(count, 16).rightJustified(2, '0').toUpper()
        + QByteArray::number(address, 16).rightJustified(4, '0').toUpper()
        + QByteArray::number(type, 16).rightJustified(2, '0');
    for (int k = 0; k < count; ++k) {
        text += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        sum += byte;
    }
    return text + QByteArray::number(-sum & 0xFF, 16).rightJustified(2, '0').toUpper();
}

StrictHexRead Read(const QByteArray& text)
{
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadHexStrictly(buffer);
}

struct LineCase {
    const char* name;
    QByteArray file;
    int faultLine;        // 0: the file is good
    const char* problem;  // a part of the problem's text
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class StrictLines : public ::testing::TestWithParam<LineCase>
{
};

// 255 bytes is the longest record there is: a start address record (type
// 03, which a PIC file may carry and the reader passes over) can be that
// long; a data record of 254 bytes is the longest of whole words.
INSTANTIATE_TEST_SUITE_P(
    Lengths, StrictLines,
    ::testing::Values(
        LineCase{"LongestRecordOnCrLfLines", Record(0, 254) + "\r\n:00000001FF\r\n", 0, ""},
        LineCase{"LongestRecordOnLfLines", Record(0, 254) + "\n:00000001FF\n", 0, ""},
        LineCase{"RecordOf255BytesOnACrLfLine",
                 Record(0, 2) + "\r\n" + Record(0, 255, 0x00, 0x03) + "\r\n:00000001FF\r\n", 0, ""},
        LineCase{"DataRecordOf255Bytes", Record(0, 255) + "\r\n:00000001FF\r\n", 1, "words are two bytes"},
        LineCase{"LongerThanAnyRecord", Record(0, 2) + "\r\n" + Record(0x10, 255) + "00\r\n:00000001FF\r\n", 2,
                 "line too long"},
        LineCase{"AMegabyteLine", ":" + QByteArray(1 << 20, '0') + "\n:00000001FF\n", 1, "line too long"},
        LineCase{"LastLineWithoutAnEnding", Record(0, 2) + "\n:00000001FF", 0, ""},
        LineCase{"EmptyLineBeforeTheEnd", Record(0, 2) + "\r\n\r\n:00000001FF\r\n", 2, "empty line"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(StrictLines, AreTakenOrRefusedAtTheirOwnLine)
{
    const LineCase& c = GetParam();
    const StrictHexRead read = Read(c.file);
    if (c.faultLine == 0) {
        EXPECT_TRUE(read.words.has_value()) << read.message().toStdString();
        return;
    }
    ASSERT_FALSE(read.words.has_value());
    EXPECT_EQ(read.line, c.faultLine) << read.message().toStdString();
    EXPECT_TRUE(read.problem.contains(QLatin1String(c.problem))) << read.message().toStdString();
}

TEST(StrictReader, TheLongestRecordFillsItsWords)
{
    const StrictHexRead read = Read(Record(0x100, 254, 0x12) + "\r\n:00000001FF\r\n");
    ASSERT_TRUE(read.words.has_value()) << read.message().toStdString();
    EXPECT_EQ(read.words->flash[0x80], std::optional<quint16>(0x1212));
    EXPECT_EQ(read.words->flash[0x80 + 126], std::optional<quint16>(0x1212));
    EXPECT_FALSE(read.words->flash[0x80 + 127].has_value());
}

} // namespace
