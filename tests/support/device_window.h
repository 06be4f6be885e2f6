#pragma once
// A window test's usual world: the window on a fresh local database, shown,
// and a fresh emulator that it is linked to over loopback TCP.
#include "support/emulator.h"
#include "support/window_fixture.h"

struct DeviceWindow {
    WindowFixture fx;
    Emulator emu;
    TfrmModule* w = nullptr;

    // Without link the emulator runs but the window is not connected to it.
    bool Start(bool link = true);
};
