#pragma once

#include <QString>

// What the programming link reads from and writes to its host: the port and
// the programming delay. The window implements it by reading its controls
// afresh on every call.
class LinkHost
{
public:
    virtual ~LinkHost() = default;

    virtual QString portName() const = 0;                   // cbNcomm
    virtual QString delayText() const = 0;                  // edTprg
    virtual void setDelayText(const QString& text) = 0;     // edTprg
};
