#pragma once

// What orsenk-cli shows on standard error: the status texts of the window,
// one per line, and the progress of an operation: a bar with percent and
// address on a terminal, a plain line at every tenth of the way otherwise.

#include <QByteArray>
#include <QString>

#include <functional>

class CliOutput
{
public:
    using Sink = std::function<void(const QByteArray&)>;

    // terminal: redraw one bar line in place; quiet: only errors and a
    // failing result are shown.
    CliOutput(Sink sink, bool terminal, bool quiet);

    // A stage or result of an operation; empty texts clear the window's
    // status line and show nothing here.
    void status(const QString& text);
    // Shown whatever --quiet says: bad arguments, a failing result.
    void error(const QString& text);
    // A question without a line end; shown even with --quiet.
    void prompt(const QString& text);
    // With --quiet the last status is held back; it is shown when the
    // command fails.
    void showHeldFailure();

    void setProgressVisible(bool visible);
    // The part under way has been done to its end: its progress shows 100 %.
    // A new stage or a new part completes the one before; the last one is
    // completed by the operation's host when the operation completed.
    void completePart();
    void setProgress(int percent);
    void setAddress(const QString& text);

private:
    void write(const QString& line);
    void clearBar();
    void drawBar();
    void progressLineIfDue();

    Sink m_sink;
    bool m_terminal;
    bool m_quiet;
    QString m_held;
    bool m_visible = false;
    bool m_partUnderWay = false;  // progress has been shown for the part
    bool m_barShown = false;
    int m_percent = 0;
    QString m_address = QStringLiteral("0000");
    int m_lastTenth = -1;    // plain lines: the tenth last shown
    QString m_lastBar;       // terminal: the bar last drawn
};
