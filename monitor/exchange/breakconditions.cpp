#include "monitor/exchange/breakconditions.h"

namespace {
constexpr int kCheckPoints = 8;

void TestCheckPoint(const BreakSettings& s, int address, std::uint8_t value, BreakHits& hits)
{
    if (s.HpMask == 0 || value >= kCheckPoints || s.hpAddress != address)
        return;
    const auto bit = static_cast<std::uint8_t>(1u << value);
    if ((s.HpMask & bit) == 0)
        return;
    hits.hpLamps |= bit;
    hits.halt = true;
}

void TestBits(const BreakSettings& s, int address, std::uint8_t value, BreakHits& hits)
{
    if (s.HbMask == 0 || s.hbAddress != address)
        return;
    const std::uint8_t watched = s.haltOnOne ? value : static_cast<std::uint8_t>(~value);
    const auto matched = static_cast<std::uint8_t>(watched & s.HbMask);
    if (matched == 0)
        return;
    hits.hbLamps |= matched;
    hits.halt = true;
}

void TestValue(const BreakSettings& s, int address, std::uint8_t value, BreakHits& hits)
{
    if (!(s.less || s.equal || s.greater || s.notEqual) || s.hvAddress != address)
        return;
    const std::uint8_t w = s.hvValue;
    const bool less = s.less && value < w;
    const bool equal = s.equal && value == w;
    const bool greater = s.greater && value > w;
    const bool notEqual = s.notEqual && value != w;
    if (!(less || equal || greater || notEqual))
        return;
    hits.halt = true;
    hits.lessLamp |= less;
    hits.equalLamp |= equal;
    hits.greaterLamp |= greater;
    hits.notEqualLamp |= notEqual;
}
} // namespace

BreakHits EvaluateBreaks(const BreakSettings& settings, int address, std::uint8_t value)
{
    BreakHits hits;
    TestCheckPoint(settings, address, value, hits);
    TestBits(settings, address, value, hits);
    TestValue(settings, address, value, hits);
    return hits;
}
