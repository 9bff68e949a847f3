#include "common/physicalkey.h"

#include "support/layoutkeys.h"

#include <gtest/gtest.h>

namespace {

// A key event as the platform delivers it; the native codes are given for
// X11/Wayland (xkb keycode) and for Windows (virtual-key code), and the
// event carries the ones this platform reports.
struct KeyCase {
    const char* name;
    int reportedKey;
    const char* text;
    quint32 xkbKeycode;
    quint32 windowsVirtualKey;
    int expected;
};

QKeyEvent eventFor(const KeyCase& c)
{
#if defined(Q_OS_WIN)
    return QKeyEvent(QEvent::KeyPress, c.reportedKey, Qt::AltModifier, 0, c.windowsVirtualKey, 0,
                     QString::fromUtf8(c.text));
#else
    return QKeyEvent(QEvent::KeyPress, c.reportedKey, Qt::AltModifier, c.xkbKeycode, 0, 0, QString::fromUtf8(c.text));
#endif
}

class PhysicalKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(PhysicalKeyTest, namesTheKeyByItsPlaceWhenTheLayoutGivesNoLatinKey)
{
    const QKeyEvent event = eventFor(GetParam());
    EXPECT_EQ(PhysicalKey(event), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PhysicalKeyTest, testing::Values(
    KeyCase{"LatinX", Qt::Key_X, "x", 53, 0x58, Qt::Key_X},
    KeyCase{"CyrillicCheOnTheXKey", kCyrillicChe, "ч", 53, 0x58, Qt::Key_X},
    KeyCase{"CyrillicEfOnTheAKey", 0x0424, "ф", 38, 0x41, 0x0424},
    // Dvorak puts Q where QWERTY has X: that is Q, and Alt+Q is no exit.
    KeyCase{"DvorakQOnTheXKey", Qt::Key_Q, "q", 53, 0x51, Qt::Key_Q},
    KeyCase{"UnnamedKeyInTheF2Place", Qt::Key_unknown, "", 68, 0x71, Qt::Key_F2},
    KeyCase{"UnnamedKeyInTheEscPlace", 0, "", 9, 0x1B, Qt::Key_Escape},
    KeyCase{"F5NamedByTheLayout", Qt::Key_F5, "", 68, 0x71, Qt::Key_F5},
    KeyCase{"CyrillicLetterWithNoNativeCode", kCyrillicChe, "ч", 0, 0, kCyrillicChe}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
