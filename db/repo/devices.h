#pragma once
// Registered devices: their network endpoints (DevicePort), the devices
// (DeviceUnit) and their doors (DoorUnit). One function per statement, each
// taking the connection and its values (always bound as parameters); no
// function knows a widget. Errors raise DelkError.
//
// An endpoint is the text "address:port" of a device reached over TCP, or the
// name of the serial port it is reached on; endpoints are trimmed and compared
// without regard to letter case.
#include <QString>
#include <optional>

class TConnection;

namespace delk::repo {

// DevicePortTypeNo of a TCP endpoint and of a serial port.
inline const char* const PortTypeTcp = "3";
inline const char* const PortTypeSerial = "1";

// DevicePort: the port row of an endpoint, and a new one.
std::optional<int> FindPortByEndpoint(TConnection& conn, const QString& endpoint);
// A port row whose name and value are the endpoint (type: PortTypeTcp or PortTypeSerial).
void AddPort(TConnection& conn, int portNo, const QString& endpoint, const QString& type = QString::fromLatin1(PortTypeTcp));

// DeviceUnit joined with DevicePort: the first device (lowest number) on an
// endpoint, and its stored name.
std::optional<int> FindDeviceByEndpoint(TConnection& conn, const QString& endpoint);
std::optional<QString> FindDeviceNameByEndpoint(TConnection& conn, const QString& endpoint);
// Without a device ID the stored one is kept (a new device gets NULL).
void UpdateDevice(TConnection& conn, int deviceNo, const QString& name, std::optional<int> deviceId);
// An enabled device of type 1 and mode 1.
void AddDevice(TConnection& conn, int deviceNo, const QString& name, std::optional<int> deviceId, const QString& serial,
               int portNo);

// DoorUnit: a device's first door, renamed, or a new one (channel 1).
std::optional<int> FindFirstDoorOfDevice(TConnection& conn, int deviceNo);
void UpdateDoorName(TConnection& conn, int doorNo, const QString& name);
void AddDoor(TConnection& conn, int doorNo, int deviceNo, const QString& name);

// What the registration of a linked device writes.
struct DeviceRegistration {
    QString endpoint;
    QString name;                  // the device's name; its door gets the same
    std::optional<int> deviceId;   // nothing: the stored ID is kept
    QString serial;                // kept from the first registration
    QString portType = QString::fromLatin1(PortTypeTcp);
};

// Registers a device in one transaction: the endpoint's port row (added when
// missing), the device on it (renamed and given the new ID, or added under the
// next number over every device) and its first door (renamed, or added).
// Returns the device's number. On an error nothing is written.
int RegisterDevice(TConnection& conn, const DeviceRegistration& device);

// The registration of a log download: the device found or made as
// RegisterDevice does, but no door row is written. doorNo: the device's first
// door as text, empty when it has none.
struct DownloadDevice {
    int deviceNo = 0;
    QString doorNo;
};
DownloadDevice RegisterForDownload(TConnection& conn, const DeviceRegistration& device);

} // namespace delk::repo
