#pragma once
// The link's keys as the settings give them. The link itself (ports, the
// reply of the last command, the busy state) is one object, delk::DeviceLink,
// that the window owns.
#include "link/device_link.h"

// Derives the VRS working key of replies into the link.
void VrsInitDecryptKey(delk::DeviceLink& link);
// Loads the link's AES key from the settings (default: the devices' factory key).
void AesSetKey(delk::DeviceLink& link);
// The devices' factory AES key.
delk::AesKeyBytes DefaultAesKey();
