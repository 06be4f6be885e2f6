// The working database.
#include "app/module.h"

#include <QLabel>

void TfrmModule::BuildDatabaseArea() {}
void TfrmModule::ReadDatabaseSettings() {}
bool TfrmModule::OpenWorkingDatabase() { return true; }
void TfrmModule::btnAutoAddClick() {}
void TfrmModule::btnUpdateCardFlagClick() {}
void TfrmModule::RefillDepartmentLists() {}
void TfrmModule::CloseWorkingDatabase() {}
