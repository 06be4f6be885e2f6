/*
 * Registers devices across three linked tables: a DevicePort row holds the endpoint, a DeviceUnit
 * row points to it, and a DoorUnit row points to the device. RegisterDevice and
 * RegisterForDownload each open the transaction and share FindOrAddDevice, which locks the tables,
 * looks the endpoint up and then renames or adds. The small functions run single statements and
 * open no transaction, so a key from NextKey is only sure to be free while the caller holds the
 * lock.
 */
#include "db/repo/devices.h"

#include "db/dataset.h"
#include "db/repo/repo_common.h"

namespace delk::repo {

namespace {

// The caller names its columns with their table, as DevicePortNo exists on both sides of the join.
// The stored value is trimmed here and the bound one by the caller, so " COM3 " in the table
// matches "com3". The order makes the first row the lowest device number when several devices
// share the endpoint.
QString DeviceByEndpointSql(const TConnection& conn, const QString& columns)
{
    return QStringLiteral("SELECT %1 FROM DeviceUnit INNER JOIN DevicePort ON DevicePort.DevicePortNo = "
                          "DeviceUnit.DevicePortNo WHERE %2 ORDER BY DeviceUnit.DeviceNo")
        .arg(columns, TextEqualsNoCase(conn.engine(), QStringLiteral("TRIM(DevicePort.DevicePortValue)")));
}

// A missing ID becomes a null that still has the integer type, so it is bound as NULL and not as
// 0.
QVariant IdValue(std::optional<int> id) { return id ? QVariant(*id) : QVariant(QMetaType::fromType<int>()); }

// The device on the endpoint, renamed (and given the new ID), or a new one on
// the endpoint's port row (added when missing). Inside the caller's
// transaction, which holds the tables against other programs from the lookup
// on: two programs registering at once each take a key of their own, and one
// endpoint gets one port and one device.
int FindOrAddDevice(TConnection& conn, const DeviceRegistration& device, bool withDoor)
{
    QStringList tables{QStringLiteral("DevicePort"), QStringLiteral("DeviceUnit")};
    // A download only reads DoorUnit, so that table is left unlocked for it.
    if (withDoor) tables << QStringLiteral("DoorUnit");
    LockForNewRows(conn, tables);
    if (const std::optional<int> found = FindDeviceByEndpoint(conn, device.endpoint)) {
        // For a known device only the name and, when given, the ID are written; serial and port
        // type of this registration are ignored.
        UpdateDevice(conn, *found, device.name, device.deviceId);
        return *found;
    }
    std::optional<int> portNo = FindPortByEndpoint(conn, device.endpoint);
    // A port row can exist without a device. It is reused, so that the endpoint does not get a
    // second row.
    if (!portNo) {
        portNo = NextKey(conn, QStringLiteral("DevicePort"), QStringLiteral("DevicePortNo"));
        AddPort(conn, *portNo, device.endpoint, device.portType);
    }
    // A new number over every device row, so no other device's row is overwritten.
    const int deviceNo = NextKey(conn, QStringLiteral("DeviceUnit"), QStringLiteral("DeviceNo"));
    AddDevice(conn, deviceNo, device.name, device.deviceId, device.serial, *portNo);
    return deviceNo;
}

} // namespace

std::optional<int> FindPortByEndpoint(TConnection& conn, const QString& endpoint)
{
    return FirstKey(conn,
                    QStringLiteral("SELECT DevicePortNo FROM DevicePort WHERE %1 ORDER BY DevicePortNo")
                        .arg(TextEqualsNoCase(conn.engine(), QStringLiteral("TRIM(DevicePortValue)"))),
                    {endpoint.trimmed()});
}

void AddPort(TConnection& conn, int portNo, const QString& endpoint, const QString& type)
{
    conn.Execute(QStringLiteral("INSERT INTO DevicePort (DevicePortNo, DevicePortName, DevicePortValue, "
                                "DevicePortTypeNo) VALUES (?, ?, ?, ?)"),
                 {portNo, endpoint.trimmed(), endpoint.trimmed(), type});
}

std::optional<int> FindDeviceByEndpoint(TConnection& conn, const QString& endpoint)
{
    return FirstKey(conn, DeviceByEndpointSql(conn, QStringLiteral("DeviceUnit.DeviceNo")), {endpoint.trimmed()});
}

std::optional<QString> FindDeviceNameByEndpoint(TConnection& conn, const QString& endpoint)
{
    const std::optional<QVariant> v =
        FirstValue(conn, DeviceByEndpointSql(conn, QStringLiteral("DeviceUnit.DeviceName")), {endpoint.trimmed()});
    if (!v) return std::nullopt;
    return TField(*v).AsString();
}

void UpdateDevice(TConnection& conn, int deviceNo, const QString& name, std::optional<int> deviceId)
{
    // Two statements, because binding a missing ID as NULL would erase the stored one.
    if (deviceId)
        conn.Execute(QStringLiteral("UPDATE DeviceUnit SET DeviceName = ?, DeviceID = ? WHERE DeviceNo = ?"),
                     {name, *deviceId, deviceNo});
    else
        conn.Execute(QStringLiteral("UPDATE DeviceUnit SET DeviceName = ? WHERE DeviceNo = ?"), {name, deviceNo});
}

void AddDevice(TConnection& conn, int deviceNo, const QString& name, std::optional<int> deviceId, const QString& serial,
               int portNo)
{
    // The values follow the markers, not the column list: enabled, type and mode are literals
    // between them.
    conn.Execute(QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceEnabled, DeviceID, DeviceSERIAL, "
                                "DeviceTypeNo, DevicePortNo, DeviceModeNo) VALUES (?, ?, 1, ?, ?, 1, ?, 1)"),
                 {deviceNo, name, IdValue(deviceId), serial, portNo});
}

std::optional<int> FindFirstDoorOfDevice(TConnection& conn, int deviceNo)
{
    return FirstKey(conn, QStringLiteral("SELECT DoorNo FROM DoorUnit WHERE DeviceNo = ? ORDER BY DoorNo"), {deviceNo});
}

void UpdateDoorName(TConnection& conn, int doorNo, const QString& name)
{
    // AttendanceSelect goes back to 1 at every renaming, whatever was stored.
    conn.Execute(QStringLiteral("UPDATE DoorUnit SET Description = ?, DoorName = ?, AttendanceSelect = 1 WHERE DoorNo = ?"),
                 {name, name, doorNo});
}

void AddDoor(TConnection& conn, int doorNo, int deviceNo, const QString& name)
{
    conn.Execute(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel, Description, DoorName, "
                                "AttendanceSelect) VALUES (?, ?, 1, ?, ?, 1)"),
                 {doorNo, deviceNo, name, name});
}

int RegisterDevice(TConnection& conn, const DeviceRegistration& device)
{
    int deviceNo = 0;
    InTransaction(conn, [&] {
        // With true DoorUnit is locked before the door lookup, so the door number NextKey gives
        // below stays free until the insert. Only the first door takes the device's name; further
        // doors keep theirs.
        deviceNo = FindOrAddDevice(conn, device, true);
        if (const std::optional<int> doorNo = FindFirstDoorOfDevice(conn, deviceNo))
            UpdateDoorName(conn, *doorNo, device.name);
        else
            AddDoor(conn, NextKey(conn, QStringLiteral("DoorUnit"), QStringLiteral("DoorNo")), deviceNo, device.name);
    });
    return deviceNo;
}

DownloadDevice RegisterForDownload(TConnection& conn, const DeviceRegistration& device)
{
    DownloadDevice result;
    InTransaction(conn, [&] {
        result.deviceNo = FindOrAddDevice(conn, device, false);
        // Read in the same transaction as the device. A device just added has no door row yet,
        // which leaves doorNo empty.
        const std::optional<int> door = FindFirstDoorOfDevice(conn, result.deviceNo);
        result.doorNo = door ? QString::number(*door) : QString();
    });
    return result;
}

} // namespace delk::repo
