// Controller card and log records in the window.
#include "app/module.h"

void TfrmModule::BuildControllerControls() {}
