#include "monitor/link/baudtext.h"

std::variant<std::int32_t, QString> BaudRateFromText(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return QString::fromUtf8("«%1» — неверное целое число").arg(text);
    return std::int32_t{value};
}
