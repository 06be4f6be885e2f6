#include "window_fixture.h"

#include "app/module.h"
#include "link/device_link.h"
#include "link/port_pages.h"
#include "platform/registry.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

WindowFixture::WindowFixture() : oldCwd_(QDir::currentPath())
{
    TRegistry::SetRoot(settings_.path());
    QDir::setCurrent(work_.path());
}

WindowFixture::~WindowFixture()
{
    // A window whose command still waits (a test that failed half way)
    // refuses to close; it is destroyed all the same.
    DestroyWindow();
    frmModule = nullptr;
    QDir::setCurrent(oldCwd_);
    TRegistry::SetRoot(QString());
}

TfrmModule* WindowFixture::Create()
{
    window_ = std::make_unique<TfrmModule>();
    frmModule = window_.get();
    return window_.get();
}

void WindowFixture::DestroyWindow()
{
    if (!window_) return;
    if (!window_->RefuseWhileBusy()) window_->close();
    window_.reset();
    frmModule = nullptr;
}

void WindowFixture::InstallLocalDatabase()
{
    const QString tpl = QStringLiteral(DELK_BUILD_DIR "/NVSource.mdb");
    QFile::copy(tpl, work_.filePath(QStringLiteral("NVSource.mdb")));
    QFile::copy(tpl, work_.filePath(QStringLiteral("DELKDB.mdb")));
}

void WindowFixture::ClosePort()
{
    // The port pages are disabled while a port is open: a click on the other
    // page's open button would do nothing. Close with the open link's own button.
    TfrmModule* w = window_.get();
    if (w->Link->TcpConnected()) w->pcPort->btnClose->click();
    else if (w->Link->ComOpen()) w->pcPort->btnCloseCOM->click();
}

bool WindowFixture::ConnectTcp(quint16 port)
{
    TfrmModule* w = window_.get();
    ClosePort();
    w->pcPort->setCurrentWidget(w->pcPort->tsTcpServer);
    w->pcPort->cmbTcpServerIP->setEditText(QStringLiteral("127.0.0.1"));
    w->pcPort->edTcpServerPort->setText(QString::number(port));
    w->pcPort->btnTcpServerConnect->click();
    return w->Link->PortOpen == 1 && w->Link->TcpConnected();
}

bool WindowFixture::OpenSerial(const QString& portName)
{
    TfrmModule* w = window_.get();
    ClosePort();
    w->pcPort->setCurrentWidget(w->pcPort->tsCom);
    w->pcPort->cmbComPort->setEditText(portName);
    w->pcPort->btnComOpen->click();
    return w->Link->PortOpen == 1 && w->Link->ComOpen();
}

void AddLanguageRows()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("Simplified") << 1;
    QTest::newRow("Traditional") << 2;
}
