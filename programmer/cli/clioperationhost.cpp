#include "programmer/cli/clioperationhost.h"

#include <QCoreApplication>

CliOperationHost::CliOperationHost(CliOutput& output) : m_output(output) {}

void CliOperationHost::setStatus(const QString& text)
{
    m_output.status(text);
}

void CliOperationHost::ProcessMessages()
{
    QCoreApplication::processEvents();
}

// The erase question is answered once, by --yes or by the user at the terminal.
void CliOperationHost::AwaitMessages()
{
    if (m_answer == EraseAnswer::None)
        m_answer = answerEraseQuestion();
}
