#include "common/physicalkey.h"

#include <QKeyEvent>

#include <algorithm>
#include <iterator>

namespace {

// The native codes of the hot keys' physical keys. X11 and Wayland report
// the xkb keycode (the Linux input code + 8) as the native scan code; Windows
// reports a virtual-key code that follows the place of the key under
// Cyrillic layouts.
struct NativeKey {
    Qt::Key key;
    quint32 xkbKeycode;
    quint32 windowsVirtualKey;
};

constexpr NativeKey kNativeKeys[] = {
    {Qt::Key_Escape, 9, 0x1B},
    {Qt::Key_F1, 67, 0x70},
    {Qt::Key_F2, 68, 0x71},
    {Qt::Key_F3, 69, 0x72},
    {Qt::Key_F4, 70, 0x73},
    {Qt::Key_F5, 71, 0x74},
    {Qt::Key_F6, 72, 0x75},
    {Qt::Key_F7, 73, 0x76},
    {Qt::Key_F8, 74, 0x77},
    {Qt::Key_F9, 75, 0x78},
    {Qt::Key_F10, 76, 0x79},
    {Qt::Key_F11, 95, 0x7A},
    {Qt::Key_F12, 96, 0x7B},
    {Qt::Key_X, 53, 0x58},
};

// A key the layout itself names as we know it: an ASCII character or a key
// without a character. Another layout's letter at the place of X (Dvorak's
// Q, say) is that letter, not X.
bool layoutNamesTheKey(int key)
{
    return (key > 0 && key < 0x80) || (key >= Qt::Key_Escape && key != Qt::Key_unknown);
}

bool matchesNativeCode(const QKeyEvent& event, const NativeKey& native)
{
#if defined(Q_OS_WIN)
    return event.nativeVirtualKey() == native.windowsVirtualKey;
#elif defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    return event.nativeScanCode() == native.xkbKeycode;
#else
    Q_UNUSED(event);
    Q_UNUSED(native);
    return false;
#endif
}

} // namespace

int PhysicalKey(const QKeyEvent& event)
{
    const int reported = event.key();
    if (layoutNamesTheKey(reported))
        return reported;
    const auto* found = std::find_if(std::begin(kNativeKeys), std::end(kNativeKeys),
                                     [&event](const NativeKey& native) { return matchesNativeCode(event, native); });
    return found != std::end(kNativeKeys) ? found->key : reported;
}
