#include "clitestsupport.h"

namespace {

// Every memory of every chip, as the chips read them.
QList<int> Contents(VirtualAdapter& adapter)
{
    QList<int> all;
    for (const std::unique_ptr<VirtualChip>& each : adapter.chips()) {
        VirtualChip& chip = *each;
        for (int a = 0; a < chip.type().flashWords; ++a)
            all << chip.programWord(a);
        for (int a = 0; a < chip.type().eepromBytes; ++a)
            all << chip.eepromByte(a);
        for (int n = 0; n < 8; ++n)
            all << chip.configAreaWord(n);
    }
    return all;
}

TEST(VirtualAdapterState, KeepsEveryChipsMemoriesAcrossASaveAndALoad)
{
    VirtualAdapter saved;
    saved.chip(ChipName(kPic16f876)).setProgramWord(0x1FFF, 0x2805);      // the last word of the largest chip
    saved.chip(ChipName(kPic16f876)).setEepromByte(0xFF, 0x00);
    saved.chip(ChipName(kPic16f876)).setConfigAreaWord(0, 0x0001);        // an ID word
    saved.chip(ChipName(kPic16f628)).setProgramWord(0x0010, 0x0000);
    saved.chip(ChipName(kPic16f628)).setConfigAreaWord(7, 0x3F62);
    saved.chip(ChipName(kPic12f675)).setProgramWord(0x3FF, 0x3FFF);       // the calibration word erased
    saved.chip(ChipName(kPic12f675)).setConfigAreaWord(7, 0x01FF);        // band-gap bits 00

    VirtualAdapter loaded;
    loaded.chip(ChipName(kPic16f84)).setProgramWord(5, 0x1234);           // overwritten by the file's blank chip
    QString error;
    ASSERT_TRUE(LoadVirtualAdapterState(loaded, SaveVirtualAdapterState(saved), &error)) << error.toStdString();

    EXPECT_EQ(Contents(loaded), Contents(saved));
    EXPECT_EQ(loaded.chip(ChipName(kPic12f629)).programWord(0x3FF), 0x3480) << "an untouched chip keeps its factory word";
}

struct MalformedState {
    const char* name;
    const char* text;
    const char* error;
};

class MalformedStateFile : public ::testing::TestWithParam<MalformedState>
{
};

INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedStateFile,
    ::testing::Values(
        MalformedState{"NotAStateFile", ":00000001FF\n", "line 1:"},
        MalformedState{"CutShort", "orsenk-sim-state 1\nchip pic12f675\nflash 0000 "
                                   "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n",
                       "ends without"},
        MalformedState{"UnknownChip", "orsenk-sim-state 1\nchip pic18f452\nend\n", "line 2: unknown chip"},
        MalformedState{"ChipTwice", "orsenk-sim-state 1\nchip pic12f675\nchip pic12f675\nend\n", "line 3:"},
        MalformedState{"MemoryBeforeChip", "orsenk-sim-state 1\neeprom 00 "
                                           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\nend\n", "line 2:"},
        MalformedState{"UnalignedAddress", "orsenk-sim-state 1\nchip pic12f675\nflash 0008 "
                                           "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\nend\n",
                       "line 3: address"},
        MalformedState{"AddressBeyondTheChip", "orsenk-sim-state 1\nchip pic12f675\nflash 0400 "
                                               "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\nend\n",
                       "line 3: address"},
        MalformedState{"EepromBeyondTheChip", "orsenk-sim-state 1\nchip pic12f675\neeprom 80 "
                                              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\nend\n", "line 3: address"},
        MalformedState{"WordAbove14Bits", "orsenk-sim-state 1\nchip pic12f675\nflash 0000 "
                                          "4000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\nend\n",
                       "line 3: bad value"},
        MalformedState{"NotHex", "orsenk-sim-state 1\nchip pic12f675\nflash 0000 "
                                 "3FFG 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\nend\n",
                       "line 3: bad value"},
        MalformedState{"ShortLine", "orsenk-sim-state 1\nchip pic12f675\nflash 0000 0000 0000\nend\n", "line 3:"},
        MalformedState{"ConfigOfSevenWords", "orsenk-sim-state 1\nchip pic12f675\nconfig "
                                             "3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF\nend\n", "line 3:"},
        MalformedState{"TextAfterEnd", "orsenk-sim-state 1\nend\nchip pic12f675\n", "line 3:"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(MalformedStateFile, IsRefusedWithItsLineAndChangesNoChip)
{
    VirtualAdapter adapter;
    adapter.chip(ChipName(kPic12f675)).setProgramWord(0, 0x2805);
    QString error;
    EXPECT_FALSE(LoadVirtualAdapterState(adapter, GetParam().text, &error));
    EXPECT_TRUE(error.contains(QString::fromLatin1(GetParam().error))) << error.toStdString();
    EXPECT_EQ(adapter.chip(ChipName(kPic12f675)).programWord(0), 0x2805);
    EXPECT_EQ(adapter.chip(ChipName(kPic12f675)).programWord(1), 0x3FFF);
}

} // namespace
