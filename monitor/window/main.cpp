#include "common/standarddescriptors.h"
#include "monitor/window/monitorwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    EnsureStandardDescriptorsOpen();
    QApplication app(argc, argv);
    MonitorWindow window;
    QObject::connect(&window, &MonitorWindow::exitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
