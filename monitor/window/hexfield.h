#pragma once

// A hex field: a masked edit that upper-cases, overwrites, shows "_" in a
// blank place and takes only hex digits, paired with an up-down spinner.
// The spinner's click wraps its position round the field's range and
// writes it into the edit; the edit's change corrects a text beyond the
// range and moves the spinner to the text's value.

#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;
class UpDownSpinner;

enum class HexFieldKind {
    Address, // three digits, 000 to 1FF
    Count,   // one digit, 1 to 8
    Data,    // two digits, 00 to FF
};

class HexField : public QObject {
    Q_OBJECT
public:
    HexField(HexFieldKind kind, const QString& editName, const QString& spinnerName, const QString& hint,
             const QString& initialText, QWidget* parent);

    QLineEdit* Edit() const { return m_edit; }
    UpDownSpinner* Spinner() const { return m_spinner; }
    // The text as shown, an unfilled place as "_".
    QString Text() const;

    // The edit's change handler (meAdrRgRd1Change and its kin).
    void EditChanged();
    // The spinner's click handler (udAdrRgRdClick and its kin).
    void SpinnerClicked();

protected:
    // The key filter of the hex fields (HexKeyPress).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Digits() const;
    int RangeTop() const;
    int RangeBottom() const;

    HexFieldKind m_kind;
    QLineEdit* m_edit;
    UpDownSpinner* m_spinner;
};
