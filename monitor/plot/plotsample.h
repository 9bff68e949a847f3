#pragma once

// What the plot keeps of each frame, and the values a curve reads from it.
//
// A curve is one address of the RAM window the exchange streams, read as an
// unsigned or signed byte, or two adjacent addresses read as one 16-bit
// value, with its low byte at the address (low byte first) or its high byte
// there (high byte first). A frame gives a curve a value only when it is a
// RAM frame whose window holds every address the curve reads and every such
// byte came in time, and the host knows where that window starts: before
// frames have shown a window read to take effect the target streams a
// window of its own choosing, and its bytes belong to no address the plot
// could name.

#include "monitor/exchange/monitorframe.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct PlotSample {
    double seconds = 0;            // since the plot started, by when the host had the frame
    std::uint16_t startAddress = 0;
    bool startKnown = false;
    std::uint8_t count = 0;
    std::uint8_t present = 0;      // bit k: byte k came in time
    bool halted = false;
    bool eeprom = false;
    bool followsLoss = false;      // frames may have gone by unread before this one
    std::array<std::uint8_t, kLargestWindow> bytes{};

    static PlotSample Of(const MonitorFrame& frame, double seconds);
};

enum class ValueFormat { Unsigned8, Signed8, Word16LowFirst, Word16HighFirst };

inline constexpr std::array<ValueFormat, 4> kValueFormats{ValueFormat::Unsigned8, ValueFormat::Signed8,
                                                          ValueFormat::Word16LowFirst, ValueFormat::Word16HighFirst};

// How many adjacent addresses a format reads.
constexpr int AddressesRead(ValueFormat format)
{
    return format == ValueFormat::Word16LowFirst || format == ValueFormat::Word16HighFirst ? 2 : 1;
}

struct CurveChoice {
    int address = 0;
    ValueFormat format = ValueFormat::Unsigned8;
    bool operator==(const CurveChoice&) const = default;
};

std::optional<double> CurveValue(const PlotSample& sample, const CurveChoice& curve);

// The format as the plot's format boxes list it.
QString FormatCaption(ValueFormat format);
// The curve as its legend names it: its address (or two), and how it is read.
QString CurveName(const CurveChoice& curve);
