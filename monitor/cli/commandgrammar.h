#pragma once

// The words of tulvar-cli's commands, from the command line (several in a
// row) or from a script line (one), into typed commands. Every number and
// address is checked here, before any port opens: a command that cannot be
// carried out as written is refused with one line that says why.
//
//   read ADDR COUNT [--eeprom]
//   write ADDR VALUE [--eeprom]
//   halt | run | step [N]
//   watch ADDR COUNT [--eeprom] [--seconds S | --frames N] [--csv FILE]
//   wait checkpoint N | bits ADDR MASK VALUE | value ADDR OP VALUE [--timeout S]
//   expect ADDR VALUE [--eeprom]
//
// Numbers are decimal, 0x hex or 0b binary. A decimal number with a leading
// zero ("020") is refused: the monitor window writes addresses as three hex
// digits, and 020 read as decimal would be another address.

#include "monitor/cli/clicommands.h"

#include <QStringList>

struct CommandParse {
    std::vector<PlacedCommand> commands;
    QString error; // set when the words do not parse; then no commands
};

// Every command in `words`, one after another.
CommandParse ParseCommands(const QStringList& words, const TargetMemories& memories);

// The words of one script line: exactly one command.
CommandParse ParseScriptLine(const QStringList& words, const TargetMemories& memories);

// A number as tulvar-cli takes it; empty, with the reason, when it is not one.
std::optional<qint64> ParseCliNumber(const QString& word, QString& why);

// The commands with their arguments, for the usage text.
QString CommandSynopsisText();
