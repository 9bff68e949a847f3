#pragma once

// The command line of orsenk-cli: one command, its file, and options that
// mirror the programmer window's settings with the window's defaults.

#include "programmer/catalogue/chiptable.h"
#include "programmer/chipops/chiprequest.h"

#include <QString>
#include <QStringList>

#include <optional>

enum class CliCommand { Identify, Read, Erase, Program, EraseProgram, Verify };

enum class CliFormat { Text, Json };

// Exit statuses, for scripts.
enum CliExitStatus {
    kExitSuccess = 0,
    kExitMismatch = 1,      // a verify difference, a chip not blank
    kExitBadArguments = 2,  // bad arguments, a bad file, a file that could not be written
    kExitNoLink = 3,        // the port could not be opened, or no link to the adapter ("Нет связи")
    kExitInterrupted = 4,   // Ctrl+C, SIGTERM, SIGHUP, a closed pipe before the chip was changed, or the erase question answered no
    kExitWrongChip = 5,     // the chip in the socket is not the one named, or there is none
    kExitChangedIncomplete = 6,  // the chip was changed but the command did not finish (link lost, interrupted)
};

// FILE "-": standard input for a file read, standard output for a file written.
inline const QString kStandardStreamFile = QStringLiteral("-");


struct CliRequest {
    CliCommand command = CliCommand::Identify;
    QString file;                          // read, program, erase-program, verify
    QString port = QStringLiteral("com1");
    const ChipType* chip = &DefaultChip();  // null: --chip auto
    QString delay = QStringLiteral("20");  // ms, as typed into "Тз"
    std::optional<ProgrammingMode> mode;   // --mode Pgm or ErsPgm
    std::optional<AddressRange> flashRange;
    std::optional<AddressRange> eepromRange;
    bool flash = true;
    bool eeprom = true;
    bool id = true;
    bool config = true;
    bool calibration = false;              // write (and compare) the file's calibration word
    bool bandGap = false;                  // write (and compare) the file's band-gap bits
    bool force = false;                    // go on with a chip other than the one named
    CliFormat format = CliFormat::Text;
    bool yes = false;
    bool quiet = false;
    QString simState;
    std::optional<QString> simChip;        // the chip in the virtual socket; empty: none
};

struct CliParse {
    std::optional<CliRequest> request;  // set when the arguments are good
    bool help = false;                  // --help, -h or the command "help"
    bool version = false;               // --version
    QString error;                      // one line, when none of these
};

// Parses the arguments after the program name.
CliParse ParseCliArguments(const QStringList& arguments);

QString CliHelpText();
// "orsenk-cli 0.2": the program and the project's version.
QString CliVersionText();

// Whether the command programs or compares a file (and so uses the
// programming ranges and switches).
bool CommandUsesImageFile(CliCommand command);
