#pragma once

// Key events as the platform reports them with a Russian keyboard layout
// active: the key of the Latin X reports the Cyrillic letter "ч" (Qt key
// 0x0427, "Ч"), and only its native codes tell which key it is.

#include <QKeyEvent>
#include <QString>

struct NativeKeyCodes {
    quint32 scanCode;
    quint32 virtualKey;
};

#if defined(Q_OS_WIN)
// Scan code 0x2D; the virtual-key code follows the key's place: VK 'X'.
inline constexpr NativeKeyCodes kRussianXKey{0x2D, 0x58};
#else
// xkb keycode 53 (Linux input code 45 + 8); the keysym is Cyrillic_che.
inline constexpr NativeKeyCodes kRussianXKey{53, 0x6DE};
#endif

inline constexpr int kCyrillicChe = 0x0427;

inline QKeyEvent RussianLayoutXKey(QEvent::Type type, Qt::KeyboardModifiers modifiers)
{
    return QKeyEvent(type, kCyrillicChe, modifiers, kRussianXKey.scanCode, kRussianXKey.virtualKey, 0,
                     QString::fromUtf8("ч"));
}
