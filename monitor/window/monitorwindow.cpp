#include "monitor/window/monitorwindow.h"

namespace {
constexpr int kClientWidth = 359;
constexpr int kClientHeight = 394;
} // namespace

MonitorWindow::MonitorWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName("Form1");
    setWindowTitle("Tulvar. v02");
    setFixedSize(kClientWidth, kClientHeight);
}
