// The program's entry: the application object, the main window, the message loop.
#include "app/module.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DELK"));
    QApplication::setApplicationDisplayName(Dialogs::ApplicationTitle());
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
