#include "common/standarddescriptors.h"
#include "programmer/window/programmerwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    EnsureStandardDescriptorsOpen();
    QApplication app(argc, argv);
    ProgrammerWindow window;
    window.show();
    return app.exec();
}
