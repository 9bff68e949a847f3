#pragma once

#include "programmer/adapter/linkhost.h"

#include <QStringList>

// The window's side of the programming link as plain values.
struct TestHost : LinkHost {
    QString port = QStringLiteral("sim");
    QString delay = QStringLiteral("20");

    QString portName() const override { return port; }
    QString delayText() const override { return delay; }
    void setDelayText(const QString& text) override { delay = text; }
};

// Readable QString values in GoogleTest messages.
#include <ostream>
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
