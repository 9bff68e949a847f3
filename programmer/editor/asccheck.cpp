#include "programmer/editor/asccheck.h"

#include <QCoreApplication>
#include <QKeyEvent>

std::optional<QChar> AscCheck(QChar typed)
{
    char16_t c = typed.unicode();
    if (c >= u'a' && c <= u'z')
        c = char16_t(c - u'a' + u'A');
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))
        return QChar(c);
    return std::nullopt;
}

AscCheckFilter::AscCheckFilter(Backspace backspace, QObject* parent)
    : QObject(parent)
    , m_backspace(backspace)
{
}

namespace {

// Keys that edit or move rather than type a character.
bool isEditingKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
        return true;
    default:
        return key >= Qt::Key_F1 && key <= Qt::Key_F35;
    }
}

} // namespace

bool AscCheckFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || m_resending)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Backspace)
        return m_backspace == Backspace::Discard;
    // Shortcuts with Ctrl or Alt, and keys that are no character, pass.
    if (isEditingKey(key->key()) || key->text().isEmpty()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QObject::eventFilter(watched, event);

    const auto passed = AscCheck(key->text().front());
    if (!passed)
        return true;
    if (*passed == key->text().front() && key->text().size() == 1)
        return false;
    // Deliver the upper-case digit instead of the typed letter.
    QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ShiftModifier, QString(*passed));
    m_resending = true;
    QCoreApplication::sendEvent(watched, &upper);
    m_resending = false;
    return true;
}
