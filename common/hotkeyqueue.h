#pragma once

// Hot-key actions that run after their key event has been delivered.
//
// A window looks at every key before the focused control does, and a hot key
// runs the same handler as its button. Some handlers run an event loop of
// their own: a file dialog, a chip operation that processes events between
// words, the monitor's exchange. Run from inside the key's delivery, such a
// loop can delete the control that received the key (a grid's cell editor
// closes, and is deleted, when a dialog takes the focus), and Qt then goes on
// delivering the key to the deleted control. So the window posts the action
// here, and it runs from the event loop once the key has been delivered, in
// the order the keys came.

#include <QObject>

#include <functional>

class QWidget;

class HotKeyQueue : public QObject {
public:
    explicit HotKeyQueue(QWidget* window);

    // Runs `action` once the event being delivered now has been delivered.
    // It does not run if by then the window has been closed, a dialog of the
    // program blocks the window (a key that came then would not have reached
    // the window either), or the waiting actions have been dropped.
    void post(std::function<void()> action);

    // Runs the actions waiting now, at once. An event loop that processes
    // events by hand (the monitor's exchange, between two passes) calls this
    // after each processing, so that keys take effect in the processing
    // that delivered them.
    void runWaiting();

    // Drops the actions waiting (the program is ending).
    void dropWaiting();

private:
    bool windowTakesKeys() const;

    QWidget* m_window;
    int m_waiting = 0;
    unsigned m_generation = 0; // raised when the waiting actions are dropped
};
