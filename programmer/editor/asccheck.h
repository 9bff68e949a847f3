#pragma once

// The key filter shared by the memory grids and the hexadecimal entry
// fields: a typed character is upper-cased (ASCII letters only) and passes
// only when it is a hex digit. Keys that are not characters (arrows, Delete,
// Tab, function keys, Esc) are not affected.

#include <QObject>
#include <QValidator>

#include <optional>

class QLineEdit;

// The character that a typed character becomes, or none when it is discarded.
std::optional<QChar> AscCheck(QChar typed);

class AscCheckFilter : public QObject {
    Q_OBJECT
public:
    // In a grid, Backspace is a typed character and is discarded; the masked
    // fields handle Backspace themselves as a key that blanks a place.
    enum class Backspace { Discard, PassToField };

    explicit AscCheckFilter(Backspace backspace, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Backspace m_backspace;
    bool m_resending = false;
};

// Lets into a line edit only what a character filter lets in, whichever way
// the text arrives (typed, pasted, dropped, from the context menu): each
// character becomes what `filter` makes of it or is dropped. With a maximum
// length, what arrives is cut so that the field keeps at most that many
// characters; what the field held stays.
class FilteringValidator : public QValidator {
    Q_OBJECT
public:
    using CharacterFilter = std::optional<QChar> (*)(QChar);

    // `field`: the line edit validated, holding its first text.
    FilteringValidator(CharacterFilter filter, QLineEdit* field, int maxLength = 0);

    State validate(QString& input, int& pos) const override;

private:
    void cutWhatArrived(QString& input, int& pos) const;

    CharacterFilter m_filter;
    int m_maxLength;
    // What the field holds; during a change the field already shows the new,
    // unchecked text.
    mutable QString m_held;
};
