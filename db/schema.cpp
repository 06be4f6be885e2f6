#include "db/schema.h"
#include "app/module_texts.h"

#include "db/dataset.h"
#include "platform/errors.h"

#include <QFile>

namespace delk {

namespace {

ColumnInfo Col(const char* name, FieldKind kind, int size = 0) { return {QString::fromLatin1(name), kind, size}; }

QList<TableDefinition> BuildSchema()
{
    using K = FieldKind;
    return {
        {QStringLiteral("CardData"),
         {Col("CardNo", K::Integer), Col("CardID", K::Text, 16), Col("HolderNo", K::Text, 32),
          Col("CardFlag", K::Text, 1), Col("CardStopUse", K::Text, 1), Col("EffectiveDate", K::DateTime),
          Col("ExpireDate", K::DateTime),
          // Added after the original columns: the card id of a slot that
          // shares its card with a lower slot, as files of earlier versions
          // may hold them (see OneSlotPerCardIndex); NULL in every other slot.
          Col("SharedCardID", K::Text, 16)}},
        {QStringLiteral("HolderData"),
         {Col("HolderNo", K::Text, 32), Col("HolderName", K::Text, 64), Col("DepartmentNo", K::Text, 16),
          Col("PunchCard", K::Integer)}},
        {QStringLiteral("DepartmentData"), {Col("DepartmentNo", K::Text, 16), Col("DepartmentName", K::Text, 64)}},
        {QStringLiteral("FingerDataV2"),
         {Col("FingerNo", K::Integer), Col("HolderNo", K::Text, 32), Col("CardID", K::Text, 16),
          Col("FingerTemplate", K::Memo), Col("DuressFinger", K::Text, 1), Col("Selected", K::Integer),
          Col("Finished", K::Integer)}},
        {QStringLiteral("IOData"),
         {Col("DataNo", K::AutoNumber), Col("DeviceNo", K::Integer), Col("DoorNo", K::Text, 16),
          Col("CardNo", K::Integer), Col("HolderNo", K::Text, 32), Col("IODate", K::Text, 16),
          Col("IOTime", K::Text, 16), Col("IOStatus", K::Text, 8), Col("Shown", K::Integer),
          // The event's own card UID as read: the same event is found by it,
          // whatever slot its card holds later. Added after the original
          // columns; rows stored before it have NULL.
          Col("CardID", K::Text, 16)}},
        {QStringLiteral("DeviceUnit"),
         {Col("DeviceNo", K::Integer), Col("DeviceName", K::Text, 128), Col("DeviceEnabled", K::Integer),
          Col("DeviceID", K::Integer), Col("DeviceSERIAL", K::Text, 32), Col("DeviceTypeNo", K::Integer),
          Col("DevicePortNo", K::Integer), Col("DeviceModeNo", K::Integer)}},
        {QStringLiteral("DevicePort"),
         {Col("DevicePortNo", K::Integer), Col("DevicePortName", K::Text, 128), Col("DevicePortValue", K::Text, 128),
          Col("DevicePortTypeNo", K::Text, 8)}},
        {QStringLiteral("DoorUnit"),
         {Col("DoorNo", K::Integer), Col("DeviceNo", K::Integer), Col("DoorChannel", K::Integer),
          Col("Description", K::Text, 128), Col("DoorName", K::Text, 128), Col("AttendanceSelect", K::Integer)}},
    };
}

IndexKey Key(const char* expression, bool noCase = false) { return {QString::fromLatin1(expression), noCase}; }

QList<IndexDefinition> BuildIndexes()
{
    constexpr bool NoCase = true;
    return {
        // The I/O monitor's and the mark-as-shown's events of a device not
        // yet shown: a few among all the device has ever logged. In the
        // monitor's order, newest first: a page of the monitor reads its own
        // rows without sorting every event not shown yet (tens of thousands
        // after a large download).
        {QStringLiteral("delk_ix_iodata_device_shown_time"), QStringLiteral("IOData"),
         {Key("DeviceNo"), Key("Shown"), Key("IODate"), Key("IOTime"), Key("DataNo")}},
        // The log exports' order, newest first: the rows come in index order,
        // without sorting the table before the first one. Also StoreIoEvents:
        // WHERE DeviceNo = ? AND IODate IN (...) AND IOTime IN (...), the
        // stored events at the downloaded dates and times.
        {QStringLiteral("delk_ix_iodata_date_time"), QStringLiteral("IOData"), {Key("IODate"), Key("IOTime")}},
        // One slot per card, whatever two programs write at once: the
        // database refuses a second slot with the same card number.
        {QString::fromLatin1(OneSlotPerCardIndex), QStringLiteral("CardData"), {Key(CardNumberSql)}, true,
         QStringLiteral("%1 AND (SharedCardID IS NULL OR SharedCardID <> CardID)").arg(QLatin1String(SlotHoldsCardSql))},
        // Every lookup of a card by its id (repo::CardIdIs, the log
        // download's): UPPER(TRIM(CardID)) IN (...).
        {QStringLiteral("delk_ix_carddata_cardid_trim"), QStringLiteral("CardData"), {Key("UPPER(TRIM(CardID))")}},
        {QStringLiteral("delk_ix_carddata_holderno"), QStringLiteral("CardData"), {Key("HolderNo", NoCase)}},
        {QStringLiteral("delk_ix_holderdata_holderno"), QStringLiteral("HolderData"), {Key("HolderNo", NoCase)}},
        {QStringLiteral("delk_ix_holderdata_departmentno"), QStringLiteral("HolderData"), {Key("DepartmentNo", NoCase)}},
        {QStringLiteral("delk_ix_departmentdata_departmentno"), QStringLiteral("DepartmentData"),
         {Key("DepartmentNo", NoCase)}},
        {QStringLiteral("delk_ix_fingerdatav2_cardid_trim"), QStringLiteral("FingerDataV2"), {Key("UPPER(TRIM(CardID))")}},
        {QStringLiteral("delk_ix_deviceport_value"), QStringLiteral("DevicePort"), {Key("TRIM(DevicePortValue)", NoCase)}},
        // The other side of the joins those lookups start from: a holder's
        // templates (holder numbers join without letter case), a port's devices.
        {QStringLiteral("delk_ix_fingerdatav2_holderno_nocase"), QStringLiteral("FingerDataV2"), {Key("HolderNo", NoCase)}},
        {QStringLiteral("delk_ix_deviceunit_portno"), QStringLiteral("DeviceUnit"), {Key("DevicePortNo")}},
    };
}

} // namespace

const QList<IndexDefinition>& WorkingIndexes()
{
    static const QList<IndexDefinition> indexes = BuildIndexes();
    return indexes;
}

const QStringList& RetiredIndexNames()
{
    // IOData(DeviceNo, IOTime): the download's search of stored events goes
    // by date and time, the I/O monitor's by DeviceNo and Shown.
    // IOData(DeviceNo, Shown): replaced by the same with the monitor's order.
    // CardData(CardID) and FingerDataV2(CardID) without letter case: card
    // ids are looked up trimmed and in upper case (UPPER(TRIM(CardID))).
    static const QStringList names{QStringLiteral("delk_ix_iodata_device_time"),
                                   QStringLiteral("delk_ix_iodata_device_shown"),
                                   QStringLiteral("delk_ix_carddata_cardid"),
                                   QStringLiteral("delk_ix_fingerdatav2_cardid")};
    return names;
}

const QList<TableDefinition>& WorkingSchema()
{
    static const QList<TableDefinition> schema = BuildSchema();
    return schema;
}

void WriteTemplateDatabase(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path)) throw DelkError(ModuleText(RowCannotReplace).arg(path));
    TConnection conn("template");
    conn.SetTarget(LocalFileTarget(path, ConnectionTarget::FileAccess::Create));
    InTransaction(conn, [&] {
        for (const TableDefinition& t : WorkingSchema())
            conn.Execute(CreateTableStatement(Engine::SQLite, t.name, t.columns));
        for (const IndexDefinition& i : WorkingIndexes()) conn.Execute(CreateIndexStatement(Engine::SQLite, i));
    });
    conn.Close();
}

} // namespace delk
