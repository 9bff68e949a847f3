#pragma once

// Disassembler for one program word of the 14-bit PIC12/PIC16 core: the 35
// base instructions with hexadecimal operands ("addwf 03h,w", "goto 07FFh"),
// every other word as a data word ("dw 3B00h").

#include <QString>
#include <array>
#include <cstdint>

// One instruction: its lower-case name, its encoding with every operand bit
// 0, and the form of its operand.
struct PicR {
    const char* mnemonic;
    std::uint16_t code;
    std::uint8_t kind;
};

// Operand forms.
enum PicOperandKind : std::uint8_t {
    kNoOperand = 0,       // nop
    kRegister = 1,        // movwf 03h
    kRegisterDest = 2,    // addwf 03h,w  /  addwf 03h
    kRegisterBit = 3,     // bsf 03h,5
    kProgramAddress = 4,  // goto 0005h
    kLiteral = 5,         // movlw 0Ah
};

// In this order: the decoder chooses an entry by its index.
inline constexpr std::array<PicR, 35> MnemonicTable{{
    {"nop", 0x0000, kNoOperand},
    {"return", 0x0008, kNoOperand},
    {"retfie", 0x0009, kNoOperand},
    {"sleep", 0x0063, kNoOperand},
    {"clrwdt", 0x0064, kNoOperand},
    {"movwf", 0x0080, kRegister},
    {"clrw", 0x0100, kNoOperand},
    {"clrf", 0x0180, kRegister},
    {"subwf", 0x0200, kRegisterDest},
    {"decf", 0x0300, kRegisterDest},
    {"iorwf", 0x0400, kRegisterDest},
    {"andwf", 0x0500, kRegisterDest},
    {"xorwf", 0x0600, kRegisterDest},
    {"addwf", 0x0700, kRegisterDest},
    {"movf", 0x0800, kRegisterDest},
    {"comf", 0x0900, kRegisterDest},
    {"incf", 0x0A00, kRegisterDest},
    {"decfsz", 0x0B00, kRegisterDest},
    {"rrf", 0x0C00, kRegisterDest},
    {"rlf", 0x0D00, kRegisterDest},
    {"swapf", 0x0E00, kRegisterDest},
    {"incfsz", 0x0F00, kRegisterDest},
    {"bcf", 0x1000, kRegisterBit},
    {"bsf", 0x1400, kRegisterBit},
    {"btfsc", 0x1800, kRegisterBit},
    {"btfss", 0x1C00, kRegisterBit},
    {"call", 0x2000, kProgramAddress},
    {"goto", 0x2800, kProgramAddress},
    {"movlw", 0x3000, kLiteral},
    {"retlw", 0x3400, kLiteral},
    {"iorlw", 0x3800, kLiteral},
    {"andlw", 0x3900, kLiteral},
    {"xorlw", 0x3A00, kLiteral},
    {"sublw", 0x3C00, kLiteral},
    {"addlw", 0x3E00, kLiteral},
}};

// The instruction text of a word. Takes what HexToWord reads from a cell,
// which is below zero only for a cell holding characters other than hex
// digits; such a value is decoded by its low 16 bits, as every other reader
// of a cell takes it (so "G000", read as -4096, shows "dw F000h").
QString DisassembleWord(std::int32_t value);
