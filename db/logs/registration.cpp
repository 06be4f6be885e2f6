// Registration of the linked device in the working database: its endpoint
// (DevicePort), the device (DeviceUnit) and its door (DoorUnit).
#include "db/logs/registration.h"
#include "app/module_texts.h"
#include "link/port_pages.h"

#include "app/globals.h"
#include "app/module.h"
#include "db/db_module.h"
#include "db/logs/log_group.h"
#include "devices/identify/identity_group.h"
#include "db/dataset.h"
#include "db/query_support.h"
#include "link/link_state.h"
#include "platform/error_display.h"
#include "platform/errors.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace delk;

DeviceEndpoint delk::LinkedEndpoint(const TfrmModule* w)
{
    // The endpoint the open link was made with, never the fields' texts now:
    // an address typed for the next link is not the linked device. Only with
    // no link open do the TCP page's texts name the device (the Save button
    // registers a name under them).
    const TPortPages::OpenedLink open = w->pcPort->LinkOpenedWith();
    const bool linked = open.serial ? w->Link->ComOpen() : w->Link->TcpConnected();
    if (linked && open.serial) return {TrimBlanks(open.address), QString::fromLatin1(repo::PortTypeSerial)};
    const QString ip = TrimBlanks(linked ? open.address : w->pcPort->cmbTcpServerIP->currentText());
    const QString port = TrimBlanks(linked ? open.port : w->pcPort->edTcpServerPort->text());
    if (ip.isEmpty() || port.isEmpty()) return {QString(), QString::fromLatin1(repo::PortTypeTcp)};
    return {ip + QLatin1Char(':') + port, QString::fromLatin1(repo::PortTypeTcp)};
}

repo::DeviceRegistration delk::LinkedIdentity(const TfrmModule* w, const DeviceEndpoint& endpoint)
{
    repo::DeviceRegistration d;
    d.endpoint = endpoint.key;
    d.portType = endpoint.type;
    d.name = TrimBlanks(w->gbCommon->edtDeviceName->text());
    d.serial = w->gbCommon->pnDeviceSN->text();
    const QString idText = TrimBlanks(w->gbCommon->pnDeviceID->text());
    if (!idText.isEmpty()) {
        bool ok = false;
        const int id = idText.toInt(&ok);
        if (!ok) throw DelkError(ModuleText(RowNotAnInteger).arg(w->gbCommon->pnDeviceID->text()));
        d.deviceId = id;
    }
    return d;
}

void TLogGroup::DeviceIdentified()
{
    LookUpDeviceName();
    btnUpdateDoorNameClick();
}

// The device's stored name, looked up by the endpoint of the open link (the
// address and port it was made with, or the serial port); the model name for
// a device not registered yet. Without a working database the name simply stays empty;
// a database that fails the lookup is reported, and the identification goes on.
void TLogGroup::LookUpDeviceName()
{
    w_->gbCommon->edtDeviceName->clear();
    TConnection& conn = *w_->dbModule->adoConn;
    if (!conn.IsSetUp()) return;
    try {
        const std::optional<QString> name = repo::FindDeviceNameByEndpoint(conn, LinkedEndpoint(w_).key);
        w_->gbCommon->edtDeviceName->setText(name ? *name : w_->gbCommon->pnModelName->text());
    } catch (const std::exception& e) {
        ShowErrorDisplay(e);
    }
}

void TLogGroup::btnUpdateDoorNameClick()
{
    TConnection* adoConn = w_->dbModule->adoConn;
    // Without a working database there is nothing to register in.
    if (!adoConn->IsSetUp()) return;
    // Identification did not answer: nothing to register.
    if (TrimBlanks(w_->gbCommon->pnDeviceID->text()).isEmpty()) return;
    const DeviceEndpoint endpoint = LinkedEndpoint(w_);
    if (endpoint.key.isEmpty()) return;
    CurrentDeviceNo = repo::RegisterDevice(*adoConn, LinkedIdentity(w_, endpoint));
}
