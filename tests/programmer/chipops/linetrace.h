#pragma once

// Reading the virtual adapter's timestamped line trace of a connection: the
// open, the program-mode restarts and the end, with the waits between their
// line calls.

#include "programmer/adapter/virtualadapter.h"

#include <QStringList>

#include <chrono>
#include <vector>

class LineTrace
{
public:
    using Duration = LineEvent::Clock::duration;

    explicit LineTrace(const VirtualAdapter& adapter)
        : m_events(adapter.lineTrace()), m_words(adapter.lineTraceWords())
    {
    }

    const QStringList& words() const { return m_words; }

    // The time from event i to the next one.
    Duration gapAfter(qsizetype i) const
    {
        return m_events.at(static_cast<std::size_t>(i + 1)).at - m_events.at(static_cast<std::size_t>(i)).at;
    }

    // The open of the first connection: the line calls up to the end of the
    // link check, and the waits between them.
    struct Open {
        QStringList calls;       // "rts0 dtr0 brk0 rts1 dtr1 dsr1 dtr0" for a working adapter
        Duration allLow{};       // from the last clear to RTS rising
        Duration afterRts{};     // from RTS rising to the link check
        Duration afterCheck{};   // from the link check's end to the next call
    };
    Open open() const
    {
        const qsizetype at = m_words.indexOf(QStringLiteral("open"));
        Open open;
        if (at < 0 || at + 8 >= m_words.size())
            return open;
        open.calls = m_words.mid(at + 1, 7);
        open.allLow = gapAfter(at + 3);
        open.afterRts = gapAfter(at + 4);
        open.afterCheck = gapAfter(at + 7);
        return open;
    }

    // Each return to program mode inside a connection: RTS rising after its
    // two clears, which are the calls right before it.
    struct Restart {
        QStringList clears;    // e.g. "dtr0 rts0"
        Duration linesLow{};   // from the second clear to RTS rising
        Duration afterRts{};   // from RTS rising to the next call
    };
    std::vector<Restart> restarts() const
    {
        std::vector<Restart> found;
        const qsizetype first = m_words.indexOf(QStringLiteral("rts1"));  // the open's
        for (qsizetype k = first + 1; k + 1 < m_words.size(); ++k) {
            if (m_words[k] == QStringLiteral("rts1"))
                found.push_back(Restart{m_words.mid(k - 2, 2), gapAfter(k - 1), gapAfter(k)});
        }
        return found;
    }

    // The two line calls that end the last connection, before the close.
    QStringList endClears() const
    {
        const qsizetype close = m_words.lastIndexOf(QStringLiteral("close"));
        return close >= 2 ? m_words.mid(close - 2, 2) : QStringList();
    }

private:
    const std::vector<LineEvent>& m_events;
    QStringList m_words;
};

// The time from a chip event to the chip's next event (a command's wait).
inline LineEvent::Clock::duration GapToNextChipEvent(const std::vector<ChipEvent>& trace, std::size_t i)
{
    return trace.at(i + 1).at - trace.at(i).at;
}
