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

// The card id of a card slot's CardID as SQL, the same on both engines: the
// number its digits denote, blanks and leading zeros dropped, in upper case
// ("00000000000aa " and "AA" give "AA"); an empty text for the free marker
// and an empty id.
inline constexpr const char* CardNumberSql = "UPPER(LTRIM(TRIM(CardID), '0'))";
// The slots that hold a card: not free, not empty.
inline constexpr const char* SlotHoldsCardSql = "LTRIM(TRIM(CardID), '0') <> ''";
// The index that keeps a card in one slot: no two slots that hold a card
// have the same CardNumberSql, except that a slot whose SharedCardID is its
// own CardID (a card found in several slots of a file of an earlier version,
// named by the upgrade) is outside the rule while it holds that id.
inline constexpr const char* OneSlotPerCardIndex = "delk_ix_carddata_one_slot";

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
