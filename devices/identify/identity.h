#pragma once
// The identity of the connected device, shared with the pages whose defaults
// depend on the model.
#include <QString>
#include <QtGlobal>

// Model code of the last successfully identified device; 0 until the first.
// Written only by the identification, and only when it succeeds.
extern quint16 ModelCode;
