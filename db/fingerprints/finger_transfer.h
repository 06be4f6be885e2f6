#pragma once
// Fingerprint templates between a reader and the working database, without
// any widget: reading a range of finger numbers into FingerDataV2 (with the
// card slot, holder and department an unknown card needs), and loading a
// reader with chosen rows. The panel's handlers run these and show what they
// report; the pauses the readers need go through a hook so that the window
// waits while handling its messages.
#include "devices/reader/fingerprint_protocol.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class TConnection;
class TDataSet;

namespace delk {

class DeviceLink;

struct FingerTransferHooks {
    std::function<void(int ms)> pause;                         // a pause the reader needs
    std::function<void(int position)> progress;                // finger number / row being sent
    std::function<void(const TemplateEntry&)> recordRead;      // every record a reader answered
    std::function<void(int fingerNo)> rowDone;                 // a row stored / accepted by the reader
    // Asked before each exchange of a number or row: true ends the run there
    // (the user stopped it).
    std::function<bool()> stop;
};

// Pauses between steps, in milliseconds.
struct FingerPauses {
    int beforeRead = 100;     // before each read request
    int afterStore = 300;     // after a template row is stored
    int beforeClear = 1000;   // after the ready check, before the reader's templates are cleared
    int afterClear = 100;     // after the reader's templates are cleared
    int beforeWrites = 2000;  // before the first write
    int afterWrite = 100;     // after each write
};

// What a transfer did, for its report, and where its time went. The counts
// add up: into the database, range = read + noAnswer + answered without a
// record + notTried, and read = stored + failed + sfm; to a reader,
// range = stored + failed + notTried.
struct FingerTransferResult {
    int range = 0;          // finger numbers asked for / rows chosen
    int read = 0;           // records the reader answered (both sizes)
    int stored = 0;         // rows stored / records the reader accepted
    int failed = 0;         // 520-byte records not stored / rows the reader did not accept
    int noSlot = 0;         // of failed: no free card slot for a new card
    int noCard = 0;         // of stored: a card id that denotes zero, filed without card or holder
    int sfm = 0;            // of read: 400-byte records, shown but never stored
    int noAnswer = 0;       // exchanges the reader did not answer at all
    int unmarked = 0;       // of stored, to a reader: accepted, but the Finished mark did not reach the database
    // SilentNumberLimit numbers (into the database) or rows (to a reader) in
    // a row got no answer and the run ended there; silentFrom..silentTo are
    // those numbers or row positions and notTried the ones after them.
    bool silentStop = false;
    int silentFrom = 0, silentTo = 0;
    int notTried = 0;
    // Into the database: EmptyRunLimit numbers in a row were answered
    // without a record (emptyFrom..emptyTo) and the run ended there.
    bool emptyStop = false;
    int emptyFrom = 0, emptyTo = 0;
    // The user stopped the run; notTried counts what was not tried, from
    // the number or row position stoppedAt on.
    bool userStop = false;
    int stoppedAt = 0;
    // Into the database: of the numbers answered without a record, those
    // answered with a record of a size no template has, the first
    // ListedUnreadable of them kept with their number and size.
    struct Unreadable {
        int finger = 0;
        int bytes = 0;
    };
    static constexpr int ListedUnreadable = 10;
    int unreadable = 0;
    QList<Unreadable> unreadableRecords;
    // Into the database: the database failed (the engine's text) while the
    // record of finger number databaseStopAt was stored, and the run ended
    // there; the numbers after it count as not tried.
    QString databaseError;
    int databaseStopAt = 0;
    // To a reader: the reader confirmed clearing its templates first.
    bool cleared = false;
    qint64 linkNs = 0;      // time spent in device exchanges
    qint64 pauseMs = 0;     // pauses asked for

    // Everything asked was done: no answer missing, no record lost.
    bool Complete() const
    {
        return noAnswer == 0 && failed == 0 && unmarked == 0 && notTried == 0 && unreadable == 0 && !Stopped();
    }
    bool Stopped() const { return silentStop || emptyStop || userStop || !databaseError.isEmpty(); }
};

// A download from a reader ends after this many finger numbers in a row
// without an answer.
constexpr int SilentNumberLimit = 3;

// The finger numbers a download may ask for: what the range edits take.
constexpr int FingerNumberLast = 99999999;

// A range typed into the range edits: two whole decimal numbers from 1 to
// FingerNumberLast. A last number below the first is a range of no number.
struct FingerRange {
    int first = 0, last = 0;
    bool ok = false;
};
FingerRange ParseFingerRange(const QString& firstText, const QString& lastText);

// Reads finger numbers first..last (none when last < first) with waitMs per
// read. A 520-byte record is stored under the holder of its card; a card no
// slot holds gets a free slot and a new holder (repo::TemplateFiler); a
// record whose card id denotes zero (a finger with no card) is stored
// without card and holder and counted in noCard;
// with no free slot left the record is not stored and counts as failed, as
// does a record the database refuses (in a savepoint of its own, so only that
// record is lost) and every record of a batch whose commit the database
// refuses. 400-byte records are reported through recordRead and counted as
// read, but never stored. The rows go in batched transactions. The run ends
// early after SilentNumberLimit numbers in a row without an answer, after
// EmptyRunLimit numbers in a row answered without a record, and when the
// stop hook says so, and when the database itself fails (the transaction
// lost, as on a full disk).
FingerTransferResult CopyTemplatesToDatabase(DeviceLink& link, TConnection& conn, int first, int last, int waitMs,
                                             const FingerTransferHooks& hooks, const FingerPauses& pauses = {});

// A row of OpenTemplatesToSend as the 520-byte record to write.
struct TemplateToSend {
    TemplateEntry entry;
    // false: the CardID is no hexadecimal UID, or the row was deleted after
    // the upload began; the row is not sent.
    bool uidValid = true;
};

// The rows an upload writes, in the order of repo::OpenTemplatesToSend. Their
// finger numbers are read at once; the templates themselves a page at a time
// as the writing reaches them, so what the upload holds does not grow with
// the number of templates.
class TemplatesToSend {
public:
    // Templates read per page.
    static constexpr int PageRows = 100;

    TemplatesToSend(TConnection& conn, const QString& departmentKey);
    // The rows of these finger numbers, in this order.
    TemplatesToSend(TConnection& conn, std::vector<int> fingerNos);
    // Rows given whole.
    explicit TemplatesToSend(QList<TemplateToSend> rows);

    int Count() const { return conn_ ? int(numbers_.size()) : int(page_.size()); }
    bool IsEmpty() const { return Count() == 0; }
    // Row i (from 0): read from the database with the rows after it, up to a
    // page, when the page held does not have it.
    const TemplateToSend& At(int i);

private:
    TConnection* conn_ = nullptr;
    std::vector<int> numbers_;
    QList<TemplateToSend> page_;
    int pageStart_ = 0;
};

// Clears the reader's templates, then writes every row with waitMs per write,
// marking each row the reader accepted as Finished (in batched transactions,
// a savepoint per mark: a mark the database refuses, or a batch whose commit
// it refuses, counts as unmarked; the record stays written). The caller makes
// sure there is something to write and that the reader is ready: this clears
// the reader first in any case. The writing ends early after
// SilentNumberLimit rows in a row without an answer and when the stop hook
// says so.
FingerTransferResult CopyTemplatesToDevice(DeviceLink& link, TConnection& conn, TemplatesToSend& rows,
                                           int waitMs, const FingerTransferHooks& hooks, const FingerPauses& pauses = {});

// The report of a transfer in the current language: the counts, then a
// sentence for each thing that was not done.
QString TemplatesToDatabaseText(const FingerTransferResult& r);
// A run to a reader that stopped says that the card data were not sent: the
// upload sends them only after a run that did not stop.
QString TemplatesToDeviceText(const FingerTransferResult& r);

} // namespace delk
