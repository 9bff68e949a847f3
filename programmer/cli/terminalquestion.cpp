#include "programmer/cli/terminalquestion.h"

#include <QByteArray>
#include <QStringList>

#include <unistd.h>

EraseAnswer EraseAnswerForLine(const QString& line)
{
    static const QStringList kYes{QStringLiteral("y"), QStringLiteral("yes"), QString::fromUtf8("д"),
                                  QString::fromUtf8("да")};
    return kYes.contains(line.trimmed().toLower()) ? EraseAnswer::Proceed : EraseAnswer::Cancel;
}

// Reads standard input byte by byte up to the end of the line: a Ctrl+C
// interrupts the read (the handler is installed without SA_RESTART) and
// counts as no.
EraseAnswer AskEraseAtTerminal(CliOutput& output)
{
    output.prompt(QString::fromUtf8("Стереть PIC? (да/нет) "));
    QByteArray line;
    char byte = 0;
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got <= 0)
            return EraseAnswer::Cancel;  // end of input, an error, or Ctrl+C
        if (byte == '\n')
            break;
        line += byte;
    }
    return EraseAnswerForLine(QString::fromUtf8(line));
}
