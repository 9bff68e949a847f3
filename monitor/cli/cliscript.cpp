#include "monitor/cli/cliscript.h"

#include "monitor/cli/commandgrammar.h"

#include <QRegularExpression>

namespace {
// The words of a line up to its comment.
QStringList WordsOf(const QString& line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString& word : line.split(blanks, Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1Char('#')))
            break;
        words << word;
    }
    return words;
}
} // namespace

ScriptParse ParseScript(const QByteArray& text, const QString& name, const TargetMemories& memories)
{
    ScriptParse script;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QStringList words = WordsOf(lines[n]);
        if (words.isEmpty())
            continue;
        const QString where = QStringLiteral("%1:%2").arg(name).arg(n + 1);
        CommandParse line = ParseScriptLine(words, memories);
        if (!line.error.isEmpty())
            return ScriptParse{{}, QStringLiteral("%1: %2").arg(where, line.error)};
        line.commands.front().where = where;
        script.commands.push_back(std::move(line.commands.front()));
    }
    if (script.commands.empty())
        script.error = QStringLiteral("%1: the script holds no command").arg(name);
    return script;
}
