// Registration of the linked device in the working database: its network
// endpoint (DevicePort), the device (DeviceUnit) and its door (DoorUnit), and
// the lookup of a registered device's name by its endpoint.
#include "app/module.h"
#include "db/dataset.h"
#include "db/query_support.h"
#include "db/repo/devices.h"
#include "devices/identify/identity.h"
#include "platform/errors.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace delk;

QString FindDeviceNameByEndpoint(const QString& key, bool* found)
{
    if (found) *found = false;
    TfrmModule* w = frmModule;
    if (!w || !w->adoConn) throw DelkError(QStringLiteral("No database is open."));
    const std::optional<QString> name = repo::FindDeviceNameByEndpoint(*w->adoConn, key);
    if (!name) return QString();
    if (found) *found = true;
    return *name;
}

void TfrmModule::btnUpdateDoorNameClick()
{
    // Without a working database there is nothing to register in.
    if (!adoConn || !adoConn->IsSetUp()) return;
    const QString idText = TrimBlanks(pnDeviceID->text());
    if (idText.isEmpty()) return;
    bool ok = false;
    const int deviceId = pnDeviceID->text().toInt(&ok);
    if (!ok) throw DelkError(QStringLiteral("'%1' is not a valid integer value").arg(pnDeviceID->text()));

    repo::DeviceRegistration device;
    device.endpoint = TrimBlanks(cmbTcpServerIP->currentText()) + QLatin1Char(':') + TrimBlanks(edTcpServerPort->text());
    device.name = TrimBlanks(edtDeviceName->text());
    device.deviceId = deviceId;
    device.serial = pnDeviceSN->text();
    CurrentDeviceNo = repo::RegisterDevice(*adoConn, device);
}
