#pragma once

// Where the parts of a chip lie in an Intel HEX file of this system: program
// word w at byte address 2w (below kHexConfigBase), configuration word n at
// kHexConfigBase + 2n, EEPROM byte b at kHexEepromBase + 2b.

inline constexpr int kHexConfigBase = 0x4000;
inline constexpr int kHexConfigEnd = 0x4010;   // the byte after the configuration area
inline constexpr int kHexEepromBase = 0x4200;
