#include "programmer/window/maskedhexedit.h"

#include "common/maskedtyping.h"
#include "programmer/editor/asccheck.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

namespace {

void reportWithMessageBox(MaskedHexEdit* field)
{
    QMessageBox::warning(field->window(), field->window()->windowTitle(),
                         QString::fromUtf8("Неверное значение. Заполните все позиции "
                                           "или нажмите Esc, чтобы отменить изменение."));
}

MaskedHexEdit::InvalidInputReporter& reporter()
{
    static MaskedHexEdit::InvalidInputReporter instance = reportWithMessageBox;
    return instance;
}

} // namespace

MaskedHexEdit::MaskedHexEdit(int digits, const QString& initialText, QWidget* parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral(">") + QString(digits, QChar(u'H')) + QStringLiteral(";_"));
    setText(initialText);
    installEventFilter(new AscCheckFilter(AscCheckFilter::Backspace::PassToField, this));
}

void MaskedHexEdit::setInvalidInputReporter(InvalidInputReporter newReporter)
{
    reporter() = newReporter ? std::move(newReporter) : reportWithMessageBox;
}

bool MaskedHexEdit::isIncomplete() const
{
    return displayText().contains(QChar(u'_'));
}

namespace {

// The focus goes to another window (another program, our own dialog or a
// message box) or to a popup, and comes back with it: the field is not left.
bool windowSwitch(const QFocusEvent* event)
{
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

} // namespace

void MaskedHexEdit::focusInEvent(QFocusEvent* event)
{
    if (!m_reporting && !windowSwitch(event))
        m_textOnEntry = displayText();
    QLineEdit::focusInEvent(event);
}

void MaskedHexEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_reporting || windowSwitch(event) || !isIncomplete() || displayText() == m_textOnEntry)
        return;
    // Report after the focus change has settled, then take the focus back.
    m_reporting = true;
    QTimer::singleShot(0, this, [this] {
        reporter()(this);
        setFocus(Qt::OtherFocusReason);
        m_reporting = false;
    });
}

void MaskedHexEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && displayText() != m_textOnEntry) {
        setText(m_textOnEntry);
        event->ignore(); // the window still sees Esc
        return;
    }
    const bool typesACharacter = event->text().size() == 1 && event->text().front().isPrint()
                                 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typesACharacter) // a hex digit: the key filter has dropped the rest
        PutTypingOnAPlace(*this);
    QLineEdit::keyPressEvent(event);
}
