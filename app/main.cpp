// The program's entry: the application object, the main window, the message loop.
#include "app/application.h"
#include "app/module.h"
#include "platform/error_display.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitApplication();
    int rc = 0;
    try {
        frmModule = new TfrmModule;
        // Placed in the centre of the screen at start.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            frmModule->move(avail.center() - frmModule->rect().center());
        }
        frmModule->show();
        QApplication::exec();
    } catch (const std::exception& e) {
        ShowErrorDisplay(e);
        rc = 0;
    }
    delete frmModule;
    return rc;
}
