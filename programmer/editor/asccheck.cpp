#include "programmer/editor/asccheck.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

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

FilteringValidator::FilteringValidator(CharacterFilter filter, QLineEdit* field, int maxLength)
    : QValidator(field)
    , m_filter(filter)
    , m_maxLength(maxLength)
    , m_held(field->text())
{
}

QValidator::State FilteringValidator::validate(QString& input, int& pos) const
{
    QString kept;
    kept.reserve(input.size());
    int keptBeforeCursor = 0;
    for (int i = 0; i < input.size(); ++i) {
        const std::optional<QChar> passed = m_filter(input[i]);
        if (!passed)
            continue;
        kept += *passed;
        if (i < pos)
            ++keptBeforeCursor;
    }
    input = kept;
    pos = keptBeforeCursor;
    if (m_maxLength > 0 && input.size() > m_maxLength)
        cutWhatArrived(input, pos);
    m_held = input;
    return Acceptable;
}

// The new text is the held text with one stretch replaced: what lies between
// their common beginning and common end arrived now, and only as much of it
// as fits is kept.
void FilteringValidator::cutWhatArrived(QString& input, int& pos) const
{
    const QString& held = m_held;
    const qsizetype shorter = std::min(held.size(), input.size());
    qsizetype head = 0;
    while (head < shorter && held[head] == input[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && held[held.size() - 1 - tail] == input[input.size() - 1 - tail])
        ++tail;
    const qsizetype replaced = held.size() - head - tail;
    const qsizetype room = std::max<qsizetype>(0, m_maxLength - (held.size() - replaced));
    const QString arrived = input.mid(head, input.size() - head - tail).left(room);
    input = input.left(head) + arrived + input.right(tail);
    input.truncate(m_maxLength); // a held text longer than the maximum
    pos = int(std::min<qsizetype>(head + arrived.size(), input.size()));
}
