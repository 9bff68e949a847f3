#pragma once

// A tulvar-cli script: one command a line, in the words of the command
// line; blank lines and everything from a word that begins with "#" to the
// end of its line are left out. The whole script is read and checked before
// the port opens, so a line that does not parse stops it before anything is
// done, naming the line.

#include "monitor/cli/clicommands.h"

#include <QByteArray>

struct ScriptParse {
    std::vector<PlacedCommand> commands; // each with its line: "name:12"
    QString error;                       // set, naming the line, when a line does not parse
};

// `name` names the script in what is said about its lines.
ScriptParse ParseScript(const QByteArray& text, const QString& name, const TargetMemories& memories);
