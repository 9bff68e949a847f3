#include "common/hotkeyqueue.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

HotKeyQueue::HotKeyQueue(QWidget* window)
    : QObject(window)
    , m_window(window)
{
}

void HotKeyQueue::post(std::function<void()> action)
{
    ++m_waiting;
    // Posted to this object, a child of the window: when the window goes, the
    // posted actions go with it.
    QMetaObject::invokeMethod(
        this,
        [this, action = std::move(action), generation = m_generation] {
            if (generation != m_generation)
                return; // dropped
            --m_waiting;
            if (windowTakesKeys())
                action();
        },
        Qt::QueuedConnection);
}

void HotKeyQueue::runWaiting()
{
    if (m_waiting > 0)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void HotKeyQueue::dropWaiting()
{
    ++m_generation;
    m_waiting = 0;
}

bool HotKeyQueue::windowTakesKeys() const
{
    return m_window->isVisible() && QApplication::activeModalWidget() == nullptr;
}
