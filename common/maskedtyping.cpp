#include "common/maskedtyping.h"

#include <QLineEdit>

void PutTypingOnAPlace(QLineEdit& field)
{
    const int places = static_cast<int>(field.displayText().size());
    if (places > 0 && !field.hasSelectedText() && field.cursorPosition() >= places)
        field.setCursorPosition(places - 1);
}
