#include "testoperationhost.h"

namespace {

class ReadChipTest : public ChipOpsTest
{
protected:
    VirtualChip& chip = use(5);

    void SetUp() override
    {
        chip.setProgramWord(0x000, 0x2805);
        chip.setProgramWord(0x3FE, 0x0123);
        chip.setProgramWord(0x3FF, 0x3480);
        chip.setEepromByte(0x10, 0x55);
        chip.setEepromByte(0x7F, 0x0A);
        chip.setConfigAreaWord(0, 0x0001);
        chip.setConfigAreaWord(7, 0x31A4);
        chip.startTrace();
    }

    // Esc is pressed when the operation processes messages for the n-th time
    // after `status` was shown.
    void pressEscAfter(const QString& status, int n)
    {
        host.duringOperation = [this, status, n, seen = 0]() mutable {
            if (!host.statuses.isEmpty() && host.statuses.last() == status && ++seen == n)
                host.abort = true;
        };
    }

    int count(const QString& command) const
    {
        return chip.traceText().split(' ').count(command);
    }
};

TEST_F(ReadChipTest, DefaultsReadFlashConfigurationAreaAndEeprom)
{
    host.abort = true;  // Esc pressed while idle does not stop the next read
    readChip();

    EXPECT_EQ(host.statuses, (QStringList{ru("Чтение Flash"), ru("Чтение EEprom"), ru("PIC считан")}));
    EXPECT_EQ(count("04"), 1024 + 8);
    EXPECT_EQ(count("05"), 128);
    EXPECT_EQ(host.memory.FlashCell(0), "2805");
    EXPECT_EQ(host.memory.FlashCell(0x3FF), "3480");
    EXPECT_EQ(host.memory.FlashCell(0x400), "3FFF") << "untouched";
    EXPECT_EQ(host.memory.ConfigCell(0), "0001");
    EXPECT_EQ(host.memory.ConfigCell(7), "31A4");
    EXPECT_EQ(host.memory.ConfigCell(6), "0FC4");
    EXPECT_EQ(host.memory.EepromCell(0x10), "55") << "the upper six bits of the reply are dropped";
    EXPECT_EQ(host.memory.EepromCell(0x7F), "0A");
    EXPECT_EQ(host.calibrationText, "80");
    EXPECT_EQ(host.calibrationOrigin, OriginColour::Blue);
    EXPECT_EQ(host.idOrigin, OriginColour::Blue);
    EXPECT_EQ(host.fileName, "h000.hex");
    for (ImagePart part : {ImagePart::Flash, ImagePart::Eeprom, ImagePart::Config})
        EXPECT_EQ(host.memory.Origin(part), OriginColour::Blue);
    EXPECT_GE(host.showConfigWordCalls, 1);

    // Every 16th address, Flash then EEPROM; the bar reaches 100 in each part.
    QStringList expectedAddresses;
    for (int i = 0; i < 1024; i += 16)
        expectedAddresses << WordToHex(std::uint32_t(i), 4);
    for (int i = 0; i < 128; i += 16)
        expectedAddresses << WordToHex(std::uint32_t(i), 4);
    EXPECT_EQ(host.addressTexts, expectedAddresses);
    EXPECT_EQ(host.progressValues.count(100), 2);
    EXPECT_FALSE(host.progressVisible);
    EXPECT_FALSE(host.addressVisible);
    EXPECT_TRUE(portClosed());
    EXPECT_FALSE(link.ChipBusy());
}

TEST_F(ReadChipTest, FlashBoxClearReadsConfigurationAreaAndEepromOnly)
{
    read.flashLast.reset();
    readChip();
    EXPECT_EQ(host.statuses, (QStringList{ru("Чтение EEprom"), ru("PIC считан")}));
    EXPECT_EQ(count("04"), 8);
    EXPECT_EQ(host.memory.FlashCell(0), "3FFF");
    EXPECT_EQ(host.memory.ConfigCell(7), "31A4");
    EXPECT_EQ(host.memory.EepromCell(0x10), "55");
}

TEST_F(ReadChipTest, EepromBoxClearLeavesTheEepromAlone)
{
    read.eepromLast.reset();
    readChip();
    EXPECT_EQ(host.statuses, (QStringList{ru("Чтение Flash"), ru("PIC считан")}));
    EXPECT_EQ(count("05"), 0);
    EXPECT_EQ(count("on"), 1) << "no restart for the EEPROM";
    EXPECT_EQ(host.memory.EepromCell(0x10), "FF");
    EXPECT_EQ(host.memory.Origin(ImagePart::Eeprom), OriginColour::Black);
}

TEST_F(ReadChipTest, EscDuringTheFlashKeepsTheWordsReadAndSkipsTheRest)
{
    host.memory.SetFlashCell(0x3FE, QStringLiteral("1111"));
    host.memory.SetConfigCell(7, QStringLiteral("2222"));
    pressEscAfter(ru("Чтение Flash"), 5);  // after word 4
    readChip();

    EXPECT_EQ(host.statuses.last(), ru("Чтение Flash прервано"));
    EXPECT_EQ(host.memory.FlashCell(0), "2805");
    EXPECT_EQ(host.memory.FlashCell(0x3FE), "1111");
    EXPECT_EQ(host.memory.ConfigCell(7), "2222");
    EXPECT_EQ(count("04"), 5);
    EXPECT_EQ(count("05"), 0);
    EXPECT_FALSE(host.progressVisible);
    EXPECT_TRUE(portClosed());
    EXPECT_FALSE(link.ChipBusy());
}

TEST_F(ReadChipTest, EscDuringTheEepromKeepsFlashAndConfigurationComplete)
{
    host.memory.SetEepromCell(0x7F, QStringLiteral("77"));
    pressEscAfter(ru("Чтение EEprom"), 0x11);  // after byte 0x10
    readChip();

    EXPECT_EQ(host.statuses.last(), ru("Чтение EEprom прервано"));
    EXPECT_EQ(host.memory.FlashCell(0x3FE), "0123");
    EXPECT_EQ(host.memory.ConfigCell(7), "31A4");
    EXPECT_EQ(host.memory.EepromCell(0x10), "55");
    EXPECT_EQ(host.memory.EepromCell(0x7F), "77");
    EXPECT_TRUE(portClosed());
}

// The limits left to us: a one-word read ends its bar at 100; a limit with
// an unfilled place skips that memory; a limit beyond the image reads up to
// the image's last cell and stores nothing beyond it.
TEST_F(ReadChipTest, OneWordReadShowsAFullBar)
{
    read.flashLast = 0;
    read.eepromLast = 0;
    readChip();
    EXPECT_EQ(count("04"), 1 + 8);
    EXPECT_EQ(count("05"), 1);
    EXPECT_EQ(host.progressValues, (QList<int>{0, 100, 0, 100}));
    EXPECT_EQ(host.statuses.last(), ru("PIC считан"));
}

TEST_F(ChipOpsTest, ReadLimitBeyondTheImageStopsAtTheImagesLastCell)
{
    VirtualChip& chip = use(0);  // 8192 words
    chip.setProgramWord(0x1FFF, 0x0777);
    read.flashLast = 0xFFFF;
    read.eepromLast.reset();
    readChip();
    EXPECT_EQ(chip.traceText().split(' ').count("04"), 8192 + 8);
    EXPECT_EQ(host.memory.FlashCell(0x1FFF), "0777");
    EXPECT_EQ(host.progressValues.last(), 100);
    EXPECT_EQ(host.statuses.last(), ru("PIC считан"));
}

TEST_F(ChipOpsTest, ReadBeyondTheChipsMemoryShowsTheChipsWrappedWords)
{
    VirtualChip& chip = use(5);  // 1024 words
    chip.setProgramWord(0, 0x2805);
    read.flashLast = 0x400;
    read.eepromLast.reset();
    readChip();
    EXPECT_EQ(host.memory.FlashCell(0x400), "2805");
}

} // namespace
