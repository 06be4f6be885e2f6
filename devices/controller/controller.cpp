// The controller's part of the window: the card fields and the touch and
// infrared sensor group.
#include "app/module.h"

void TfrmModule::BuildControllerControls()
{
    BuildCardFields();
    BuildTouchSensorGroup();
}
