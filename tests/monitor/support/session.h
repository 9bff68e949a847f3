#pragma once

// Drives a window while its exchange loop runs inside a handler: the steps
// run from a timer, so they happen in the loop's event processing, between
// two passes, one step at a time as its condition comes true. After the
// last step, or when the time limit runs out, `stop` ends the exchange.

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class Session {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    Session(std::vector<Step> steps, std::function<void()> stop,
            std::chrono::milliseconds limit = std::chrono::seconds(20))
        : m_steps(std::move(steps))
        , m_stop(std::move(stop))
        , m_limit(limit)
    {
        m_timer.setInterval(std::chrono::milliseconds(2));
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_clock.start();
        m_timer.start();
    }

    // A step that acts, and acts again every `interval` until `done`: a
    // request can be lost on a busy machine (the target was not listening
    // when it came), and a user would click again.
    static Step RepeatUntil(std::function<void()> act, std::function<bool()> done,
                            std::chrono::milliseconds interval = std::chrono::milliseconds(300))
    {
        auto clock = std::make_shared<QElapsedTimer>();
        return Step{[=] {
                        if (done())
                            return true;
                        if (!clock->isValid() || clock->elapsed() >= interval.count()) {
                            clock->start();
                            act();
                        }
                        return false;
                    },
                    {}};
    }

    bool Finished() const { return m_next == m_steps.size(); }
    // The step that was waited for when time ran out.
    std::size_t StepReached() const { return m_next; }

private:
    void Tick()
    {
        if (!Finished() && m_clock.elapsed() < m_limit.count()) {
            Step& step = m_steps[m_next];
            if (!step.ready || step.ready()) {
                ++m_next;
                if (step.act)
                    step.act();
            }
            if (!Finished())
                return;
        }
        m_timer.stop();
        m_stop();
    }

    std::vector<Step> m_steps;
    std::function<void()> m_stop;
    std::chrono::milliseconds m_limit;
    std::size_t m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
