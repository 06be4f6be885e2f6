// Registration of the linked device in the working database: its network
// endpoint (DevicePort), the device (DeviceUnit) and its door (DoorUnit), and
// the lookup of a registered device's name by its endpoint.
#include "app/module.h"
#include "db/dataset.h"
#include "db/layout.h"
#include "db/query_support.h"
#include "devices/identify/identity.h"
#include "platform/errors.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace delk;

namespace {

// The next key of a table: one more than the largest in use, 1 for an empty table.
int NextKey(TConnection& conn, const QString& table, const QString& column)
{
    return conn.Scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(column, table)).toInt() + 1;
}

// The first value of a one-column query, or -1 when it has no row.
int FirstKey(TConnection& conn, const QString& sql, const QVariantList& params)
{
    const QVariant v = conn.Scalar(sql, params);
    return v.isNull() ? -1 : v.toInt();
}

QString DeviceByEndpointSql(TConnection& conn, const QString& columns)
{
    return QStringLiteral("SELECT %1 FROM DeviceUnit INNER JOIN DevicePort ON DevicePort.DevicePortNo = "
                          "DeviceUnit.DevicePortNo WHERE %2 ORDER BY DeviceUnit.DeviceNo")
        .arg(columns, TextEqualsNoCase(conn.engine(), QStringLiteral("DevicePort.DevicePortValue")));
}

} // namespace

QString FindDeviceNameByEndpoint(const QString& key, bool* found)
{
    if (found) *found = false;
    TfrmModule* w = frmModule;
    if (!w || !w->adoSearch) throw DelkError(QStringLiteral("No database is open."));
    RunQuery(w->adoSearch, DeviceByEndpointSql(*w->adoConn, QStringLiteral("DeviceUnit.DeviceName")), {key});
    if (w->adoSearch->IsEmpty()) return QString();
    if (found) *found = true;
    return w->adoSearch->FieldByName(QStringLiteral("DeviceName")).AsString();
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

    const QString key = TrimBlanks(cmbTcpServerIP->currentText()) + QLatin1Char(':') + TrimBlanks(edTcpServerPort->text());
    const QString name = TrimBlanks(edtDeviceName->text());
    const QString serial = pnDeviceSN->text();
    TConnection& db = *adoConn;

    int deviceNo = -1;
    InTransaction(db, [&] {
        // The endpoint's port row: found without regard to letter case, or added.
        int portNo = FirstKey(db,
                              QStringLiteral("SELECT DevicePortNo FROM DevicePort WHERE %1 ORDER BY DevicePortNo")
                                  .arg(TextEqualsNoCase(db.engine(), QStringLiteral("DevicePortValue"))),
                              {key});
        if (portNo < 0) {
            portNo = NextKey(db, QStringLiteral("DevicePort"), QStringLiteral("DevicePortNo"));
            db.Execute(QStringLiteral("INSERT INTO DevicePort (DevicePortNo, DevicePortName, DevicePortValue, "
                                      "DevicePortTypeNo) VALUES (?, ?, ?, '3')"),
                       {portNo, key, key});
        }

        // The device on that endpoint: its name and ID follow the linked device.
        deviceNo = FirstKey(db, DeviceByEndpointSql(db, QStringLiteral("DeviceUnit.DeviceNo")), {key});
        if (deviceNo >= 0) {
            db.Execute(QStringLiteral("UPDATE DeviceUnit SET DeviceName = ?, DeviceID = ? WHERE DeviceNo = ?"),
                       {name, deviceId, deviceNo});
        } else {
            // A new number over every device row, so no other device's row is overwritten.
            deviceNo = NextKey(db, QStringLiteral("DeviceUnit"), QStringLiteral("DeviceNo"));
            db.Execute(QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceEnabled, DeviceID, DeviceSERIAL, "
                                      "DeviceTypeNo, DevicePortNo, DeviceModeNo) VALUES (?, ?, 1, ?, ?, 1, ?, 1)"),
                       {deviceNo, name, deviceId, serial, portNo});
        }

        // Its door: the first one named after the device, or a new one.
        const int doorNo = FirstKey(db, QStringLiteral("SELECT DoorNo FROM DoorUnit WHERE DeviceNo = ? ORDER BY DoorNo"),
                                    {deviceNo});
        if (doorNo >= 0) {
            db.Execute(QStringLiteral("UPDATE DoorUnit SET Description = ?, DoorName = ?, AttendanceSelect = 1 WHERE DoorNo = ?"),
                       {name, name, doorNo});
        } else {
            db.Execute(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel, Description, DoorName, "
                                      "AttendanceSelect) VALUES (?, ?, 1, ?, ?, 1)"),
                       {NextKey(db, QStringLiteral("DoorUnit"), QStringLiteral("DoorNo")), deviceNo, name, name});
        }
    });
    CurrentDeviceNo = deviceNo;
}
