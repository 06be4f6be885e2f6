/*
 * Builds a window on a fresh database with a running emulator and passes clicks, texts and SQL on
 * to it; Start comes first, as it sets the w those calls go through.
 */
#include "support/device_window.h"

#include "app/module.h"
#include "db/dataset.h"
#include "db/db_module.h"

#include <QPushButton>

bool DeviceWindow::Start(bool link)
{
    fx.InstallLocalDatabase();
    w = fx.Create();
    w->show();
    if (!emu.Start()) return false;
    return !link || fx.ConnectTcp(emu.TcpPort());
}

QObject* DeviceWindow::Window() const { return w; }

void DeviceWindow::Click(const char* name) const { C<QPushButton>(name)->click(); }

void DeviceWindow::Set(const char* name, const QString& text) const { C(name)->setText(text); }

void DeviceWindow::Sql(const QString& sql, const QVariantList& params) const { w->dbModule->adoConn->Execute(sql, params); }

QVariant DeviceWindow::Value(const QString& sql, const QVariantList& params) const
{
    return w->dbModule->adoConn->Scalar(sql, params);
}

// "OK 12" gives 12; an "ERR" answer leaves no number and gives 0.
int DeviceWindow::Requests() { return emu.Control(QStringLiteral("requests")).mid(3).toInt(); }
