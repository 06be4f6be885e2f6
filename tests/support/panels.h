#pragma once
// The window's panel classes, for tests that reach a control through the
// panel that owns it.
#include "db/db_module.h"
#include "db/fingerprints/finger_data_panel.h"
#include "db/logs/io_monitor_panel.h"
#include "db/logs/log_group.h"
#include "db/panels/auto_add_panel.h"
#include "db/panels/card_view_panel.h"
#include "db/panels/dept_panel.h"
#include "db/panels/export_card_panel.h"
#include "db/panels/holder_panel.h"
#include "db/panels/touch_sensor_panel.h"
#include "devices/controller/card_fields.h"
#include "devices/reader/fingerprint_group.h"
