// The device search on the local network.
#include "app/module.h"

void TfrmModule::btnSearchClick() {}
void TfrmModule::tmeSearchTimer() {}
void TfrmModule::SearchUDPRead() {}
