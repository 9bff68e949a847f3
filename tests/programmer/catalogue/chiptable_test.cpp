#include "programmer/catalogue/chiptable.h"

#include <gtest/gtest.h>

namespace {

// The chip box lists the rows in the table's order; its first ten positions
// are the ones identification and every saved habit of the user rely on.
TEST(ChipTable, keepsTheTenFirstChipsInTheirOrderAndTheNewOnesAfter)
{
    const QStringList first = ChipNames().mid(0, 10);
    EXPECT_EQ(first, (QStringList{"pic16f876", "pic16f876a", "pic16f628", "pic16f628a", "pic12f629", "pic12f675",
                                  "pic16f630", "pic16f676", "pic16f84a", "pic16f84"}));
    EXPECT_EQ(&DefaultChip(), &Chips()[5]);
    EXPECT_EQ(ChipNames().mid(10), (QStringList{"pic16f627a", "pic16f648a", "pic16f873a", "pic16f874a"}));
}

struct DeviceIdCase {
    quint16 deviceId;
    const char* row;         // null: no chip
    const char* deviceName;
};

TEST(ChipTable, findsTheChipOfADeviceIdWhateverItsRevision)
{
    const DeviceIdCase cases[] = {
        {0x0FC4, "pic12f675", "pic12f675"},    // revision 4
        {0x09A3, "pic16f876", "pic16f877"},    // shares the pic16f876's row
        {0x0E3F, "pic16f876a", "pic16f877a"},  // revision bits all set
        {0x0560, "pic16f84a", "pic16f84a"},
        {0x10C1, "pic16f630", "pic16f630"},
        {0x1042, "pic16f627a", "pic16f627a"},
        {0x1100, "pic16f648a", "pic16f648a"},
        {0x0E44, "pic16f873a", "pic16f873a"},
        {0x0E7F, "pic16f874a", "pic16f874a"},
        {0x3FE0, nullptr, nullptr},           // an empty socket reads 3FFF
        {0x0000, nullptr, nullptr},
    };
    for (const DeviceIdCase& c : cases) {
        SCOPED_TRACE(c.deviceId);
        const std::optional<IdentifiedChip> found = ChipForDeviceId(c.deviceId);
        ASSERT_EQ(found.has_value(), c.row != nullptr);
        if (found) {
            EXPECT_EQ(QString::fromLatin1(found->chip->name), c.row);
            EXPECT_EQ(found->deviceName, c.deviceName);
        }
    }
    EXPECT_FALSE(ChipNamed("pic16f84").hasDeviceId());
}

TEST(ChipTable, findsRowsByNameInAnyCase)
{
    EXPECT_EQ(FindChip("PIC16F628A"), &ChipNamed("pic16f628a"));
    EXPECT_EQ(FindChip("pic16f877"), nullptr) << "a device, not a row";
    EXPECT_EQ(FindChip(""), nullptr);
}

} // namespace
