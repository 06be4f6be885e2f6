// Device identification.
#include "app/module.h"

void TfrmModule::BuildIdentityGroup() {}
void TfrmModule::ResetDeviceUI(int) {}
void TfrmModule::btnGetSNClick() {}
void TfrmModule::btnGetClockClick() {}
void TfrmModule::btnSetClockClick() {}
void TfrmModule::SetDeviceCommandButtonsEnabled(bool) {}
