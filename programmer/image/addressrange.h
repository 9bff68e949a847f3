#pragma once

#include <cstddef>
#include <optional>

// A range of word or byte addresses, both ends included (first <= last).
struct AddressRange {
    int first;
    int last;

    bool contains(int address) const { return address >= first && address <= last; }
    bool operator==(const AddressRange&) const = default;
};

// The span from the first to the last cell that holds something (a set
// flag, a word present), as a range; none when no cell does.
template <typename Cells>
std::optional<AddressRange> SpanOf(const Cells& cells)
{
    std::optional<AddressRange> span;
    for (int at = 0; at < int(cells.size()); ++at) {
        if (!cells[std::size_t(at)])
            continue;
        if (!span)
            span = AddressRange{at, at};
        span->last = at;
    }
    return span;
}
