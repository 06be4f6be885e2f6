#pragma once
// The working database's tables, defined once: the template database
// "NVSource.mdb" is generated from this definition at build time, and the
// start-up upgrade brings every working database up to it. Each table's key
// column stands first.
#include "db/dialect.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace delk {

// The card ID of a free card slot: sixteen "0" digits.
inline constexpr const char* EmptyCardID = "0000000000000000";
// Card slots are numbered 1 to CardSlotCount.
inline constexpr int CardSlotCount = 10000;
// A run over device numbers (card import and export, template download, log
// download and export) also ends after this many numbers in a row that the
// device answers as empty (no card, no template, no event): as many numbers
// as the database has card slots.
inline constexpr int EmptyRunLimit = CardSlotCount;

struct TableDefinition {
    QString name;
    QList<ColumnInfo> columns;
};

// CardData, HolderData, DepartmentData, FingerDataV2, IOData, DeviceUnit,
// DevicePort and DoorUnit, with their columns in order.
const QList<TableDefinition>& WorkingSchema();

// The indexes of the working tables, one for each way the program's lookups
// reach rows other than by key: the log download's search for stored events
// at given dates and times, the I/O monitor's events not yet shown, and
// every text key compared without letter
// case (card IDs, holder and department numbers, port endpoints), in the
// exact form the lookup compares. The template has them, and the start-up
// upgrade creates the ones a working database lacks.
const QList<IndexDefinition>& WorkingIndexes();

// Indexes the program made once and no lookup uses any more: the start-up
// upgrade drops them, as each costs every write of its table.
const QStringList& RetiredIndexNames();

// Writes a new SQLite database with the working schema's tables and indexes
// (no rows) to path, replacing any file there. Raises DelkError on failure.
void WriteTemplateDatabase(const QString& path);

} // namespace delk
