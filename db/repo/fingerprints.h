#pragma once
// Fingerprint templates (FingerDataV2): a finger number, the holder and card
// it belongs to, the template text, the duress flag and the selection marks of
// the fingerprint panel. One function per statement, each taking the
// connection (or the query that shows the rows in a grid) and its values,
// always bound as parameters; no function knows a widget. Errors raise
// DelkError.
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class TConnection;
class TDataSet;

#include <QString>

namespace delk::repo {

// The holder a template is filed under when its card is new to the database.
inline constexpr const char* ImportDepartmentNo = "1";
inline constexpr const char* ImportDepartmentName = "DELK Dept.(Imported)";
inline constexpr const char* ImportHolderPrefix = "Import-";

// ---- the fingerprint view ----
// Templates with their holders (HolderData joined on HolderNo, so a template
// without a holder is not listed): HolderNo, HolderName, FingerNo, CardID,
// Selected, Finished, plus DepartmentNo when filtered; by holder number, or
// by sort: one of those column names, optionally followed by " DESC" (any
// other text keeps the holder order).
enum class FingerViewFilter { None, Department, Holder };
void OpenFingerView(TDataSet& query, FingerViewFilter filter = FingerViewFilter::None, const QString& key = {},
                    const QString& sort = {});

// Finished := 0 on every row.
void ResetFingerFinished(TConnection& conn);
// Finished := 1 on the row of a finger number.
void MarkFingerFinished(TConnection& conn, int fingerNo);
// Selected := value on the rows of these finger numbers.
void SetFingerSelected(TConnection& conn, const QList<int>& fingerNos, int value);

// The largest stored finger number, nothing for an empty table.
std::optional<int> LastFingerNo(TConnection& conn);

void DeleteFingerTemplate(TConnection& conn, int fingerNo);
void DeleteAllFingerTemplates(TConnection& conn);

// ---- templates to send to a reader ----
// An empty key or "All": the selected rows by finger number; otherwise every
// row of the holders of that department (letter case ignored), selected or
// not, by holder number. Columns: HolderNo, HolderName, FingerNo, CardID,
// Selected, Finished (and DepartmentNo): the view's, without the templates.
void OpenTemplatesToSend(TDataSet& query, const QString& departmentKey);
// The finger numbers of those rows, in the same order.
std::vector<int> FingerNumbersToSend(TConnection& conn, const QString& departmentKey);

// ---- templates read from a reader ----
struct FingerTemplateRow {
    int fingerNo = 0;
    QString holderNo;
    QString cardId;
    QString templateText;
    bool duress = false;
};

// The rows of these finger numbers (holderNo is not read), in no order; a
// number no row has is left out.
std::vector<FingerTemplateRow> ReadFingerTemplates(TConnection& conn, const std::vector<int>& fingerNos);

// Updates the row of the finger number, or adds it; Selected := 1; Finished
// is not written.
void StoreFingerTemplate(TConnection& conn, const FingerTemplateRow& row);

// Files templates read from a reader, one after another, inside the
// transaction open on conn (row.holderNo is not read): each under the holder
// of the card slot that holds its card ID, or, for a card no slot holds,
// under the new holder AdoptCardForTemplate would make. A card ID that
// denotes zero is no card: that template is filed with no holder and no slot
// is looked at or taken (StoredWithoutCard; the fingerprint view, which lists
// templates with their holders, does not show it). NoSlot when no card slot
// is free and Refused when the database refused a statement, both with
// nothing of this template written. On the server each template goes in a
// savepoint of its own. On SQLite, where a savepoint costs as much as the
// template's own writes (every page it touches is copied first), templates
// go in without one; when the database refuses one, the transaction is rolled
// back and the templates filed since the last commit are filed again, each in
// a savepoint, then the refused one, so the outcome is the same. Tell the
// filer of each commit (Committed()). The filer reads the card slots, the
// holder numbers, the import department and the stored finger numbers once,
// at the first template, and keeps them up to date as it files, so a
// template costs only its own writes (statements prepared once). After a
// commit the database refused, Reload() makes it read them again; so does a
// template the database refused because another program changed the tables
// since they were read (it took the free slot, whose write is guarded, stored
// the card, which the one-slot rule refuses in a second slot, or added the
// holder's number): the template is then filed as the tables are. Card IDs
// are compared as the card numbers their hexadecimal digits denote (letter
// case and leading zeros ignored).
enum class FileResult { Stored, StoredWithoutCard, NoSlot, Refused };
class TemplateFiler {
public:
    explicit TemplateFiler(TConnection& conn);
    ~TemplateFiler();
    TemplateFiler(const TemplateFiler&) = delete;
    TemplateFiler& operator=(const TemplateFiler&) = delete;

    FileResult File(const FingerTemplateRow& row);
    // The transaction the templates went into was committed.
    void Committed();
    // It was lost: what the filer knows is read again.
    void Reload();

private:
    void Load();
    FileResult FileOne(const FingerTemplateRow& row, bool inSavepoint);
    struct State;
    TConnection& conn_;
    std::unique_ptr<State> s_;
};

// The HolderNo of the card slot holding this card ID (letter case ignored;
// empty for a slot without holder); nothing when no slot holds it.
std::optional<QString> HolderOfCard(TConnection& conn, const QString& cardId);

// Gives a card ID that no slot holds the first free slot, with a new holder
// "Import-<number>" in the import department (added when missing), all in one
// transaction. The holder's number is the slot's number, or, when a holder
// already has that number, the next number no holder has, so the template is
// never filed under another person. Returns the holder's number; nothing
// when no slot is free (then nothing is written).
std::optional<QString> AdoptCardForTemplate(TConnection& conn, const QString& cardId);

// True when a template is linked to this card id (letter case ignored).
bool CardUsedByFingerprint(TConnection& conn, const QString& cardId);
// True when a template linked to this card id belongs to a holder other
// than the one numbered holderNo (as HolderData stores it): a holder row
// that its template's number names (StoredHolderNo), so "b7" and "B7" are
// two holders. Templates whose number names no holder belong to nobody.
bool CardUsedByOtherHoldersFingerprint(TConnection& conn, const QString& cardId, const QString& holderNo);

} // namespace delk::repo
