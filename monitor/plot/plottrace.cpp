#include "monitor/plot/plottrace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kBreak = std::numeric_limits<double>::quiet_NaN();

// The samples a view from `from` to `to` needs: those inside it, and one
// on either side, so that lines run to its edges.
struct SampleRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

SampleRange SamplesFor(const PlotHistory& history, double from, double to)
{
    SampleRange range;
    range.begin = history.FirstAtOrAfter(from);
    if (range.begin > 0)
        --range.begin;
    range.end = std::min(history.FirstAtOrAfter(to) + 1, history.Size());
    return range;
}

double ColumnWidth(double from, double to, int columns)
{
    return (to - from) / std::max(columns, 1);
}

// The lowest and highest value of one pixel column, in the order they came.
class Column {
public:
    bool Open() const { return m_open; }
    long Index() const { return m_index; }

    void Add(long index, double seconds, double value)
    {
        if (!m_open) {
            m_open = true;
            m_index = index;
            m_low = m_high = TracePoint{seconds, value};
            return;
        }
        if (value < m_low.value)
            m_low = TracePoint{seconds, value};
        if (value > m_high.value)
            m_high = TracePoint{seconds, value};
    }

    void FlushInto(std::vector<TracePoint>& trace)
    {
        if (!m_open)
            return;
        m_open = false;
        const bool lowFirst = m_low.seconds <= m_high.seconds;
        trace.push_back(lowFirst ? m_low : m_high);
        if (m_low.seconds != m_high.seconds)
            trace.push_back(lowFirst ? m_high : m_low);
    }

private:
    bool m_open = false;
    long m_index = 0;
    TracePoint m_low;
    TracePoint m_high;
};

void BreakAt(std::vector<TracePoint>& trace, double seconds)
{
    if (!trace.empty() && !std::isnan(trace.back().value))
        trace.push_back(TracePoint{seconds, kBreak});
}
} // namespace

std::vector<TracePoint> TraceOf(const PlotHistory& history, const CurveChoice& curve, double from, double to,
                                int columns)
{
    std::vector<TracePoint> trace;
    const SampleRange range = SamplesFor(history, from, to);
    const double width = ColumnWidth(from, to, columns);
    Column column;
    double previous = from;
    for (std::size_t i = range.begin; i < range.end; ++i) {
        const PlotSample& sample = history.At(i);
        const auto value = CurveValue(sample, curve);
        if (!value || sample.followsLoss) {
            column.FlushInto(trace);
            // After lost frames the break lies between the two frames seen.
            BreakAt(trace, value ? (previous + sample.seconds) / 2 : sample.seconds);
        }
        previous = sample.seconds;
        if (!value)
            continue;
        const long index = width > 0 ? static_cast<long>(std::floor((sample.seconds - from) / width)) : 0;
        if (column.Open() && index != column.Index())
            column.FlushInto(trace);
        column.Add(index, sample.seconds, *value);
    }
    column.FlushInto(trace);
    return trace;
}

std::vector<TimeSpan> HaltedPeriods(const PlotHistory& history, double from, double to, int columns)
{
    std::vector<TimeSpan> periods;
    const SampleRange range = SamplesFor(history, from, to);
    const double width = ColumnWidth(from, to, columns);
    bool inPeriod = false;
    for (std::size_t i = range.begin; i < range.end; ++i) {
        const PlotSample& sample = history.At(i);
        if (inPeriod && !sample.followsLoss)
            periods.back().to = sample.seconds; // halted until this frame came
        inPeriod = inPeriod && !sample.followsLoss && sample.halted;
        if (!sample.halted || inPeriod)
            continue;
        inPeriod = true;
        if (!periods.empty() && sample.seconds - periods.back().to < width)
            periods.back().to = sample.seconds;
        else
            periods.push_back(TimeSpan{sample.seconds, sample.seconds});
    }
    return periods;
}
