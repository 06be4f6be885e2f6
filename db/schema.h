#pragma once
// The working database's tables, defined once: the template database
// "NVSource.mdb" is generated from this definition at build time, and the
// start-up upgrade brings every working database up to it. Each table's key
// column stands first.
#include "db/dialect.h"

#include <QList>
#include <QString>

namespace delk {

// The card ID of a free card slot: sixteen "0" digits.
inline constexpr const char* EmptyCardID = "0000000000000000";
// Card slots are numbered 1 to CardSlotCount.
inline constexpr int CardSlotCount = 10000;

struct TableDefinition {
    QString name;
    QList<ColumnInfo> columns;
};

// CardData, HolderData, DepartmentData, FingerDataV2, IOData, DeviceUnit,
// DevicePort and DoorUnit, with their columns in order.
const QList<TableDefinition>& WorkingSchema();

// Writes a new SQLite database with the working schema's tables (no rows) to
// path, replacing any file there. Raises DelkError on failure.
void WriteTemplateDatabase(const QString& path);

} // namespace delk
