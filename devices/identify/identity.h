#pragma once
// The identity of the connected device, shared with the pages whose defaults
// depend on the model.
#include <QString>
#include <QtGlobal>

// Model code of the last successfully identified device; 0 until the first.
// Written only by the identification, and only when it succeeds.
extern quint16 ModelCode;

// The stored name of the device registered under an endpoint key
// ("192.168.1.101:5001"). *found is false when no device has that key.
// Defined by the device registration of the database; it may raise when no
// database is open, and the identification drops such errors.
QString FindDeviceNameByEndpoint(const QString& key, bool* found);
