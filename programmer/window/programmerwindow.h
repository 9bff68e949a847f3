#pragma once

#include <QWidget>

// The programmer's one window: a fixed 394 x 448 client area at (1, 2) with
// only the system menu and the close box in its title bar.
class ProgrammerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgrammerWindow(QWidget* parent = nullptr);
};
