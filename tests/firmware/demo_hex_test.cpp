// The demo HEX files load into orsenk's image as they stand: program words
// in their places (not byte-swapped), the configuration word the demo
// asks for, and no EEPROM data.

#include "programmer/image/hexreader.h"
#include "programmer/image/memoryimage.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct DemoHex {
    const char* file;
    const char* configWord; // from the demo's __config line
};

class DemoHexFile : public ::testing::TestWithParam<DemoHex> {};

TEST_P(DemoHexFile, LoadsIntoTheImageAsItStands)
{
    QFile file(QString(DEMO_HEX_DIR) + "/" + GetParam().file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
    MemoryImage image;
    const HexLoadResult result = ReadHexText(image, file.readAll());
    EXPECT_FALSE(result.fileError);
    EXPECT_TRUE(result.endRecordSeen);
    EXPECT_TRUE(result.flashTouched);
    EXPECT_FALSE(result.eepromTouched);
    // Reset vector: a GOTO (0x28xx..0x2Fxx) to the monitor's start-up.
    EXPECT_EQ(image.FlashCell(0).left(1), "2");
    EXPECT_GE(image.FlashCell(0).mid(1, 1), "8");
    // Interrupt vector: MOVWF 0x70, the monitor saving the program's W.
    EXPECT_EQ(image.FlashCell(4), "00F0");
    EXPECT_EQ(image.ConfigCell(7), GetParam().configWord);
}

// _INTOSC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _LVP_OFF = 0x3F50;
// _HS_OSC & _WDT_OFF & _PWRTE_ON & _LVP_OFF = 0x3F72.
INSTANTIATE_TEST_SUITE_P(Demos, DemoHexFile,
                         ::testing::Values(DemoHex{"demo-pic16f628a-9600.hex", "3F50"},
                                           DemoHex{"demo-pic16f628a-19200.hex", "3F50"},
                                           DemoHex{"demo-pic16f876a-9600.hex", "3F72"},
                                           DemoHex{"demo-pic16f876a-115200.hex", "3F72"}));

} // namespace
