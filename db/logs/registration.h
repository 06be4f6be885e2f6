#pragma once
// What the window tells about the linked device for its registration: the
// endpoint it is reached on and the identity the identification showed.
#include "db/repo/devices.h"

class TfrmModule;

namespace delk {

struct DeviceEndpoint {
    QString key;    // trimmed; empty when the link names no endpoint
    QString type;   // repo::PortTypeTcp or repo::PortTypeSerial
};

// The open link's endpoint: the trimmed address and port texts a TCP link was
// made with (not what the TCP page's fields show since), the serial port's
// name for a serial link. With no link open, the TCP page's texts.
DeviceEndpoint LinkedEndpoint(const TfrmModule* w);

// The identity panels and the name edit, for that endpoint. A device ID panel
// that is empty gives no ID; one that is not a number raises DelkError.
repo::DeviceRegistration LinkedIdentity(const TfrmModule* w, const DeviceEndpoint& endpoint);

} // namespace delk
