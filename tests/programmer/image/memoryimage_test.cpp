#include "programmer/image/memoryimage.h"

#include "common/hextext.h"

#include <QSignalSpy>
#include <climits>
#include <gtest/gtest.h>

namespace {

constexpr ImagePart kAllParts[] = {ImagePart::Flash, ImagePart::Eeprom, ImagePart::Config};

QString BlankOf(ImagePart part)
{
    return part == ImagePart::Eeprom ? MemoryImage::kBlankByte : MemoryImage::kBlankWord;
}

// Every cell of every part, to compare whole images.
QStringList Snapshot(const MemoryImage& image)
{
    QStringList cells;
    for (ImagePart part : kAllParts)
        for (int i = 0; i < MemoryImage::CellCount(part); ++i)
            cells.append(image.Cell(part, i));
    return cells;
}

// An image with a distinct text in every cell.
void FillDistinct(MemoryImage& image)
{
    for (int w = 0; w < MemoryImage::kFlashWords; ++w)
        image.SetFlashCell(w, WordToHex(std::uint32_t(w), 4));
    for (int b = 0; b < MemoryImage::kEepromBytes; ++b)
        image.SetEepromCell(b, WordToHex(std::uint32_t(b), 2));
    for (int n = 0; n < MemoryImage::kConfigWords; ++n)
        image.SetConfigCell(n, QStringLiteral("100") + QString::number(n));
}

TEST(MemoryImage, StartsBlankAndBlackWithTheFullGeometry)
{
    MemoryImage image;
    for (ImagePart part : kAllParts) {
        for (int i = 0; i < MemoryImage::CellCount(part); ++i)
            ASSERT_EQ(image.Cell(part, i), BlankOf(part)) << int(part) << " " << i;
        EXPECT_EQ(image.Origin(part), OriginColour::Black);
    }
    EXPECT_EQ(MemoryImage::CellCount(ImagePart::Flash), 8192);
    EXPECT_EQ(MemoryImage::CellCount(ImagePart::Eeprom), 256);
    EXPECT_EQ(MemoryImage::CellCount(ImagePart::Config), 8);
}

TEST(MemoryImage, EachClearBlanksEveryCellOfItsOwnPartOnly)
{
    struct Case {
        ImagePart part;
        void (MemoryImage::*clear)();
    };
    for (const Case& c : {Case{ImagePart::Flash, &MemoryImage::ClearFlashImage},
                          Case{ImagePart::Eeprom, &MemoryImage::ClearEepromImage},
                          Case{ImagePart::Config, &MemoryImage::ClearConfigImage}}) {
        MemoryImage image;
        FillDistinct(image);
        MemoryImage untouched;
        FillDistinct(untouched);
        (image.*c.clear)();
        for (ImagePart part : kAllParts)
            for (int i = 0; i < MemoryImage::CellCount(part); ++i)
                ASSERT_EQ(image.Cell(part, i), part == c.part ? BlankOf(part) : untouched.Cell(part, i))
                    << "clearing part " << int(c.part) << ", cell " << int(part) << "/" << i;
    }
}

TEST(MemoryImage, ClearingConfigurationBlanksTheDeviceIdWord)
{
    MemoryImage image;
    image.SetConfigCell(6, QStringLiteral("0FA3"));
    image.SetConfigCell(7, QStringLiteral("21FF"));
    image.ClearConfigImage();
    EXPECT_EQ(image.ConfigCell(6), "3FFF");
    EXPECT_EQ(image.ConfigCell(7), "3FFF");
}

TEST(MemoryImage, ClearsAnnounceTheWholePartInOneSignal)
{
    MemoryImage image;
    QSignalSpy spy(&image, &MemoryImage::cellsChanged);
    image.ClearFlashImage();
    image.ClearEepromImage();
    image.ClearConfigImage();
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).value<ImagePart>(), ImagePart::Flash);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 0);
    EXPECT_EQ(spy.at(0).at(2).toInt(), 8191);
    EXPECT_EQ(spy.at(1).at(2).toInt(), 255);
    EXPECT_EQ(spy.at(2).at(2).toInt(), 7);
}

TEST(MemoryImage, CellsKeepTheirTextAsStoredAndReadByTheHexRules)
{
    // Loaded from a file (lower case), typed short, emptied in the editor.
    struct Case {
        const char* text;
        int value;
    };
    MemoryImage image;
    for (const Case& c : {Case{"003f", 0x3F}, Case{"3F", 0x3F}, Case{"", 0}, Case{"FFFF", 0xFFFF}}) {
        image.SetFlashCell(0x123, QString::fromLatin1(c.text));
        EXPECT_EQ(image.FlashCell(0x123), QString::fromLatin1(c.text));
        EXPECT_EQ(HexToWord(image.FlashCell(0x123)), c.value) << c.text;
    }
    image.SetEepromCell(0x80, QStringLiteral("a"));
    EXPECT_EQ(image.EepromCell(0x80), "a");
    EXPECT_EQ(HexToByte(image.EepromCell(0x80)), 0x0A);
}

TEST(MemoryImage, AddressesOutsideTheImageReadEmptyAndAreNeverStored)
{
    struct Case {
        ImagePart part;
        int index;
    };
    const Case outside[] = {
        {ImagePart::Flash, -1},      {ImagePart::Flash, 8192},  {ImagePart::Flash, INT_MAX},
        {ImagePart::Flash, INT_MIN}, {ImagePart::Eeprom, -1},   {ImagePart::Eeprom, 256},
        {ImagePart::Config, -1},     {ImagePart::Config, 8},    {ImagePart::Config, 0x2007},
    };
    MemoryImage image;
    FillDistinct(image);
    const QStringList before = Snapshot(image);
    QSignalSpy spy(&image, &MemoryImage::cellsChanged);
    for (const Case& c : outside) {
        image.SetCell(c.part, c.index, QStringLiteral("1234"));
        EXPECT_TRUE(image.Cell(c.part, c.index).isEmpty()) << int(c.part) << " " << c.index;
    }
    image.SetFlashCell(0x2000, QStringLiteral("1234"));
    image.SetEepromCell(0x100, QStringLiteral("12"));
    image.SetConfigCell(8, QStringLiteral("1234"));
    EXPECT_TRUE(image.FlashCell(0x2000).isEmpty());
    EXPECT_TRUE(image.EepromCell(0x100).isEmpty());
    EXPECT_TRUE(image.ConfigCell(8).isEmpty());
    EXPECT_EQ(Snapshot(image), before);
    EXPECT_EQ(spy.count(), 0);
}

TEST(MemoryImage, OriginColourChangesAreAnnouncedOnce)
{
    MemoryImage image;
    QSignalSpy spy(&image, &MemoryImage::originChanged);
    image.SetOrigin(ImagePart::Eeprom, OriginColour::Blue);
    image.SetOrigin(ImagePart::Eeprom, OriginColour::Blue);
    EXPECT_EQ(image.Origin(ImagePart::Eeprom), OriginColour::Blue);
    EXPECT_EQ(image.Origin(ImagePart::Flash), OriginColour::Black);
    EXPECT_EQ(spy.count(), 1);
}

TEST(MemoryImage, RowAddressesRunUpToTheLastRow)
{
    EXPECT_EQ(RowAddressText(ImagePart::Flash, 0), "0000");
    EXPECT_EQ(RowAddressText(ImagePart::Flash, 1), "0008");
    EXPECT_EQ(RowAddressText(ImagePart::Flash, 1023), "1FF8");
    EXPECT_EQ(RowAddressText(ImagePart::Eeprom, 1), "10");
    EXPECT_EQ(RowAddressText(ImagePart::Eeprom, 15), "F0");
    EXPECT_EQ(RowAddressText(ImagePart::Config, 0), "2000");
    EXPECT_TRUE(RowAddressText(ImagePart::Flash, 1024).isEmpty());
    EXPECT_TRUE(RowAddressText(ImagePart::Eeprom, 16).isEmpty());
    EXPECT_TRUE(RowAddressText(ImagePart::Config, 1).isEmpty());
}

// Bulk updates: a chip read writes thousands of cells one by one.
class MemoryImageBulk : public ::testing::Test {
protected:
    MemoryImage image;
    QSignalSpy spy{&image, &MemoryImage::cellsChanged};
};

TEST_F(MemoryImageBulk, DefersNotificationsToOneCoveringSignalAtTheEnd)
{
    image.SetBulkNotifyInterval(std::chrono::hours(1));
    {
        ImageBulkUpdate bulk(image);
        for (int w = 0x100; w <= 0x2FF; ++w)
            image.SetFlashCell(w, QStringLiteral("0000"));
        image.SetEepromCell(3, QStringLiteral("00"));
        EXPECT_EQ(spy.count(), 0);
    }
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<ImagePart>(), ImagePart::Flash);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 0x100);
    EXPECT_EQ(spy.at(0).at(2).toInt(), 0x2FF);
    EXPECT_EQ(spy.at(1).at(0).value<ImagePart>(), ImagePart::Eeprom);
    EXPECT_EQ(spy.at(1).at(1).toInt(), 3);
}

TEST_F(MemoryImageBulk, NestedBracketsNotifyOnlyAtTheOutermostEnd)
{
    image.SetBulkNotifyInterval(std::chrono::hours(1));
    image.BeginBulkUpdate();
    image.BeginBulkUpdate();
    image.SetConfigCell(7, QStringLiteral("0000"));
    image.EndBulkUpdate();
    EXPECT_EQ(spy.count(), 0);
    image.EndBulkUpdate();
    EXPECT_EQ(spy.count(), 1);
    image.EndBulkUpdate(); // unbalanced: ignored
    image.SetConfigCell(6, QStringLiteral("0000"));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(MemoryImageBulk, ElapsedIntervalSendsWhatIsPendingWhileTheOperationRuns)
{
    image.SetBulkNotifyInterval(std::chrono::milliseconds(0));
    ImageBulkUpdate bulk(image);
    image.SetFlashCell(5, QStringLiteral("0000"));
    image.SetFlashCell(6, QStringLiteral("0000"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(1).toInt(), 6);
}

} // namespace
