#include "common/windowkeys.h"

#include <QApplication>
#include <QWidget>

namespace {

// Where the platform delivers a key: to a widget that grabbed the keyboard,
// else to an open popup's focused control (or the popup), else to the
// focused control.
QWidget* FirstKeyReceiver()
{
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

// In the window, or in a popup whose owner is: a popup is a window of its
// own whose parent is the control that opened it. A dialog of the window's
// (a file dialog, an error box) is not the window's: its keys are its own.
bool BelongsTo(const QWidget* widget, const QWidget* window)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == window)
            return true;
        if (widget->isWindow() && widget->windowType() != Qt::Popup)
            return false;
    }
    return false;
}

} // namespace

bool IsWindowsKey(const QObject* receiver, const QWidget* window)
{
    if (!receiver || !receiver->isWidgetType())
        return false;
    const QWidget* first = FirstKeyReceiver();
    // With nothing of the window's focused, a key sent to the window goes to
    // the window itself.
    if (!first || !BelongsTo(first, window))
        first = window;
    return receiver == first;
}

void CloseWindowsPopup(const QWidget* window)
{
    QWidget* popup = QApplication::activePopupWidget();
    if (popup && popup != window && BelongsTo(popup, window))
        popup->close();
}
