#include "monitor/window/hexfield.h"

#include "common/hextext.h"
#include "common/maskedtyping.h"
#include "monitor/exchange/hexfieldtext.h"
#include "monitor/exchange/monitorprotocol.h"
#include "monitor/window/updownspinner.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
const QString kHexDigits = QStringLiteral("0123456789ABCDEF");

struct KindRules {
    int digits;
    int bottom;
    int top;
    int spinnerMinimum;
    int spinnerMaximum;
    const char* mask;
};

KindRules RulesOf(HexFieldKind kind)
{
    switch (kind) {
    case HexFieldKind::Address: return {3, 0, kHighestAddress, -1, 4096, ">HHH;_"};
    case HexFieldKind::Count: return {1, 1, kLargestWindow, 0, 100, ">H;_"};
    case HexFieldKind::Data: return {2, 0, 0xFF, -1, 256, ">HH;_"};
    }
    return {};
}

int InitialPosition(HexFieldKind kind, const QString& text)
{
    return kind == HexFieldKind::Address ? HexTextToAddress(text) : HexTextToByte(text);
}
} // namespace

HexField::HexField(HexFieldKind kind, const QString& editName, const QString& spinnerName, const QString& hint,
                   const QString& initialText, QWidget* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_edit(new QLineEdit(parent))
    , m_spinner(new UpDownSpinner(RulesOf(kind).spinnerMinimum, RulesOf(kind).spinnerMaximum,
                                  InitialPosition(kind, initialText), parent))
{
    setObjectName(editName + "Field");
    m_edit->setObjectName(editName);
    m_edit->setToolTip(hint);
    m_edit->setInputMask(QString::fromLatin1(RulesOf(kind).mask));
    m_edit->setText(initialText);
    m_edit->installEventFilter(this);
    m_spinner->setObjectName(spinnerName);
    connect(m_edit, &QLineEdit::textChanged, this, &HexField::EditChanged);
    connect(m_spinner, &UpDownSpinner::clicked, this, &HexField::SpinnerClicked);
}

QString HexField::Text() const
{
    return m_edit->displayText();
}

int HexField::Digits() const
{
    return RulesOf(m_kind).digits;
}

int HexField::RangeTop() const
{
    return RulesOf(m_kind).top;
}

int HexField::RangeBottom() const
{
    return RulesOf(m_kind).bottom;
}

void HexField::EditChanged()
{
    // A blank place reads as "0" (see BlankPlacesAsZero).
    const QString text = BlankPlacesAsZero(Text());
    switch (m_kind) {
    case HexFieldKind::Address:
        if (HexTextToAddress(text) > kHighestAddress) {
            m_edit->setText(WordToHex(kHighestAddress, 3));
            return; // the handler runs again for the new text
        }
        m_spinner->SetPosition(HexTextToAddress(text));
        break;
    case HexFieldKind::Count:
        if (HexTextToByte(text) > kLargestWindow) {
            m_edit->setText(WordToHex(kLargestWindow, 1));
            return;
        }
        // A count of 0 (typed, or a blanked place) would ask for no bytes
        // at all; the smallest window is the nearest the field can hold.
        if (HexTextToByte(text) == 0) {
            m_edit->setText(WordToHex(1, 1));
            return;
        }
        m_spinner->SetPosition(static_cast<int>(kHexDigits.indexOf(text.left(1))));
        break;
    case HexFieldKind::Data:
        m_spinner->SetPosition(HexTextToByte(text));
        break;
    }
}

void HexField::SpinnerClicked()
{
    int position = m_spinner->Position();
    if (position < RangeBottom())
        position = RangeTop();
    else if (position > RangeTop())
        position = RangeBottom();
    m_spinner->SetPosition(position);
    m_edit->setText(WordToHex(static_cast<std::uint32_t>(position), Digits()));
    m_edit->deselect();
}

bool HexField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    if (typed.size() != 1 || !typed.front().isPrint())
        return false; // editing keys (arrows, Delete, Backspace) are the field's own
    if (!kHexDigits.contains(typed.toUpper()))
        return true; // anything but a hex digit is dropped
    PutTypingOnAPlace(*m_edit); // wherever the field was clicked
    return false;
}
