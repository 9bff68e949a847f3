#pragma once

#include <QWidget>

class QToolButton;

// An up-down spinner: two arrow buttons that move a position by 1 within
// fixed limits (never wrapping by themselves) and then report the click.
// It is tied to its field only by the field's handlers.
class UpDownSpinner : public QWidget {
    Q_OBJECT
public:
    UpDownSpinner(int minimum, int maximum, int position, QWidget* parent = nullptr);

    int Position() const { return m_position; }
    // Held within the limits, as the spinner's own position always is.
    void SetPosition(int position);

    void StepUp() { Step(+1); }
    void StepDown() { Step(-1); }

signals:
    // After the position has moved.
    void clicked(bool up);

private:
    void Step(int delta);

    int m_minimum;
    int m_maximum;
    int m_position;
    QToolButton* m_up;
    QToolButton* m_down;
};
