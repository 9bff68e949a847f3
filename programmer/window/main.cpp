#include "programmer/window/programmerwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ProgrammerWindow window;
    window.show();
    return app.exec();
}
