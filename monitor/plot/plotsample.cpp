#include "monitor/plot/plotsample.h"

#include "common/hextext.h"

PlotSample PlotSample::Of(const MonitorFrame& frame, double seconds)
{
    PlotSample sample;
    sample.seconds = seconds;
    sample.startAddress = static_cast<std::uint16_t>(frame.startAddress);
    sample.startKnown = frame.startKnown;
    sample.count = static_cast<std::uint8_t>(frame.Count());
    sample.halted = frame.Halted();
    sample.eeprom = frame.Eeprom();
    sample.followsLoss = frame.followsLoss;
    for (int k = 0; k < frame.Count() && k < kLargestWindow; ++k) {
        const auto& byte = frame.bytes[static_cast<std::size_t>(k)];
        if (!byte)
            continue;
        sample.present = static_cast<std::uint8_t>(sample.present | (1u << k));
        sample.bytes[static_cast<std::size_t>(k)] = *byte;
    }
    return sample;
}

std::optional<double> CurveValue(const PlotSample& sample, const CurveChoice& curve)
{
    if (sample.eeprom || !sample.startKnown)
        return std::nullopt;
    const int first = curve.address - sample.startAddress;
    const int last = first + AddressesRead(curve.format) - 1;
    if (first < 0 || last >= sample.count)
        return std::nullopt;
    for (int k = first; k <= last; ++k) {
        if (!(sample.present & (1u << k)))
            return std::nullopt;
    }
    const std::uint8_t at = sample.bytes[static_cast<std::size_t>(first)];
    switch (curve.format) {
    case ValueFormat::Unsigned8: return at;
    case ValueFormat::Signed8: return static_cast<std::int8_t>(at);
    case ValueFormat::Word16LowFirst: return at | (sample.bytes[static_cast<std::size_t>(last)] << 8);
    case ValueFormat::Word16HighFirst: return (at << 8) | sample.bytes[static_cast<std::size_t>(last)];
    }
    return std::nullopt;
}

QString FormatCaption(ValueFormat format)
{
    switch (format) {
    case ValueFormat::Unsigned8: return QString::fromUtf8("8 бит");
    case ValueFormat::Signed8: return QString::fromUtf8("8 бит со знаком");
    case ValueFormat::Word16LowFirst: return QString::fromUtf8("16 бит, младший первым");
    case ValueFormat::Word16HighFirst: return QString::fromUtf8("16 бит, старший первым");
    }
    return {};
}

QString CurveName(const CurveChoice& curve)
{
    // Addresses as the window's fields show them: three hex digits.
    const auto address = [](int a) { return WordToHex(static_cast<std::uint32_t>(a), 3); };
    const QString first = address(curve.address);
    switch (curve.format) {
    case ValueFormat::Unsigned8: return first;
    case ValueFormat::Signed8: return first + QString::fromUtf8(" со знаком");
    case ValueFormat::Word16LowFirst:
        return first + "-" + address(curve.address + 1) + QString::fromUtf8(", младший первым");
    case ValueFormat::Word16HighFirst:
        return first + "-" + address(curve.address + 1) + QString::fromUtf8(", старший первым");
    }
    return first;
}
