#pragma once
// Registered devices: their network endpoints (DevicePort), the devices
// (DeviceUnit) and their doors (DoorUnit). One function per statement, each
// taking the connection and its values (always bound as parameters); no
// function knows a widget. Errors raise DelkError.
//
// An endpoint is the text "address:port" of a device's TCP page; endpoints
// are compared without regard to letter case.
#include <QString>
#include <optional>

class TConnection;

namespace delk::repo {

// DevicePort: the port row of an endpoint, and a new one.
std::optional<int> FindPortByEndpoint(TConnection& conn, const QString& endpoint);
// A TCP port row (type '3') whose name and value are the endpoint.
void AddPort(TConnection& conn, int portNo, const QString& endpoint);

// DeviceUnit joined with DevicePort: the first device (lowest number) on an
// endpoint, and its stored name.
std::optional<int> FindDeviceByEndpoint(TConnection& conn, const QString& endpoint);
std::optional<QString> FindDeviceNameByEndpoint(TConnection& conn, const QString& endpoint);
void UpdateDevice(TConnection& conn, int deviceNo, const QString& name, int deviceId);
// An enabled device of type 1 and mode 1.
void AddDevice(TConnection& conn, int deviceNo, const QString& name, int deviceId, const QString& serial, int portNo);

// DoorUnit: a device's first door, renamed, or a new one (channel 1).
std::optional<int> FindFirstDoorOfDevice(TConnection& conn, int deviceNo);
void UpdateDoorName(TConnection& conn, int doorNo, const QString& name);
void AddDoor(TConnection& conn, int doorNo, int deviceNo, const QString& name);

// What the registration of a linked device writes.
struct DeviceRegistration {
    QString endpoint;
    QString name;     // the device's name; its door gets the same
    int deviceId = 0;
    QString serial;   // kept from the first registration
};

// Registers a device in one transaction: the endpoint's port row (added when
// missing), the device on it (renamed and given the new ID, or added under the
// next number over every device) and its first door (renamed, or added).
// Returns the device's number. On an error nothing is written.
int RegisterDevice(TConnection& conn, const DeviceRegistration& device);

} // namespace delk::repo
