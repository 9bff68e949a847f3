#pragma once

// Which key events are a window's own, for its hot keys.
//
// A window looks at every key before the control that has the focus, and
// its hot keys win over the control's own keys: an editable box opens its
// list on F4, a grid opens a cell's editor on F2, and a list once open would
// take the keys that follow. Those lists and menus open in windows of their
// own, but they belong to the control that opened them, so a key pressed
// while one is open is still the window's.

class QObject;
class QWidget;

// Whether `receiver` is the first to get the key event being delivered now
// and is one of `window`'s controls (or the window itself, when none of them
// has the focus), or a list or menu opened from one of them. A dialog of the
// window's is not the window's: its keys are its own. A key event reaches an
// application's event filter once for each receiver on its way up from the
// focused control to the window; this picks the first.
bool IsWindowsKey(const QObject* receiver, const QWidget* window);

// Closes a list or menu opened from one of `window`'s controls, as a click
// elsewhere does; a choice not yet made stays unmade.
void CloseWindowsPopup(const QWidget* window);
