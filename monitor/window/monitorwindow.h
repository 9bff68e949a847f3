#pragma once

#include <QWidget>

// The monitor's one window: a fixed 359 x 394 client area with the system
// menu and the minimise box only.
class MonitorWindow : public QWidget {
    Q_OBJECT
public:
    explicit MonitorWindow(QWidget* parent = nullptr);
};
