#pragma once

// A fixed-width hexadecimal entry field: every place must hold a hex digit,
// an unfilled place shows "_", typed letters turn upper case, other
// characters are discarded. A changed field that is not completely filled
// cannot be left for another control of its window: leaving it reports the
// invalid input and the focus returns, until the field is completed or Esc
// abandons the change. Switching to another window is not leaving it.

#include <QLineEdit>

#include <functional>

class MaskedHexEdit : public QLineEdit {
    Q_OBJECT
public:
    MaskedHexEdit(int digits, const QString& initialText, QWidget* parent = nullptr);

    // The text with unfilled places as "_" at their positions; the
    // conversions then see a non-digit there.
    QString hexText() const { return displayText(); }

    // Every place holds a digit.
    bool isComplete() const { return !isIncomplete(); }
    // Shows the field's invalid-input message and puts the focus into the
    // field, as leaving it incomplete does: for a command (a hot key, a
    // toolbar button) that needs the field's number while it is incomplete.
    void reportIncomplete();

    // How the invalid-input message reaches the user (a message box unless
    // a test replaces it; an empty reporter restores the message box).
    using InvalidInputReporter = std::function<void(MaskedHexEdit*)>;
    static void setInvalidInputReporter(InvalidInputReporter reporter);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isIncomplete() const;

    QString m_textOnEntry;
    bool m_reporting = false;
};
