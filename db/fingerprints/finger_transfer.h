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

class TConnection;
class TDataSet;

namespace delk {

class DeviceLink;

struct FingerTransferHooks {
    std::function<void(int ms)> pause;                         // a pause the reader needs
    std::function<void(int position)> progress;                // finger number / row being sent
    std::function<void(const TemplateEntry&)> recordRead;      // every record a reader answered
    std::function<void(int fingerNo)> rowDone;                 // a row stored / accepted by the reader
};

// Pauses between steps, in milliseconds.
struct FingerPauses {
    int beforeRead = 100;     // before each read request
    int afterStore = 300;     // after a template row is stored
    int afterClear = 100;     // after the reader's templates are cleared
    int beforeWrites = 2000;  // before the first write
    int afterWrite = 100;     // after each write
};

// What a transfer did, for its report, and where its time went.
struct FingerTransferResult {
    int range = 0;          // finger numbers asked for / rows chosen
    int read = 0;           // records the reader answered (both sizes)
    int stored = 0;         // rows stored / records the reader accepted
    int failed = 0;         // records read but not stored / rows not accepted
    int noSlot = 0;         // of failed: no free card slot for a new card
    qint64 linkNs = 0;      // time spent in device exchanges
    qint64 pauseMs = 0;     // pauses asked for
};

// Reads finger numbers first..last (none when last < first) with waitMs per
// read. A 520-byte record is stored under the holder of its card; a card no
// slot holds gets a free slot and a new holder (repo::AdoptCardForTemplate);
// with no free slot left the record is not stored and counts as failed, as
// does a record the database refuses (in a savepoint of its own, so only that
// record is lost). 400-byte records are reported through recordRead but not
// stored (they count as failed). The rows go in batched transactions.
FingerTransferResult CopyTemplatesToDatabase(DeviceLink& link, TConnection& conn, int first, int last, int waitMs,
                                             const FingerTransferHooks& hooks, const FingerPauses& pauses = {});

// A row of OpenTemplatesToSend as the 520-byte record to write.
struct TemplateToSend {
    TemplateEntry entry;
    bool uidValid = true;   // false: the CardID is no hexadecimal UID; the row is not sent
};
QList<TemplateToSend> TemplatesFromQuery(TDataSet& query);

// Clears the reader's templates, then writes every row with waitMs per write,
// marking each row the reader accepted as Finished. The caller makes sure
// there is something to write and that the reader is ready: this clears the
// reader first in any case.
FingerTransferResult CopyTemplatesToDevice(DeviceLink& link, TConnection& conn, const QList<TemplateToSend>& rows,
                                           int waitMs, const FingerTransferHooks& hooks, const FingerPauses& pauses = {});

// The report line of a transfer: "Templates read: 12, stored: 10, failed: 2."
QString TemplatesToDatabaseText(const FingerTransferResult& r);
QString TemplatesToDeviceText(const FingerTransferResult& r);

// Ready check (sub-code 0): the reader answered and byte 7 is not zero.
enum class FingerReady { Ready, NotReady, NoAnswer };
FingerReady CheckFingerReady(DeviceLink& link);

} // namespace delk
