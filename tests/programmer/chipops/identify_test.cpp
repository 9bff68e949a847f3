#include "testoperationhost.h"

namespace {

struct IdentifyCase {
    const char* name;
    int socketPosition;
    std::optional<quint16> deviceId;  // none: the chip's own
    bool emptySocket;
    int selected;            // the chip table's row applied; -1: none
    const char* boxText;     // "": left as it was
    bool statusRead;         // "Тип PIC считан" shown
};

class Identify : public ChipOpsTest, public ::testing::WithParamInterface<IdentifyCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    DeviceIds, Identify,
    ::testing::Values(IdentifyCase{"EmptySocket", 9, std::nullopt, true, -1, "pic XXX", false},
                      IdentifyCase{"Pic16f84HasNoId", 9, std::nullopt, false, -1, "pic XXX", false},
                      IdentifyCase{"Pic12f675Rev4", 9, 0x0FC4, false, 5, "pic12f675", true},
                      IdentifyCase{"Pic16f877", 0, 0x09A3, false, 0, "pic16f877", true},
                      IdentifyCase{"Pic16f876aShowsItsOwnName", 1, std::nullopt, false, 1, "pic16f876a", true},
                      IdentifyCase{"Pic16f630", 6, std::nullopt, false, 6, "pic16f630", true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(Identify, ReadsTheConfigurationAreaAndAppliesTheChip)
{
    const IdentifyCase& c = GetParam();
    VirtualChip& chip = use(c.socketPosition);
    chip.setDeviceIdOverride(c.deviceId);
    adapter.setSocketEmpty(c.emptySocket);

    identifyChip();

    const quint16 id = c.emptySocket ? 0x3FFF : chip.configAreaWord(6);
    EXPECT_EQ(host.memory.ConfigCell(6), WordToHex(id, 4));
    if (c.emptySocket) {
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(host.memory.ConfigCell(n), "3FFF") << n;
    }
    EXPECT_EQ(host.selectedChip, c.selected < 0 ? nullptr : &Chips()[std::size_t(c.selected)]);
    EXPECT_EQ(host.chipBoxText, QString::fromLatin1(c.boxText));
    EXPECT_EQ(host.memory.Origin(ImagePart::Config), OriginColour::Blue);
    EXPECT_EQ(host.idOrigin, OriginColour::Blue);
    QStringList expected{QString()};
    if (c.statusRead)
        expected << ru("Тип PIC считан");
    EXPECT_EQ(host.statuses, expected);
    EXPECT_FALSE(link.ChipBusy());
    EXPECT_TRUE(portClosed());
    if (!c.emptySocket) {
        EXPECT_TRUE(chip.traceText().startsWith("on 00 <3FFF 04 >")) << chip.traceText().toStdString();
    }
}

TEST_F(ChipOpsTest, IdentificationDuringAReadDoesNothingAndTheReadGoesOn)
{
    VirtualChip& chip = use(5);
    chip.setProgramWord(0x20, 0x2805);
    int calls = 0;
    host.duringOperation = [&] {
        if (++calls == 10)
            identifyChip();
    };
    readChip();

    EXPECT_EQ(host.selectedChip, nullptr);
    EXPECT_EQ(host.statuses, (QStringList{ru("Чтение Flash"), ru("Чтение EEprom"), ru("PIC считан")}));
    EXPECT_EQ(host.memory.FlashCell(0x20), "2805");
    EXPECT_EQ(chip.traceText().count("on"), 2) << "one power-up at the open, one at the EEPROM restart";
}

TEST_F(ChipOpsTest, IdentificationWithoutAdapterChangesNothing)
{
    use(5);
    adapter.setNoAdapter(true);
    host.memory.SetConfigCell(6, QStringLiteral("1234"));
    identifyChip();
    EXPECT_EQ(host.statuses, (QStringList{QString(), ru("Нет связи")}));
    EXPECT_EQ(host.memory.ConfigCell(6), "1234");
    EXPECT_EQ(host.memory.Origin(ImagePart::Config), OriginColour::Black);
    EXPECT_FALSE(link.ChipBusy());
}

} // namespace
