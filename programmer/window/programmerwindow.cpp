#include "programmer/window/programmerwindow.h"

namespace {
constexpr int kClientWidth = 394;
constexpr int kClientHeight = 448;
} // namespace

ProgrammerWindow::ProgrammerWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8("Программатор pic12,pic16. v02"));
    setFixedSize(kClientWidth, kClientHeight);
    move(1, 2);
}
