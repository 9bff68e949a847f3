#include "monitor/gpsim/gpsimchips.h"

#include <array>

namespace {
// Pins: the data sheets' USART pins (RX, TX). EEPROM sizes: the data sheets
// (DS40044 for the 627a/628a/648a, DS30487 for the 87/88, DS39582 for the
// 87xa, DS41291 for the 88x, DS41262 for the 687/689/690), as gputils'
// linker scripts also give them. Clocks: the 628a family on its internal
// 4 MHz, the 87/88, 88x and 68x/690 on their internal 8 MHz, the 87xa on a
// 20 MHz crystal.
constexpr std::array kChips{
    GpsimChip{"pic16f627a", "p16f627a", "portb2", "portb1", 4000000, 128},
    GpsimChip{"pic16f628a", "p16f628a", "portb2", "portb1", 4000000, 128},
    GpsimChip{"pic16f648a", "p16f648a", "portb2", "portb1", 4000000, 256},
    GpsimChip{"pic16f87", "p16f87", "portb5", "portb2", 8000000, 256},
    GpsimChip{"pic16f88", "p16f88", "portb5", "portb2", 8000000, 256},
    GpsimChip{"pic16f873a", "p16f873a", "portc6", "portc7", 20000000, 128},
    GpsimChip{"pic16f874a", "p16f874a", "portc6", "portc7", 20000000, 128},
    GpsimChip{"pic16f876a", "p16f876a", "portc6", "portc7", 20000000, 256},
    GpsimChip{"pic16f877a", "p16f877a", "portc6", "portc7", 20000000, 256},
    GpsimChip{"pic16f882", "p16f882", "portc6", "portc7", 8000000, 128},
    GpsimChip{"pic16f883", "p16f883", "portc6", "portc7", 8000000, 256},
    GpsimChip{"pic16f884", "p16f884", "portc6", "portc7", 8000000, 256},
    GpsimChip{"pic16f886", "p16f886", "portc6", "portc7", 8000000, 256},
    GpsimChip{"pic16f887", "p16f887", "portc6", "portc7", 8000000, 256},
    GpsimChip{"pic16f687", "p16f687", "portb7", "portb5", 8000000, 256},
    GpsimChip{"pic16f689", "p16f689", "portb7", "portb5", 8000000, 256},
    GpsimChip{"pic16f690", "p16f690", "portb7", "portb5", 8000000, 256},
};
} // namespace

std::optional<GpsimChip> FindGpsimChip(const QString& name)
{
    QString wanted = name.toLower();
    if (wanted.startsWith(QLatin1String("pic")))
        wanted.remove(0, 3);
    else if (wanted.startsWith(QLatin1Char('p')))
        wanted.remove(0, 1);
    for (const GpsimChip& chip : kChips) {
        if (QLatin1String(chip.processor + 1) == wanted)
            return chip;
    }
    return std::nullopt;
}

QStringList GpsimChipNames()
{
    QStringList names;
    for (const GpsimChip& chip : kChips)
        names << QString::fromLatin1(chip.name);
    return names;
}
