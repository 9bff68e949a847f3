#pragma once

// tulvar-cli's own options; every other word is a command or a command's
// option (commandgrammar.h). Options may stand anywhere before "--", which
// ends them: the words after it are commands.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Exit statuses, for scripts.
enum TulvarCliExitStatus {
    kExitDone = 0,
    kExitNotMet = 1,      // an expect or a wait not met (a wait's timeout)
    kExitUsage = 2,       // bad arguments, a script line that does not parse, a file that cannot be written
    kExitLink = 3,        // the port cannot be had (with the cause), no frames, a target that does not take a request
    kExitInterrupted = 4, // Ctrl+C, SIGTERM, SIGHUP, a closed pipe on the output
};

enum class CliFormat { Text, Json };

struct TulvarCliOptions {
    QString port = QStringLiteral("com1");
    std::int32_t baud = 9600;
    bool power = false;            // RTS switches the target's supply on for the session
    std::optional<QString> script; // a file, or "-" for standard input
    CliFormat format = CliFormat::Text;
    bool quiet = false;
};

struct TulvarCliParse {
    TulvarCliOptions options;
    QStringList commandWords; // the commands, as words
    bool help = false;        // --help, -h, or the command "help"
    bool version = false;     // --version, -V
    QString error;            // one line, when the arguments are bad
};

TulvarCliParse ParseTulvarCliArguments(const QStringList& arguments);

QString TulvarCliHelpText();
// "tulvar-cli 0.2": the program and the project's version.
QString TulvarCliVersionText();
