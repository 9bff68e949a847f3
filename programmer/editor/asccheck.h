#pragma once

// The key filter shared by the memory grids and the hexadecimal entry
// fields: a typed character is upper-cased (ASCII letters only) and passes
// only when it is a hex digit. Keys that are not characters (arrows, Delete,
// Tab, function keys, Esc) are not affected.

#include <QObject>

#include <optional>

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
