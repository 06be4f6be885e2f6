#include "platform/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace Dialogs {

namespace {

class QtProvider : public Provider {
public:
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(caption);
        box.setText(text);
        switch (flags & 0xF0) {
        case MbIconStop: box.setIcon(QMessageBox::Critical); break;
        case MbIconQuestion: box.setIcon(QMessageBox::Question); break;
        case MbIconWarning: box.setIcon(QMessageBox::Warning); break;
        case MbIconInformation: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        if ((flags & 0x0F) == MbYesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton((flags & MbDefButton2) ? QMessageBox::No : QMessageBox::Yes);
            return box.exec() == QMessageBox::Yes ? IdYes : IdNo;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return IdOk;
    }
    QString SaveFileName(const QString& title, const QString& proposedPath, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, proposedPath, filter);
    }
    QString OpenFileName(const QString& title, const QString& dir, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, dir, filter);
    }
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

QtProvider g_default;
Provider* g_current = nullptr;

} // namespace

void SetProvider(Provider* provider) { g_current = provider; }
Provider& Current() { return g_current ? *g_current : g_default; }

QString ApplicationTitle() { return QStringLiteral("DELK Management Software"); }
QString MessageCaption() { return QStringLiteral("DELK Management System Message"); }

} // namespace Dialogs
