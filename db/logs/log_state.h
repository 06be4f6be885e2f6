#pragma once
// The controller's log total reached by the last log download; written under
// the device's key as "LastRecord" when the TCP link is closed.
extern int LastLogTotal;
