// Stand-in for the device-name lookup until the database registration
// provides FindDeviceNameByEndpoint; delete this file when it does.
#include "devices/identify/identity.h"

QString FindDeviceNameByEndpoint(const QString&, bool* found)
{
    if (found) *found = false;
    return QString();
}
