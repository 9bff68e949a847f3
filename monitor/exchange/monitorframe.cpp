#include "monitor/exchange/monitorframe.h"

#include <algorithm>

void FrameObservers::Add(FrameObserver& observer)
{
    if (std::find(m_observers.begin(), m_observers.end(), &observer) == m_observers.end())
        m_observers.push_back(&observer);
}

void FrameObservers::Remove(FrameObserver& observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), &observer), m_observers.end());
}

void FrameObservers::Deliver(const MonitorFrame& frame) const
{
    // A copy: an observer may stop observing when it is told.
    const std::vector<FrameObserver*> observers = m_observers;
    for (FrameObserver* observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->FrameArrived(frame);
    }
}
