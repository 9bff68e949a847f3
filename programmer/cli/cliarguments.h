#pragma once

// The command line of orsenk-cli: one command, its file, and options that
// mirror the programmer window's settings with the window's defaults.

#include <QString>
#include <QStringList>

#include <optional>

enum class CliCommand { Identify, Read, Erase, Program, EraseProgram, Verify };

// Exit statuses, for scripts.
enum CliExitStatus {
    kExitSuccess = 0,
    kExitMismatch = 1,      // a verify difference, a chip not blank, a chip not recognised
    kExitBadArguments = 2,  // bad arguments or a bad file
    kExitNoLink = 3,        // port busy, or no link to the adapter ("Нет связи")
    kExitInterrupted = 4,   // Ctrl+C, or the erase question answered no
};

// A range of addresses from an option, first <= last.
struct CliRange {
    int first;
    int last;
};

struct CliRequest {
    CliCommand command = CliCommand::Identify;
    QString file;                          // read, program, erase-program, verify
    QString port = QStringLiteral("com1");
    std::optional<int> chipPosition = 5;   // chip-type list position; nullopt: --chip auto
    QString delay = QStringLiteral("20");  // ms, as typed into "Тз"
    std::optional<QString> mode;           // "Pgm" or "ErsPgm"
    std::optional<CliRange> flashRange;
    std::optional<CliRange> eepromRange;
    bool flash = true;
    bool eeprom = true;
    bool id = true;
    bool config = true;
    std::optional<bool> calibration;       // unset: as the file or the chip says
    bool yes = false;
    bool quiet = false;
    QString simState;
    std::optional<int> simChip;
};

struct CliParse {
    std::optional<CliRequest> request;  // set when the arguments are good
    bool help = false;                  // --help was asked for
    QString error;                      // one line, when neither
};

// Parses the arguments after the program name.
CliParse ParseCliArguments(const QStringList& arguments);

QString CliHelpText();

// Whether the command programs or compares a file (and so uses the
// programming ranges and switches).
bool CommandUsesImageFile(CliCommand command);
