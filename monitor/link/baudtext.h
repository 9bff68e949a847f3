#pragma once

// The baud rate as the user typed or chose it in the baud box.

#include <QString>
#include <cstdint>
#include <variant>

// The text read as a decimal integer, or the reason it is not one
// (letters, nothing at all, a number beyond 32 bits). Whether the port
// accepts the number is the port's business.
std::variant<std::int32_t, QString> BaudRateFromText(const QString& text);
