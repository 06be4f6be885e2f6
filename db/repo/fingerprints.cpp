#include "db/repo/fingerprints.h"

#include "app/module_texts.h"
#include "db/cards/card_rules.h"
#include "db/dataset.h"
#include "db/db_dates.h"
#include "db/query_support.h"
#include "db/repo/holders.h"
#include "db/repo/repo_common.h"
#include "db/schema.h"

#include "db/sql_exec.h"
#include "db/write_statement.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

namespace delk::repo {

namespace {

const QString ViewColumns = QStringLiteral(
    " SELECT HolderData.HolderNo,HolderData.HolderName,FingerDataV2.FingerNo, FingerDataV2.CardID, "
    "FingerDataV2.Selected, FingerDataV2.Finished");
Engine EngineOf(TDataSet& query) { return query.Connection()->engine(); }

// Holder numbers are joined without regard to letter case.
QString Join(Engine engine)
{
    return QStringLiteral("  FROM HolderData INNER JOIN FingerDataV2 ON ")
           + ColumnsEqualNoCase(engine, QStringLiteral("HolderData.HolderNo"), QStringLiteral("FingerDataV2.HolderNo"))
           + QLatin1Char(' ');
}

bool IsAll(const QString& key) { return key.isEmpty() || key.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0; }

// The ORDER BY of the view: a column of the view, ascending or descending.
QString ViewOrder(const QString& sort)
{
    static const QStringList columns = {
        QStringLiteral("HolderData.HolderNo"),   QStringLiteral("HolderData.HolderName"), QStringLiteral("FingerDataV2.FingerNo"),
        QStringLiteral("FingerDataV2.CardID"),   QStringLiteral("FingerDataV2.Selected"), QStringLiteral("FingerDataV2.Finished")};
    const QStringList words = sort.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool desc = words.size() == 2 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    if (!words.isEmpty() && (words.size() == 1 || desc))
        for (const QString& c : columns)
            if (c.section(QLatin1Char('.'), 1).compare(words[0], Qt::CaseInsensitive) == 0)
                return QStringLiteral(" ORDER BY ") + c + (desc ? QStringLiteral(" DESC") : QString());
    return QStringLiteral(" ORDER BY HolderData.HolderNo");
}

} // namespace

void OpenFingerView(TDataSet& query, FingerViewFilter filter, const QString& key, const QString& sort)
{
    if (filter == FingerViewFilter::None) {
        RunQuery(&query, ViewColumns + Join(EngineOf(query)) + ViewOrder(sort));
        return;
    }
    const QString column = filter == FingerViewFilter::Department ? QStringLiteral("HolderData.DepartmentNo")
                                                                  : QStringLiteral("HolderData.HolderNo");
    RunQuery(&query,
             ViewColumns + QStringLiteral(", HolderData.DepartmentNo") + Join(EngineOf(query)) + QStringLiteral("WHERE ")
                 + TextEqualsNoCase(EngineOf(query), column) + ViewOrder(sort),
             {key});
}

// Only the rows that are not 0 already: rewriting thousands of rows with
// their templates for nothing would cost every refresh of the view.
void ResetFingerFinished(TConnection& conn)
{
    conn.Execute(QStringLiteral("UPDATE FingerDataV2 SET Finished = 0 WHERE Finished IS NULL OR Finished <> 0"));
}

void MarkFingerFinished(TConnection& conn, int fingerNo)
{
    conn.Execute(QStringLiteral("UPDATE FingerDataV2 SET Finished = 1 WHERE FingerNo = ?"), {fingerNo});
}

void SetFingerSelected(TConnection& conn, const QList<int>& fingerNos, int value)
{
    if (fingerNos.isEmpty()) return;
    InTransaction(conn, [&] {
        for (int n : fingerNos)
            conn.Execute(QStringLiteral("UPDATE FingerDataV2 SET Selected = ? WHERE FingerNo = ?"), {value, n});
    });
}

std::optional<int> LastFingerNo(TConnection& conn)
{
    return FirstKey(conn, QStringLiteral("SELECT FingerNo FROM FingerDataV2 ORDER BY FingerNo DESC"));
}

void DeleteFingerTemplate(TConnection& conn, int fingerNo)
{
    conn.Execute(QStringLiteral("DELETE FROM FingerDataV2 WHERE FingerNo = ?"), {fingerNo});
}

void DeleteAllFingerTemplates(TConnection& conn) { conn.Execute(QStringLiteral("DELETE FROM FingerDataV2")); }

namespace {

// The FROM, WHERE and ORDER BY of the templates to send.
QString TemplatesToSendTail(Engine engine, const QString& departmentKey)
{
    const QString join = Join(engine);
    if (IsAll(departmentKey)) return join + QStringLiteral(" WHERE FingerDataV2.Selected = 1  ORDER BY FingerDataV2.FingerNo");
    return join + QStringLiteral("WHERE ") + TextEqualsNoCase(engine, QStringLiteral("HolderData.DepartmentNo"))
           + QStringLiteral(" ORDER BY HolderData.HolderNo, FingerDataV2.FingerNo");
}

QVariantList TemplatesToSendParams(const QString& departmentKey)
{
    return IsAll(departmentKey) ? QVariantList{} : QVariantList{departmentKey};
}

} // namespace

void OpenTemplatesToSend(TDataSet& query, const QString& departmentKey)
{
    RunQuery(&query,
             ViewColumns + (IsAll(departmentKey) ? QString() : QStringLiteral(", HolderData.DepartmentNo"))
                 + TemplatesToSendTail(EngineOf(query), departmentKey),
             TemplatesToSendParams(departmentKey));
}

std::vector<int> FingerNumbersToSend(TConnection& conn, const QString& departmentKey)
{
    std::vector<int> numbers;
    QSqlDatabase db = conn.Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, QStringLiteral("SELECT FingerDataV2.FingerNo") + TemplatesToSendTail(conn.engine(), departmentKey),
            TemplatesToSendParams(departmentKey));
    while (q.next()) numbers.push_back(q.value(0).toInt());
    return numbers;
}

std::vector<FingerTemplateRow> ReadFingerTemplates(TConnection& conn, const std::vector<int>& fingerNos)
{
    std::vector<FingerTemplateRow> rows;
    QSqlDatabase db = conn.Database();
    constexpr size_t perStatement = 500;   // markers every SQLite build takes
    for (size_t from = 0; from < fingerNos.size(); from += perStatement) {
        const size_t to = std::min(fingerNos.size(), from + perStatement);
        QVariantList params;
        for (size_t i = from; i < to; ++i) params << fingerNos[i];
        QSqlQuery q(db);
        q.setForwardOnly(true);
        ExecSql(q,
                QStringLiteral("SELECT FingerNo, CardID, DuressFinger, FingerTemplate FROM FingerDataV2 WHERE FingerNo IN (")
                    + QStringList(params.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'),
                params);
        while (q.next()) {
            FingerTemplateRow row;
            row.fingerNo = q.value(0).toInt();
            row.cardId = q.value(1).toString();
            row.duress = q.value(2).toString() == QLatin1String("1");
            row.templateText = q.value(3).toString();
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

namespace {

void StoreRow(TConnection& conn, const FingerTemplateRow& row)
{
    const QVariantList values = {row.holderNo, row.templateText, row.duress ? QStringLiteral("1") : QStringLiteral("0"),
                                 row.cardId, row.fingerNo};
    const bool exists =
        FirstKey(conn, QStringLiteral("SELECT FingerNo FROM FingerDataV2 WHERE FingerNo = ?"), {row.fingerNo}).has_value();
    if (exists)
        conn.Execute(QStringLiteral("UPDATE FingerDataV2 SET HolderNo = ?, FingerTemplate = ?, DuressFinger = ?, "
                                    "CardID = ?, Selected = 1 WHERE FingerNo = ?"),
                     values);
    else
        conn.Execute(QStringLiteral("INSERT INTO FingerDataV2 (HolderNo, FingerTemplate, DuressFinger, CardID, "
                                    "FingerNo, Selected) VALUES (?, ?, ?, ?, ?, 1)"),
                     values);
}

std::optional<QString> Adopt(TConnection& conn, const QString& cardId)
{
    // The free slot and the new holder's number stay as read until they are
    // written: another program waits (on the server; a local file's
    // transaction holds the file).
    LockForNewRows(conn, {QStringLiteral("CardData"), QStringLiteral("HolderData"), QStringLiteral("DepartmentData")});
    const std::optional<int> slot = FirstKey(
        conn, QStringLiteral("SELECT CardNo FROM CardData WHERE CardID = ? ORDER BY CardNo"), {QString::fromLatin1(EmptyCardID)});
    if (!slot) return std::nullopt;
    const QString holderTaken =
        QStringLiteral("SELECT HolderNo FROM HolderData WHERE ") + TextEqualsNoCase(conn.engine(), QStringLiteral("HolderNo"));
    int number = *slot;
    while (FirstValue(conn, holderTaken, {QString::number(number)})) ++number;
    const QString holderNo = QString::number(number);
    conn.Execute(QStringLiteral("UPDATE CardData SET CardID = ?, HolderNo = ?, CardFlag = '1', EffectiveDate = ?, "
                                "ExpireDate = ?, CardStopUse = '0', SharedCardID = NULL WHERE CardNo = ?"),
                 {cardId, holderNo, DbDateParam(QDate(2017, 1, 1)), DbDateParam(QDate(2047, 1, 1)), *slot});
    conn.Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                "VALUES (?, ?, ?, 1)"),
                 {holderNo, QLatin1String(ImportHolderPrefix) + holderNo, QLatin1String(ImportDepartmentNo)});
    if (!FirstValue(conn, QStringLiteral("SELECT DepartmentNo FROM DepartmentData WHERE DepartmentNo = ?"),
                    {QLatin1String(ImportDepartmentNo)}))
        conn.Execute(QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES (?, ?)"),
                     {QLatin1String(ImportDepartmentNo), QLatin1String(ImportDepartmentName)});
    return holderNo;
}

} // namespace

void StoreFingerTemplate(TConnection& conn, const FingerTemplateRow& row)
{
    InTransaction(conn, [&] { StoreRow(conn, row); });
}

namespace {

// A card ID as the card number its digits denote: sixteen upper-case
// hexadecimal digits; any other text upper-cased as it is.
QString CardKey(const QString& cardId)
{
    const QString t = cardId.trimmed().toUpper();
    if (t.isEmpty() || t.size() > 16) return t;
    for (QChar c : t)
        if (!c.isDigit() && (c < QLatin1Char('A') || c > QLatin1Char('F'))) return t;
    return t.rightJustified(16, QLatin1Char('0'));
}

} // namespace

struct TemplateFiler::State {
    explicit State(TConnection& conn)
        : updateSlot(conn, QStringLiteral("UPDATE CardData SET CardID = ?, HolderNo = ?, CardFlag = '1', EffectiveDate = ?, "
                                          "ExpireDate = ?, CardStopUse = '0', SharedCardID = NULL WHERE CardNo = ? AND CardID = ?")),
          addHolder(conn, QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                         "VALUES (?, ?, ?, 1)")),
          updateTemplate(conn, QStringLiteral("UPDATE FingerDataV2 SET HolderNo = ?, FingerTemplate = ?, DuressFinger = ?, "
                                              "CardID = ?, Selected = 1 WHERE FingerNo = ?")),
          addTemplate(conn, QStringLiteral("INSERT INTO FingerDataV2 (HolderNo, FingerTemplate, DuressFinger, CardID, "
                                           "FingerNo, Selected) VALUES (?, ?, ?, ?, ?, 1)")),
          savepoint(conn), effective(DbDateParam(QDate(2017, 1, 1))), expires(DbDateParam(QDate(2047, 1, 1))),
          withoutSavepoint(conn.engine() == Engine::SQLite)
    {
    }

    WriteStatement updateSlot, addHolder, updateTemplate, addTemplate;
    RowSavepoint savepoint;
    const QVariant effective, expires;   // of an adopted card
    bool loaded = false;
    QHash<QString, QString> holderOfCard;   // CardKey -> HolderNo of the lowest slot holding it
    QList<int> freeSlots;                   // ascending; freeSlots[nextFree] is the next to take
    int nextFree = 0;
    QSet<QString> holderNos;                // upper case
    bool importDepartment = false;
    QSet<int> fingerNos;
    // SQLite: templates go in without a savepoint; those filed since the
    // last commit, with what became of each, for filing them again.
    const bool withoutSavepoint;
    std::vector<std::pair<FingerTemplateRow, FileResult>> open;
};

TemplateFiler::TemplateFiler(TConnection& conn) : conn_(conn) {}

TemplateFiler::~TemplateFiler() = default;

void TemplateFiler::Reload()
{
    if (!s_) return;
    s_->loaded = false;
    s_->open.clear();
}

void TemplateFiler::Committed()
{
    if (s_) s_->open.clear();
}

FileResult TemplateFiler::File(const FingerTemplateRow& row)
{
    if (!s_) s_ = std::make_unique<State>(conn_);
    State& s = *s_;
    if (!s.loaded) Load();
    if (!s.withoutSavepoint) {
        const FileResult r = FileOne(row, true);
        if (r != FileResult::Refused) return r;
        // What the filer read may be out of date: another program may have
        // taken the slot, stored the card or added the holder's number
        // since. Read again, the template goes in as the table is now.
        Load();
        return FileOne(row, true);
    }
    try {
        const FileResult r = FileOne(row, false);
        s.open.emplace_back(row, r);
        return r;
    } catch (const DelkError& refusal) {
        // The transaction itself is gone (SQLite ends it on a full disk), or
        // the system failed (a full disk that SQLite's statement journal
        // took back alone): every later template would fail alike.
        if (!TransactionOpen(conn_) || dynamic_cast<const DatabaseSystemError*>(&refusal)) throw;
        // Part of this template may be written: the open batch is undone and
        // its templates are filed again, each in a savepoint of its own, and
        // then this one, so that only its own writes are left out. A template
        // that now fares otherwise than the first time ends the batch as a
        // database that fails does.
        conn_.Rollback();
        conn_.BeginTransaction();
        s.loaded = false;
        Load();
        for (const auto& [earlier, result] : s.open)
            if (FileOne(earlier, true) != result) {
                conn_.Rollback();
                throw;
            }
        const FileResult r = FileOne(row, true);
        if (r != FileResult::Refused) s.open.emplace_back(row, r);
        return r;
    }
}

void TemplateFiler::Load()
{
    State& s = *s_;
    s.holderOfCard.clear();
    s.freeSlots.clear();
    s.nextFree = 0;
    s.holderNos.clear();
    s.fingerNos.clear();
    QSqlQuery q(conn_.Database());
    q.setForwardOnly(true);
    ExecSql(q, QStringLiteral("SELECT CardNo, CardID, HolderNo FROM CardData ORDER BY CardNo"));
    while (q.next()) {
        const QString id = q.value(1).toString();
        if (id == QLatin1String(EmptyCardID)) {
            s.freeSlots << q.value(0).toInt();
            continue;
        }
        const QString holder = q.value(2).isNull() ? QString() : TrimBlanks(q.value(2).toString());
        const QString key = CardKey(id);
        if (!s.holderOfCard.contains(key)) s.holderOfCard.insert(key, holder);
    }
    ExecSql(q, QStringLiteral("SELECT HolderNo FROM HolderData"));
    while (q.next()) s.holderNos.insert(q.value(0).toString().toUpper());
    ExecSql(q, QStringLiteral("SELECT FingerNo FROM FingerDataV2"));
    while (q.next()) s.fingerNos.insert(q.value(0).toInt());
    s.importDepartment = FirstValue(conn_, QStringLiteral("SELECT DepartmentNo FROM DepartmentData WHERE DepartmentNo = ?"),
                                    {QLatin1String(ImportDepartmentNo)})
                             .has_value();
    s.loaded = true;
}

FileResult TemplateFiler::FileOne(const FingerTemplateRow& row, bool inSavepoint)
{
    State& s = *s_;
    // A card id that denotes zero is the mark of a free slot, no card: the
    // template is filed without a card and without a holder, and no slot is
    // looked at (a free slot may still name the holder an earlier version
    // gave it, and a slot may hold zero as it was typed).
    const bool noCard = IsZeroCardId(row.cardId);
    const QString key = CardKey(row.cardId);
    QString holderNo = QStringLiteral("");   // stored as an empty text, as a free slot's
    int slot = -1;
    if (!noCard) {
        const auto known = s.holderOfCard.constFind(key);
        if (known != s.holderOfCard.constEnd()) {
            holderNo = *known;
        } else {
            if (s.nextFree >= s.freeSlots.size()) return FileResult::NoSlot;
            // The slot's own number, or the next number no holder has, so that
            // the template is never filed under another person.
            slot = s.freeSlots[s.nextFree];
            int number = slot;
            while (s.holderNos.contains(QString::number(number))) ++number;
            holderNo = QString::number(number);
        }
    }
    const bool update = s.fingerNos.contains(row.fingerNo);
    const bool addDepartment = slot >= 0 && !s.importDepartment;
    const auto write = [&] {
        if (slot >= 0) {
            // Only while the slot is still free: another program may have
            // taken it since the filer read the table.
            if (s.updateSlot.Run({row.cardId, holderNo, s.effective, s.expires, slot, QString::fromLatin1(EmptyCardID)}) == 0)
                throw DelkError(ModuleText(RowSlotTakenMeanwhile).arg(slot));
            s.addHolder.Run({holderNo, QLatin1String(ImportHolderPrefix) + holderNo, QLatin1String(ImportDepartmentNo)});
            if (addDepartment)
                conn_.Execute(QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES (?, ?)"),
                              {QLatin1String(ImportDepartmentNo), QLatin1String(ImportDepartmentName)});
        }
        (update ? s.updateTemplate : s.addTemplate)
            .Run({holderNo, row.templateText, row.duress ? QStringLiteral("1") : QStringLiteral("0"), row.cardId, row.fingerNo});
    };
    if (inSavepoint) {
        if (!s.savepoint.Run(write)) return FileResult::Refused;
    } else {
        write();
    }
    // What was written, as the filer keeps it.
    if (slot >= 0) {
        ++s.nextFree;
        s.holderOfCard.insert(key, holderNo);
        s.holderNos.insert(holderNo.toUpper());
        if (addDepartment) s.importDepartment = true;
    }
    s.fingerNos.insert(row.fingerNo);
    return noCard ? FileResult::StoredWithoutCard : FileResult::Stored;
}

std::optional<QString> HolderOfCard(TConnection& conn, const QString& cardId)
{
    const Condition isCard = CardIdIs(conn, QStringLiteral("CardID"), cardId);
    const std::optional<QVariant> v =
        FirstValue(conn, QStringLiteral("SELECT HolderNo FROM CardData WHERE ") + isCard.sql + QStringLiteral(" ORDER BY CardNo"),
                   isCard.params);
    if (!v) return std::nullopt;
    return v->isNull() ? QString() : TrimBlanks(v->toString());
}

std::optional<QString> AdoptCardForTemplate(TConnection& conn, const QString& cardId)
{
    std::optional<QString> holder;
    InTransaction(conn, [&] { holder = Adopt(conn, cardId); });
    return holder;
}

bool CardUsedByFingerprint(TConnection& conn, const QString& cardId)
{
    const Condition isCard = CardIdIs(conn, QStringLiteral("CardID"), cardId);
    return FirstValue(conn, QStringLiteral("SELECT CardID FROM FingerDataV2 WHERE ") + isCard.sql, isCard.params).has_value();
}

bool CardUsedByOtherHoldersFingerprint(TConnection& conn, const QString& cardId, const QString& holderNo)
{
    const Condition isCard = CardIdIs(conn, QStringLiteral("CardID"), cardId);
    QStringList owners;
    {
        QSqlQuery q(conn.Database());
        q.setForwardOnly(true);
        ExecSql(q, QStringLiteral("SELECT HolderNo FROM FingerDataV2 WHERE ") + isCard.sql, isCard.params);
        while (q.next())
            if (!q.value(0).isNull()) owners << TrimBlanks(q.value(0).toString());
    }
    owners.removeDuplicates();
    for (const QString& owner : owners) {
        if (owner.isEmpty()) continue;
        const std::optional<QString> holder = StoredHolderNo(conn, owner);
        if (holder && TrimBlanks(*holder) != TrimBlanks(holderNo)) return true;
    }
    return false;
}

} // namespace delk::repo
