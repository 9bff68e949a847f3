#pragma once

// Hot keys belong to a place on the keyboard, not to a character. Our users
// type with a Russian layout active, where the X key reports the Cyrillic
// letter "ч" and Alt+X would otherwise go unnoticed.

class QKeyEvent;

// The key that `event` is on a Latin layout, as a Qt::Key: the key Qt reports
// when the layout names a Latin letter, a digit or a key without a character
// (Esc, the F-keys); otherwise, for the hot keys X, Esc and F1 to F12, the key
// found by the platform's native code of the physical key; otherwise the key
// Qt reports.
int PhysicalKey(const QKeyEvent& event);
