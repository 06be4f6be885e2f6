#include "support/device_window.h"

#include "app/module.h"

bool DeviceWindow::Start(bool link)
{
    fx.InstallLocalDatabase();
    w = fx.Create();
    w->show();
    if (!emu.Start()) return false;
    return !link || fx.ConnectTcp(emu.TcpPort());
}
