#include "programmer/cli/clioutput.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

inline QString ru(const char* text) { return QString::fromUtf8(text); }

struct Shown {
    QByteArray bytes;
    CliOutput::Sink sink() { return [this](const QByteArray& more) { bytes += more; }; }
    QString text() const { return QString::fromUtf8(bytes); }
};

// An operation's displays for one part of `units` units, as the operations
// drive them: progress after each unit, the address every 16th.
void RunPart(CliOutput& output, const QString& stage, int units)
{
    output.status(stage);
    output.setProgress(0);
    output.setProgressVisible(true);
    for (int i = 0; i < units; ++i) {
        output.setProgress(i * 100 / (units - 1));
        if (i % 16 == 0)
            output.setAddress(QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0')).toUpper());
    }
    output.setProgressVisible(false);
}

TEST(CliOutput, WritesPlainLinesAtEveryTenthWhenNotATerminal)
{
    Shown shown;
    CliOutput output(shown.sink(), false, false);
    RunPart(output, ru("Чтение Flash"), 1024);
    output.status(ru("PIC считан"));

    const QStringList lines = shown.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 13) << shown.bytes.toStdString();
    EXPECT_EQ(lines.first(), ru("Чтение Flash"));
    EXPECT_EQ(lines[1], QStringLiteral("  0% 0000"));
    EXPECT_EQ(lines[2], QStringLiteral(" 10% 0070"));
    EXPECT_EQ(lines[11], QStringLiteral("100% 03F0"));
    EXPECT_EQ(lines.last(), ru("PIC считан"));
    EXPECT_FALSE(shown.bytes.contains('\r'));
}

TEST(CliOutput, RedrawsOneBarOnATerminalAndClearsItForEachStatus)
{
    Shown shown;
    CliOutput output(shown.sink(), true, false);
    RunPart(output, ru("Запись Flash"), 256);
    output.status(ru("Программа - в PIC`e"));

    const QString text = shown.text();
    EXPECT_EQ(text.count(QLatin1Char('\n')), 2) << "only the two status texts end a line";
    EXPECT_TRUE(text.contains(QStringLiteral("\r[##############################] 100% 00F0")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\x1b[K") + ru("Программа - в PIC`e\n")));
}

TEST(CliOutput, QuietShowsOnlyAFailingResult)
{
    Shown shown;
    CliOutput output(shown.sink(), false, true);
    RunPart(output, ru("Запись Flash"), 64);
    output.status(ru("Ош. a0010 w2805 r3FFF"));
    EXPECT_TRUE(shown.bytes.isEmpty());
    output.showHeldFailure();
    EXPECT_EQ(shown.text(), ru("Ош. a0010 w2805 r3FFF\n"));
}

} // namespace
