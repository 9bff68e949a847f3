#include "programmer/cli/clioutput.h"

namespace {
constexpr int kBarWidth = 30;
} // namespace

CliOutput::CliOutput(Sink sink, bool terminal, bool quiet)
    : m_sink(std::move(sink)), m_terminal(terminal), m_quiet(quiet)
{
}

void CliOutput::write(const QString& line)
{
    clearBar();
    m_sink(line.toUtf8() + '\n');
}

void CliOutput::status(const QString& text)
{
    if (text.isEmpty())
        return;
    if (m_quiet) {
        m_held = text;
        return;
    }
    completePart();
    write(text);
    if (m_visible && m_terminal)
        drawBar();
}

void CliOutput::error(const QString& text)
{
    write(text);
}

void CliOutput::prompt(const QString& text)
{
    clearBar();
    m_sink(text.toUtf8());
}

void CliOutput::showHeldFailure()
{
    if (m_quiet && !m_held.isEmpty())
        write(m_held);
    m_held.clear();
}

void CliOutput::setProgressVisible(bool visible)
{
    m_visible = visible && !m_quiet;
    m_partUnderWay = false;
    m_lastTenth = -1;
    if (!m_visible)
        clearBar();
}

void CliOutput::completePart()
{
    if (!m_visible || !m_partUnderWay || m_percent >= 100)
        return;
    m_percent = 100;
    progressLineIfDue();
    m_partUnderWay = false;
}

void CliOutput::setProgress(int percent)
{
    if (percent < m_percent) {
        completePart();
        m_lastTenth = -1;  // a new part begins
    }
    m_percent = percent;
    if (m_percent == 100)
        progressLineIfDue();
}

void CliOutput::setAddress(const QString& text)
{
    m_address = text;
    progressLineIfDue();
}

void CliOutput::progressLineIfDue()
{
    if (!m_visible)
        return;
    m_partUnderWay = true;
    if (m_terminal) {
        drawBar();
        return;
    }
    const int tenth = m_percent / 10;
    if (tenth == m_lastTenth)
        return;
    m_lastTenth = tenth;
    m_sink(QStringLiteral("%1% %2\n").arg(m_percent, 3).arg(m_address).toUtf8());
}

void CliOutput::drawBar()
{
    const int filled = m_percent * kBarWidth / 100;
    const QString bar = QStringLiteral("[%1%2] %3% %4")
                            .arg(QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char('.')))
                            .arg(m_percent, 3)
                            .arg(m_address);
    if (m_barShown && bar == m_lastBar)
        return;
    m_lastBar = bar;
    m_barShown = true;
    m_sink(QByteArray("\r") + bar.toUtf8());
}

void CliOutput::clearBar()
{
    if (!m_barShown)
        return;
    m_barShown = false;
    m_sink(QByteArrayLiteral("\r\x1b[K"));
}
