#include "programmer/editor/disassembler.h"

#include "common/hextext.h"

#include <optional>

namespace {

// Table index for a word, by its high byte H and (for H = 0x00, 0x01) its
// low byte L; nothing for an undecoded word.
std::optional<int> DecodeIndex(std::uint16_t word)
{
    const int high = word >> 8;
    const int low = word & 0xFF;
    if (high == 0x00) {
        if (low >= 0x80) return 5; // movwf
        switch (low) {
        case 0x00: case 0x20: case 0x40: case 0x60: return 0; // nop
        case 0x08: return 1; // return
        case 0x09: return 2; // retfie
        case 0x63: return 3; // sleep
        case 0x64: return 4; // clrwdt
        default: return std::nullopt;
        }
    }
    if (high == 0x01) return (low & 0x80) ? 7 : 6; // clrf : clrw
    if (high <= 0x0F) return high + 6;              // subwf .. incfsz
    if (high <= 0x1F) return 22 + (high - 0x10) / 4; // bcf, bsf, btfsc, btfss
    if (high <= 0x27) return 26; // call
    if (high <= 0x2F) return 27; // goto
    if (high <= 0x33) return 28; // movlw
    if (high <= 0x37) return 29; // retlw
    switch (high) {
    case 0x38: return 30; // iorlw
    case 0x39: return 31; // andlw
    case 0x3A: return 32; // xorlw
    case 0x3C: case 0x3D: return 33; // sublw
    case 0x3E: case 0x3F: return 34; // addlw
    default: return std::nullopt; // 0x3B and 0x40..0xFF
    }
}

QString RegisterText(std::uint16_t word)
{
    return ByteToHex(std::uint8_t(word & 0x7F)) + QLatin1Char('h');
}

QString OperandText(const PicR& entry, std::uint16_t word)
{
    switch (entry.kind) {
    case kRegister:
        return QLatin1Char(' ') + RegisterText(word);
    case kRegisterDest:
        return QLatin1Char(' ') + RegisterText(word) + ((word & 0x80) ? QString() : QStringLiteral(",w"));
    case kRegisterBit:
        return QLatin1Char(' ') + RegisterText(word) + QLatin1Char(',') + QString::number((word >> 7) & 7);
    case kProgramAddress:
        return QLatin1Char(' ') + WordToHex(word & 0x7FFu, 4) + QLatin1Char('h');
    case kLiteral:
        return QLatin1Char(' ') + ByteToHex(std::uint8_t(word & 0xFF)) + QLatin1Char('h');
    default:
        return {};
    }
}

} // namespace

QString DisassembleWord(std::int32_t value)
{
    const auto word = static_cast<std::uint16_t>(value & 0xFFFF);
    const std::optional<int> index = DecodeIndex(word);
    if (!index)
        return QStringLiteral("dw ") + WordToHex(word, 4) + QLatin1Char('h');
    const PicR& entry = MnemonicTable[std::size_t(*index)];
    return QString::fromLatin1(entry.mnemonic) + OperandText(entry, word);
}
