// The three-language text table: complete, the given texts intact, the
// Chinese columns in their own scripts and punctuation, every caption whole,
// and ModuleText() reading the column LanguageIndex names.
#include "app/form_helpers.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "db/data_source.h"
#include "db/db_module.h"
#include "db/panels/card_view_panel.h"
#include "db/panels/dept_panel.h"
#include "db/panels/holder_panel.h"
#include "link/port_pages.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "support/window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QtTest>
#include <iconv.h>
#include <iterator>
#include <numeric>

namespace {

// Cells whose text is given and must not change; nullptr leaves a cell free.
struct PinnedRow {
    int row;
    // In the table's column order, which is also the order of LanguageIndex: 0 English, 1
    // Simplified, 2 Traditional.
    const char* cells[3];
};
// Read in two ways: pinnedCellsByteForByte compares the cells given here with the table, and
// IsPinned takes the same cells out of the punctuation rules for Chinese, since some of them break
// those rules ("指令错误!" ends in a half-width mark). Setting a cell to nullptr therefore ends its
// comparison and puts it under the rules; row 415 is handled so in both Chinese columns.
const PinnedRow kPinned[] = {
    {0, {"DELK Management System", "DELK Management System", "DELK Management System"}},
    {4, {"&Language", "语言(&Language)", "語言(&Language)"}},
    {8, {"About", "关于", "關於"}},
    {10, {"&English", "&Simplified Chinese(简体)", "&Traditional Chinese(繁體)"}},
    {11, {"DELK Management System Supports: NARVO All DELK, QARN  Devices.\n\n Ver Date: [20180810 AM]",
          "DELK Management System Supports: NARVO All DELK, QARN  Devices.\n\n Ver Date: [20180810 AM]", nullptr}},
    {16, {"Command error!", "指令错误!", "指令錯誤!"}},
    {17, {"Command ok.", "指令完成.", "指令完成."}},
    // The port status as a technician writes it (the design's texts had 阜 for 端/埠).
    {57, {"Port close", "端口已关闭", "連接埠已關閉"}},
    {58, {"Port open", "端口已打开", "連接埠已開啟"}},
    {126, {"NV86/NV2", "NV86/NV2", "NV86/NV2"}},
    {196, {"Log", "Log", "進出資料"}},
    {371, {"Local DB Ready", "本机DB连线成功", "本機DB連線成功"}},
    {373, {"DB Not Ready", "DB连线失败", "DB連線失敗"}},
    // The import no longer asks this question (it replaces nothing); the row stays as given.
    {415, {"Replace All DB Card ID With Import Ones?", nullptr, nullptr}},
    {416, {"Timer:", "Timer:", "Timer:"}},
    {419, {"Timer:", "Timer:", "Timer:"}},
    {420, {"Card ID:", "Card ID:", nullptr}},
    {423, {"SQL Server IP:", "SQL Server IP:", "SQL Server IP:"}},
    {424, {"Login ID:", "Login ID:", "Login ID:"}},
};

// The English of every row the program added, as a literal under the name
// the code shows it by. The window tests build their expected texts through
// the same names and table, so a name pointing at the wrong row, or a row
// whose text changed, passes there and fails here. A row added to the table
// is added here too (the test checks that every added row is listed once).
struct AddedRow {
    int row;
    const char* english;
};
// addedRowsKeepTheirEnglish wants each row from FirstAddedRow to the end of the table here exactly
// once, in whatever order. The text must be typed out and not taken from the table, or the
// comparison would hold for a wrong row as well. Places such as %1 belong to the text and are
// compared unfilled.
const AddedRow kAddedEnglish[] = {
    {RowTemplatesToDbSummary, "Templates read: %1 of %2, stored: %3, failed: %4."},
    {RowTemplatesNoSlot, "No free card slot for %1 of them."},
    {RowTemplatesSfmNotStored, "400-byte (SFM) records shown but not stored: %1."},
    {RowFingerNoAnswer, "The reader did not answer %1 times."},
    {RowFingerSilentStop, "The reader did not answer finger numbers %1 to %2; the download stopped there."},
    {RowFingerNotTried, "Finger numbers %1 to %2 were not read."},
    {RowTemplatesToDeviceSummary, "Templates written: %1 of %2, failed: %3."},
    {RowTemplatesUnmarked, "%1 of them could not be marked as finished in the database."},
    {RowFingerRangeInvalid, "Invalid fingerprint range: %1 to %2. Finger numbers are whole numbers from 1 to 99999999. Nothing was read."},
    {RowCardIdInvalid, "Invalid card ID: %1. A card ID is 1 to 16 hexadecimal digits."},
    {RowCardNotAssigned, "Card %1 was not assigned: %2."},
    {RowHolderMissing, "Holder %1 does not exist. Save the holder before assigning a card to it."},
    {RowCardNotReturned, "Card %1 was not returned: %2."},
    {RowReturnUnconfirmed, "Card %1 was not returned: the device did not confirm deleting it. The card is still valid on the device; nothing was changed."},
    {RowClearWaitInvalid, "Invalid wait for the clearing: %1. Nothing was sent."},
    {RowCardNothingSent, "Nothing was sent: card %1: %2."},
    {RowCardsNotStored, "%1 of %2 cards were not stored by the device."},
    {RowCardImportSummary, "Card import: %1 read, %2 added, %3 already present, %4 failed."},
    {RowFileNotCreated, "The file %1 cannot be created: %2"},
    {RowFileNotWritten, "The file %1 could not be written: %2"},
    {RowNothingImported, "%1 Nothing was imported."},
    {RowNothingExported, "%1 Nothing was exported."},
    {RowRangeFirstInvalid, "Invalid card range: the first number \"%1\" is not a whole number of 0 or more."},
    {RowRangeLastInvalid, "Invalid card range: the last number \"%1\" is not a whole number of 0 or more."},
    {RowRangeReversed, "Invalid card range: the last number %1 is below the first number %2."},
    {RowInvalidValue, "Invalid %1: %2"},
    {RowFieldAccessMask, "access mask"},
    {RowFieldWeekMask, "week mask"},
    {RowFieldFloorBitmap, "floor bitmap"},
    {RowFieldCardNumber, "card number"},
    {RowFieldStartDate, "start date"},
    {RowFieldEndDate, "end date"},
    {RowFieldStartTime, "start time"},
    {RowFieldEndTime, "end time"},
    {RowInvalidTimeOfZone, "Invalid time %1: %2"},
    {RowCardRecordLength, "Invalid card record length: %1"},
    {RowValidityNotShown, "The card's validity cannot be shown as stored; the nearest dates that can be shown are shown instead.\n%1"},
    {RowValidityStartNote, "Start: %1"},
    {RowValidityEndNote, "End: %1"},
    {RowNotADate, "\"%1\" is not a date"},
    {RowDateOutside, "%1 is outside %2 to %3"},
    {RowValidityNotWritten, "The validity could not be written; no card was changed.\n%1"},
    {RowLogRecordsUnanswered, "The controller did not answer log records %1 to %2, so the download stopped. The records read are stored; the others are read by the next download."},
    {RowIndexRangeRefusal, "Please enter the index range as two whole numbers from 1 up, the first not above the second."},
    {RowNoTemplateChosen, "No template chosen; the reader keeps its templates."},
    {RowReaderNotReady, "The reader is not ready; nothing was cleared or written."},
    {RowUidInvalid, "Invalid UID: %1. Nothing was sent."},
    {RowNothingSentAfter, "%1. Nothing was sent."},
    {RowFacilityInvalid, "Invalid facility code: %1. Nothing was sent."},
    {RowUhfDataNotHex, "Write block data must be hexadecimal digits (0-9, A-F)."},
    {RowSerialPinNotHex, "The serial number and the new PIN must be hexadecimal numbers."},
    {RowAesKeyLength, "The AES-128 key must be 32 hexadecimal digits."},
    {RowVrsKeyLength, "The VRS key and public key must be 16 hexadecimal digits each."},
    {RowMasterPinInvalid, "The master PIN must be 1 to 16 digits (0-9)."},
    {RowMasterCardInvalid, "The master card UID must be up to 16 hexadecimal digits."},
    {RowMessageLatin1, "The message text can hold only characters of ISO 8859-1 (Latin-1)."},
    {RowTooManyBytes, "Too many bytes: %1 pairs, at most %2 can be sent."},
    {RowSearchNotice, "Search: %1"},
    {RowSearchNoSocket, "cannot open the search socket (%1)."},
    {RowSearchPortBusy, "port %1 unavailable; devices that answer to port %1 will not be heard."},
    {RowSearchNoAddress, "no network address found."},
    {RowSearchProbeFailed, "the probe could not be sent (%1)."},
    {RowNoDatabase, "No database is open."},
    {RowNoDatabaseBecause, "No database is open: %1"},
    {RowFileNotFound, "Could not find file '%1'."},
    {RowDriverMissing, "The database driver %1 is not installed."},
    {RowUpgrading, "Upgrading %1: %2 / %3"},
    {RowSendCardsNoDatabase, "The card database is not open, so there are no cards to send. Nothing was sent to the device."},
    {RowReturnAskDatabaseOnly, "The controller did not confirm deleting card %1; it may not hold the card. Return the card in the database anyway?"},
    {RowReturnedInDatabaseOnly, "Card %1 was returned in the database only. If the controller does hold it, the card stays valid there until its cards are cleared: Clear All Card, or Send Card Data with \"Clear Card Data First\" ticked."},
    {RowImportQuestion, "Read card numbers %1 to %2 from the controller into the database? Cards the database does not have go into free slots; cards it has keep their slots."},
    {RowImportCounts, "Card import: %1 cards read, %2 added, %3 already present, %4 not stored; %5 card numbers could not be read."},
    {RowImportSilentStop, "The controller did not answer card numbers %1 to %2, so the import stopped there; the card numbers after %2 were not read."},
    {RowImportDatabaseStop, "The database failed at card number %1, so the import stopped there; the cards counted as added or present are stored."},
    {RowLogSilentStop, "The log download stopped: three log records tried in a row could not be read (%1). The records read are stored; the others are read by the next download."},
    {RowLogIndexSilent, "record %1 did not answer"},
    {RowLogIndexUnreadable, "record %1 answered with an unreadable record"},
    {RowListSeparator, ", "},
    {RowBlockTestKeyNotSent, "The key is not 12 hexadecimal digits; no block was read."},
    {RowBlockTestMessageNotSent, "The message has a character beyond ISO 8859-1 (Latin-1); no message was sent."},
    {RowMasterPinDigits, "The master PIN can hold up to 16 hexadecimal digits 0-9 and A-E (F is the padding)."},
    {RowNoLocalDatabase, "There is no working database: \"%1\" was not found in the folder %2."},
    {RowDatabaseHeldElsewhere, "Another instance of the program (process %1) is using the database \"%2\" in this folder. This one works without a database; close the other one and start this one again."},
    {RowConnectFailed, "Connect failed:"},
    {RowDatabaseReadOnly, "The database cannot be written (it is read-only); nothing was changed."},
    {RowNotPostgresConnection, "The database connection is not an open PostgreSQL connection."},
    {RowBytesNotCopyText, "A value holding raw bytes cannot be copied to the server as text."},
    {RowImportDatabaseStopAfter, "The database failed at card number %1; the import stopped after card number %2, and the cards read from %1 on are not stored. The cards counted as added or present are stored."},
    {RowNotAnInteger, "'%1' is not a valid integer value"},
    {RowFileUnreadable, "\"%1\" cannot be read."},
    {RowNotSqliteFile, "\"%1\" is not a SQLite database; it was left unchanged."},
    {RowAccessFileNotSqlite, "\"%1\" is not a SQLite database (it is an Access database file); it was left unchanged."},
    {RowCannotConnect, "Cannot connect to the database %1."},
    {RowUpgradeLeftData, "The database upgrade left data in the source database:"},
    {RowRowsNotCopied, "%1 row(s) not copied"},
    {RowDatesCopiedNotSet, "%1 unreadable date(s) copied as not set"},
    {RowIndexNotDropped, "The index %1 was not dropped (%2)"},
    {RowIndexNotCreated, "%1: the index %2 was not created (%3)"},
    {RowTableNameNotPlain, "%1: not a plain name; the table was not copied"},
    {RowTableNotCreated, "%1: the table was not created (%2)"},
    {RowNoColumnAdded, "%1: no column was added (%2)"},
    {RowTableUnreadable, "Table %1 cannot be read"},
    {RowMixedCaseTable, "The server's table \"%1\" was created with a quoted name in mixed case; the program's statements name it %2 and cannot reach it. Rename it (ALTER TABLE \"%1\" RENAME TO %2) or remove it, then start again."},
    {RowInvalidSqlName, "Invalid name in SQL: '%1'"},
    {RowColumnTypeUnmapped, "Column '%1' has a type without a mapping"},
    {RowTableNoColumn, "Table '%1' has no column that can be created"},
    {RowIndexNoKey, "Index '%1' has no key"},
    {RowOnlyServerCreated, "Only a server database can be created"},
    {RowDatabaseNameNotPlain, "The database name '%1' is not a plain name; it is not created"},
    {RowDatasetClosed, "%1: Cannot perform this operation on a closed dataset"},
    {RowNoResultSet, "%1: The statement does not return a result set"},
    {RowFieldNotFound, "%1: Field '%2' not found"},
    {RowValuesForFields, "%1: %2 values for %3 fields"},
    {RowValuesForColumns, "A row of %1 values for %2 columns"},
    {RowValuesForMarkers, "%1 values for %2 markers"},
    {RowCardListNoCardNo, "The card list has no CardNo column"},
    {RowCannotReplace, "Cannot replace %1"},
    {RowStopRunQuestion, "Stop the run under way? It ends after the exchange under way, and what was read so far is kept."},
    {RowStoppedByUser, "Stopped by the user."},
    {RowCardNumbersNotRead, "Card numbers %1 to %2 were not read."},
    {RowCardEmptyStop, "Card numbers %1 to %2 were all empty, so the run stopped there."},
    {RowExportSilentStop, "The controller did not answer card numbers %1 to %2, so the export stopped there."},
    {RowFileHoldsRecords, "The file holds the %1 records read."},
    {RowSendSilentStop, "The controller did not answer cards %1 to %2 of %3, so the sending stopped there."},
    {RowCardsUnanswered, "The controller did not answer %1 of the %2 cards."},
    {RowCardsNotSent, "Cards %1 to %2 of %3 were not sent."},
    {RowFingerEmptyStop, "Finger numbers %1 to %2 held no template, so the download stopped there."},
    {RowTemplatesSilentStop, "The reader did not answer templates %1 to %2 of %3, so the writing stopped there."},
    {RowTemplatesNotWritten, "Templates %1 to %2 of %3 were not written."},
    {RowReaderWasCleared, "The reader's templates had been cleared before the writing, so it now holds only the templates written."},
    {RowCardDataNotSent, "The card data were not sent."},
    {RowLogEmptyStop, "Log records %1 to %2 held no event, so the run stopped there."},
    {RowLogExportSilentStop, "The controller did not answer log records %1 to %2, so the export stopped there."},
    {RowLogRecordsNotRead, "Log records %1 to %2 were not read."},
    {RowLogReadNext, "Log records from %1 on were not read; the next download reads them."},
    {RowPortOpenFailed, "Port open failed:"},
    {RowLinkLost, "Link lost:"},
    {RowDiskFull, "the disk is full (%1)"},
    {RowDiskQuota, "the disk quota is used up (%1)"},
    {RowFileTooLarge, "the file is larger than this system allows (%1)"},
    {RowReadOnlyFileSystem, "the disk is read-only (%1)"},
    {RowDiskIoError, "the disk reported an input/output error (%1)"},
    {RowCardIdIsZero, "Card ID %1 denotes zero, the mark of a free slot: it is no card. Nothing was changed."},
    {RowCardNotStoredOnController, "Card %1 is assigned to holder %2 in the database, but the controller did not store it: %3. Send Card Data writes it again once the controller answers."},
    {RowControllerRefused, "the controller refused it"},
    {RowControllerSilent, "the controller did not answer"},
    {RowNoPortOpen, "no port is open"},
    {RowReturnAskNotDeletable, "Card %1 cannot be deleted on the controller: %2. Return the card in the database anyway?"},
    {RowCardIdNotHex, "its card ID is not hexadecimal"},
    {RowCardIdZeroReason, "its card ID denotes zero, the mark of a free slot"},
    {RowSendClearNothingAsk, "No card of the view can be written to the controller. Clear all cards on the controller anyway, leaving it without any card?"},
    {RowCardsSkipped, "These cards were not sent, as their card IDs are no card numbers (not hexadecimal, or zero): %1."},
    {RowImportNoFreeSlot, "No free card slot was left for the card read at card number %1, so the import stopped; the cards read from there on (up to card number %2) are not stored. Free slots with Delete Card or Clear All Card before importing again."},
    {RowCardsInSeveralSlots, "These cards sit in more than one card slot, as earlier versions could store them: %1. Get Card and Return Card act on the slot selected; Delete Card frees the lowest."},
    {RowCardSlotsList, "%1 (slots %2)"},
    {RowReturnSlotChanged, "Card %1 is no longer in slot %2 (it was changed meanwhile); nothing was returned. The view now shows the slots as they are."},
    {RowHolderSearch, "Search"},
    {RowSelectAll, "All"},
    {RowSelectNone, "None"},
    {RowMarkShown, "Mark as Shown"},
    {RowClearAllNoDatabase, "The cards on the device were cleared. No database is open, so the cards of the database were not cleared."},
    {RowTemplatesWithoutCard, "%1 of them carry card ID zero, a finger linked to no card: stored without card or holder, so the "
                              "fingerprint view does not list them."},
    {RowTitleEffectiveDate, "EffectiveDate"},
    {RowTitleExpireDate, "ExpireDate"},
    {RowImportDatabaseLostBatch, "The database failed at card number %1; the import stopped after card number %2, and the cards read from %3 on are not stored, as the database could not keep the batch that held them. The cards counted as added or present are stored."},
    {RowTemplatesUnreadable, "Records that could not be read: %1 (%2)."},
    {RowTemplateUnreadableOne, "number %1: %2 bytes"},
    {RowTemplatesDatabaseStop, "The database failed while storing finger number %1, so the download stopped there; the templates counted as stored are kept."},
    {RowLogDatabaseStop, "The database failed while storing the log records from %1 on, so the download stopped there; the %2 new events stored before are kept, and the next download reads the rest again."},
    {RowRunLinkLost, "The link to the device was lost during the run."},
    {RowSendClearNotDone, "The controller was not cleared first (%1): the cards it held before are still on it, beside the cards sent."},
    {RowSendClearOthersAsk, "The view holds %1 of the %2 cards the database has assigned. Clearing the controller first removes the other %3 assigned cards from it, and they are not written back. Clear all cards on the controller anyway?"},
    {RowServerResultTaken, "the server's answer was taken by another statement on the same connection, so its outcome is not known"},
    {RowLocalSourceNotUpgraded, "The local file %1 could not be brought up to date from %2 (%3), so the server database gets only the tables and columns that file has."},
    {RowLocalSourceUpgradeLeft, "Bringing the local file %1 up to date from %2 left this undone:"},
    {RowNoFingerNumberLeft, "Finger number %1 is the last one the reader has, and it is taken: no number is left for another fingerprint. Choose a free number below it."},
    {RowDeptAdd, "Add"},
    {RowDeptDelete, "Delete"},
    {RowCardInNoSlot, "Card %1 is in no card slot of the database, so it was not assigned. Add the card first."},
    {RowSlotTakenMeanwhile, "Card slot %1 was taken by another program meanwhile."},
    {RowGetCardSlotChanged, "Card %1 is no longer in slot %2, and no other slot holds it (it was changed meanwhile): it was not assigned and not written to the controller. The free-card list now shows the slots as they are."},
};
// Rows below this index are outside kAddedEnglish: an entry with a lower row fails the range
// check, and a row from here on without an entry fails the completeness check. Raising the number
// would leave the rows passed over without a check of their English.
constexpr int FirstAddedRow = 449;

// True only for a cell with a given text: row 11 is pinned in column 1 but not in column 2, where
// its entry holds nullptr. A row that is not in kPinned is free in each column.
bool IsPinned(int row, int column)
{
    for (const PinnedRow& p : kPinned)
        if (p.row == row) return p.cells[column] != nullptr;
    return false;
}

// True when the UTF-8 text converts to the code page with no character lost.
bool ConvertsTo(const char* utf8, const char* codePage)
{
    // iconv_open reports failure as the value -1 cast to iconv_t, not as a null pointer. A code
    // page the system does not know counts as "does not convert", so the column test fails there
    // instead of passing without having checked anything.
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == iconv_t(-1)) return false;
    QByteArray in(utf8);
    // Room enough that the output cannot run out first: in GB2312 and Big5 a Chinese character of
    // three UTF-8 bytes takes two bytes, and an ASCII character stays at one. "关于" goes in as 6
    // bytes, needs 4 and gets 16. A buffer that ran full would make iconv return -1 and look like
    // a foreign character.
    QByteArray out(in.size() * 2 + 4, '\0');
    // iconv moves these pointers and lowers the two counts as it goes, so it is given variables of
    // its own. in is a byte array of our own because the function takes a pointer to non-const
    // input.
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    // Both halves are needed: -1 is the answer for a character the code page lacks, and inLeft ==
    // 0 says that the whole text was consumed. The result is kept in a variable so that the
    // descriptor is closed on success and on failure alike.
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    return ok;
}

} // namespace

namespace {
// The options a grid's delegate draws a cell with.
struct DelegateProbe : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};
// Asks the delegate itself how it would set up a cell, so that an override of initStyleOption in
// one of the program's delegates takes part. The caller must fill the option first, as a view
// does; the delegate then changes what it wants changed. A failed QVERIFY leaves only this helper
// and not the test that called it.
void CellOption(QAbstractItemDelegate* delegate, QStyleOptionViewItem* option, const QModelIndex& index)
{
    auto* styled = qobject_cast<QStyledItemDelegate*>(delegate);
    QVERIFY(styled);
    // initStyleOption is protected in QStyledItemDelegate; the using declaration in DelegateProbe
    // makes the name public there. The pointer still has the type of a member of the base class,
    // so it can be applied to a delegate that is no DelegateProbe, and as the function is virtual
    // the call reaches the delegate's own override.
    const auto init = &DelegateProbe::initStyleOption;
    (styled->*init)(option, index);
}
}  // namespace

// Two kinds of test share this class. Those on the table read ModuleTexts directly or through
// ModuleTextIn with an explicit column; the others build a window with WindowFixture and switch
// its language. What they share is the global LanguageIndex, which ModuleText reads, so a test
// that sets it counts on cleanup() to put it back. A slot named with _data feeds its rows to the
// slot of the same name, which runs once for each row.
class TestModuleTexts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when a check has failed.
    // The next test therefore starts in English, whatever language a window or a loop left behind.
    void cleanup() { LanguageIndex = 0; }

    void everyCellFilled()
    {
        for (int row = 0; row < ModuleTextRowCount; ++row)
            for (int column = 0; column < 3; ++column) {
                // The pointer is looked at before the text is asked for: a row written with fewer
                // than three texts has null pointers in the remaining cells, and this line names
                // the row in that case.
                QVERIFY2(ModuleTexts[row][column] != nullptr, qPrintable(QStringLiteral("row %1").arg(row)));
                QVERIFY2(!ModuleTextIn(row, column).isEmpty(),
                         qPrintable(QStringLiteral("row %1 column %2 is empty").arg(row).arg(column)));
            }
    }

    // The texts given for these cells stay exactly as they are, byte for
    // byte; a null cell is free to translate.
    void pinnedCellsByteForByte_data()
    {
        QTest::addColumn<int>("index");
        // The row of the table names the test line, but the data hold the position in kPinned, as
        // the pinned rows have gaps: position 1 is row 4 and position 2 is row 8.
        for (int i = 0; i < int(std::size(kPinned)); ++i) QTest::addRow("row %d", kPinned[i].row) << i;
    }
    void pinnedCellsByteForByte()
    {
        QFETCH(int, index);
        const PinnedRow& p = kPinned[index];
        for (int column = 0; column < 3; ++column)
            if (p.cells[column])
                QCOMPARE(QByteArray(ModuleTexts[p.row][column]), QByteArray(p.cells[column]));
    }

    // The first loop shows that what is listed lies in the range, is listed once and matches the
    // table; the second that nothing in the range is left out. Together they make the list and the
    // added rows the same set. After a new row in the table, the second loop fails until its
    // English is listed.
    void addedRowsKeepTheirEnglish()
    {
        QList<int> listed;
        for (const AddedRow& a : kAddedEnglish) {
            // This check has to come before the comparison below, which uses a.row as an index
            // into the table.
            QVERIFY2(a.row >= FirstAddedRow && a.row < ModuleTextRowCount, qPrintable(QString::number(a.row)));
            QVERIFY2(!listed.contains(a.row), qPrintable(QStringLiteral("row %1 listed twice").arg(a.row)));
            listed.append(a.row);
            QCOMPARE(QString::fromUtf8(ModuleTexts[a.row][0]), QString::fromUtf8(a.english));
        }
        for (int row = FirstAddedRow; row < ModuleTextRowCount; ++row)
            QVERIFY2(listed.contains(row), qPrintable(QStringLiteral("row %1 is not in kAddedEnglish").arg(row)));
    }

    // 阜 was a slip for 埠 in the design's two port-status texts; no cell has it.
    void noPortTypo()
    {
        for (int row = 0; row < ModuleTextRowCount; ++row)
            for (int column : {1, 2})
                QVERIFY2(!ModuleTextIn(row, column).contains(QChar(0x961C)),
                         qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
    }

    // Each Chinese column can be written in its language's code page: the
    // Simplified texts in GB2312 and the Traditional ones in Big5, so neither
    // column borrows a character from the other script.
    void chineseColumnsFitTheirCodePages_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QByteArray>("codePage");
        QTest::newRow("Simplified") << 1 << QByteArray("GB2312");
        QTest::newRow("Traditional") << 2 << QByteArray("BIG5");
    }
    void chineseColumnsFitTheirCodePages()
    {
        QFETCH(int, column);
        QFETCH(QByteArray, codePage);
        // Calls for a conversion of the whole cell, ASCII included, so one character from the
        // other script is enough to fail the row. The message shows the row and its text; the
        // character itself has to be found by eye. Pinned cells are not exempt here: they must fit
        // their code page too.
        for (int row = 0; row < ModuleTextRowCount; ++row)
            QVERIFY2(ConvertsTo(ModuleTexts[row][column], codePage.constData()),
                     qPrintable(QStringLiteral("row %1: %2").arg(row).arg(ModuleTextIn(row, column))));
    }
    void codePageCheckRejectsTheOtherScript()
    {
        // Tests the checker and not the table: if ConvertsTo accepted everything, the column test
        // above would mean nothing. The texts are written as UTF-8 bytes, three to a character.
        QVERIFY(!ConvertsTo("\xE9\x96\x8B\xE5\x95\x9F", "GB2312"));   // 開啟
        QVERIFY(!ConvertsTo("\xE5\xBC\x80\xE5\x90\xAF", "BIG5"));     // 开启
    }

    // Chinese messages use full-width ！。，？ with no blank after them, and a
    // question stays a question.
    void chinesePunctuation()
    {
        // Finds a half-width ! or ? wherever it stands, but a full stop or comma only when it
        // touches a Chinese character. "1,2" or "a.csv" may therefore stay in a Chinese text,
        // while "完成." is caught.
        static const QRegularExpression halfWidth(QStringLiteral("[!?]|\\p{Han}[.,]|[.,]\\p{Han}"));
        static const QRegularExpression blankAfter(QStringLiteral("[！。，？] "));
        for (int row = 0; row < ModuleTextRowCount; ++row) {
            // The English column decides whether a row is a question. Row 415 ends in "?" in
            // English and is free in both Chinese columns, so both must end in the full-width
            // question mark, 0xFF1F.
            const bool question = ModuleTextIn(row, 0).endsWith(QLatin1Char('?'));
            for (int column : {1, 2}) {
                // Given texts may break the rules: "指令错误!" in row 16 would be caught by halfWidth
                // at once. They are held by pinnedCellsByteForByte instead.
                if (IsPinned(row, column)) continue;
                const QString text = ModuleTextIn(row, column);
                const QByteArray where = QStringLiteral("row %1: %2").arg(row).arg(text).toUtf8();
                QVERIFY2(!halfWidth.match(text).hasMatch(), where.constData());
                QVERIFY2(!blankAfter.match(text).hasMatch(), where.constData());
                if (question) QVERIFY2(text.endsWith(QChar(0xFF1F)), where.constData());
            }
        }
    }

    // A text shown as an error ends as a sentence of its language: every row,
    // with its places filled as a full-disk error fills them (a Chinese
    // sentence ending in "）" or a word), ends in 。 in Chinese, never in a
    // half-width "." after a Chinese mark, and never with two marks.
    void errorTextsEndInTheirLanguage_data() { AddLanguageRows(); }
    void errorTextsEndInTheirLanguage()
    {
        QFETCH(int, language);
        // Any character beyond ASCII followed by a closing half-width mark at the end of the text:
        // "完成." matches, and so does "）.", while "OK." does not.
        static const QRegularExpression halfAfterChinese(QStringLiteral("[^\\x{0}-\\x{7F}][.,!?]$"));
        // The second mark is a full stop of either width, the mark that gets added to a text that
        // already had its own: "？。" and ".." match.
        static const QRegularExpression twoMarks(QStringLiteral("[。！？.!?][。.]$"));
        // Filled in the same language as the row, so that a place at the end of a sentence ends as
        // a real file error does. In English this gives "the disk is full (No space left on
        // device)", which ends in a bracket and not in a full stop.
        const QString fill = ModuleTextIn(RowDiskFull, language).arg(QStringLiteral("No space left on device"));
        for (int row = 0; row < ModuleTextRowCount; ++row) {
            QString text = ModuleTextIn(row, language);
            // Replacing by hand instead of using arg() suits rows with any number of places: a row
            // without %2 is simply not touched for it, and a place that occurs twice, like %1 in
            // RowMixedCaseTable, is filled in both spots.
            for (int n = 1; n <= 9; ++n) text.replace(QStringLiteral("%") + QString::number(n), fill);
            const QString shown = ErrorDisplayText(DelkError(text));
            // Only the Chinese pinned cells are passed over; the pinned English ones stay under
            // the checks below.
            if (language != 0 && IsPinned(row, language)) continue;   // given as they stand ("指令完成.")
            const QByteArray where = QStringLiteral("row %1: %2").arg(row).arg(shown).toUtf8();
            QVERIFY2(!halfAfterChinese.match(shown).hasMatch(), where.constData());
            // The second half lets a row pass when its own words already end in two marks. What is
            // tested is the ending that ErrorDisplayText gives a text, not the wording of the row.
            QVERIFY2(!twoMarks.match(shown).hasMatch() || twoMarks.match(text).hasMatch(), where.constData());
            // Applies only where the filled text itself ends in a Chinese character or a
            // full-width sign. A row that ends in a Latin letter or a half-width bracket is left
            // to the two checks above. The accepted endings are 。 (0x3002), ！ (0xFF01) and ？
            // (0xFF1F).
            if (language != 0 && text.back().unicode() >= 0x2E80)
                QVERIFY2(shown.endsWith(QChar(0x3002)) || shown.endsWith(QChar(0xFF01)) || shown.endsWith(QChar(0xFF1F)),
                         where.constData());
        }
        // The file error as the window shows it.
        const QString file = ErrorDisplayText(DelkError(ModuleTextIn(RowFileNotWritten, language).arg(QStringLiteral("/tmp/a.csv"), fill)));
        // The file error carries the disk error in its last place, so two texts of the table end
        // up nested. The Chinese one must close with its full stop after the bracket, while the
        // English one is shown with the bracket last and nothing added.
        QVERIFY2(file.endsWith(language == 0 ? QStringLiteral(")") : QStringLiteral("）。")), qPrintable(file));
    }

    // Every caption the window takes from the table shows whole in the
    // Chinese fonts: no control cuts its text off.
    void chineseCaptionsFitTheirControls_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("Simplified") << 1;
        QTest::newRow("Traditional") << 2;
    }
    void chineseCaptionsFitTheirControls()
    {
        QFETCH(int, language);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // The language has to be set first, and the font and captions applied after it: the
        // measuring below uses each control's current font and text, and would otherwise measure
        // English captions. The window is not shown; the sizes are those the controls were made
        // with.
        LanguageIndex = quint32(language);
        w->ApplyLanguageFont(w);
        w->ApplyCaptionTable();
        int checked = 0;
        for (const QString& name : CaptionTableControlNames()) {
            auto* control = w->findChild<QWidget*>(name);
            // A name in the caption table need not belong to a widget: menu actions, for one, are
            // not found this way. They have no width of their own to check.
            if (!control) continue;
            QString text = Caption(control);
            // A single & marks the shortcut letter and takes no room of its own, so
            // "语言(&Language)" is measured as "语言(Language)".
            text.remove(QLatin1Char('&'));
            int needed = control->fontMetrics().horizontalAdvance(text);
            int room = control->contentsRect().width();
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                // A button needs its margin on both sides of the text, and this is set against the
                // full width of the button instead of the contents rectangle used for labels.
                needed += 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
                room = button->width();
            } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
                // The text alone would be too little here, as the box or circle and the gap beside
                // it take room too. The size hint covers them all.
                needed = control->sizeHint().width();
            } else if (qobject_cast<QGroupBox*>(control)) {
                // The title is drawn in the frame of the group, so the smallest size the group box
                // asks for is the measure.
                needed = control->minimumSizeHint().width();
            } else if (!qobject_cast<QLabel*>(control)) {
                continue;
            }
            ++checked;
            QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 \"%2\": %3 > %4").arg(name, text).arg(needed).arg(room)));
        }
        // Controls that are not found or are of another kind are skipped, so without this line the
        // test would also pass if no control at all had been measured.
        QVERIFY(checked > 0);
    }

    // The buttons the program added, and the designed captions no text of
    // the system fixes in English (the COMMON group, the registration's Save,
    // the department panel's Add and Delete), have their captions in every
    // language; the I/O monitor's button says that it marks the events as
    // shown.
    void addedButtonsFollowTheLanguage_data() { AddLanguageRows(); }
    void addedButtonsFollowTheLanguage()
    {
        QFETCH(int, language);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // The language is changed through the menu, as a user does it, and not by setting
        // LanguageIndex. The test thus covers the whole path from the action to the captions.
        w->findChild<QAction*>(QString::fromLatin1(language == 0 ? "mnuEnglish" : language == 1 ? "mnuSimplified" : "mnuTraditional"))
            ->trigger();
        // Pairs a control's object name with the row its caption must come from. The rows given as
        // plain numbers, 232 and 27, lie below FirstAddedRow. Captions are compared with their &
        // signs.
        const QList<QPair<const char*, int>> buttons = {{"btnHolderSearch", RowHolderSearch}, {"btnSelectAll", RowSelectAll},
                                                        {"btnCancelAll", RowSelectNone}, {"btnFlashIOData", RowMarkShown},
                                                        {"btnDeptAdd", RowDeptAdd}, {"btnDeptDel", RowDeptDelete},
                                                        {"btnUpdateDoorName", 232}, {"gbCommon", 27}};
        for (const auto& [name, row] : buttons) {
            auto* control = w->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(control, name);
            QCOMPARE(Caption(control), ModuleTextIn(row, language));
        }
        // The loop uses the same row constant as the program, so a constant that pointed at a
        // wrong row would go unnoticed there. The English written out here catches that for the
        // monitor's button.
        QCOMPARE(ModuleTextIn(RowMarkShown, 0), QStringLiteral("Mark as Shown"));
    }

    void sameInAllLanguages()
    {
        // These rows are pinned in all three columns, so this states as one rule what kPinned
        // gives cell by cell: titles, model names and field labels that are not translated.
        for (int row : {0, 126, 416, 419, 423, 424}) {
            QCOMPARE(ModuleTextIn(row, 1), ModuleTextIn(row, 0));
            QCOMPARE(ModuleTextIn(row, 2), ModuleTextIn(row, 0));
        }
    }

    void englishInSimplifiedColumn()
    {
        // In these rows only the Simplified column repeats the English. Row 196, for instance,
        // reads "Log" in Simplified and "進出資料" in Traditional.
        for (int row : {11, 196, 420})
            QCOMPARE(ModuleTextIn(row, 1), ModuleTextIn(row, 0));
    }

    void followsLanguageIndex()
    {
        // Shows that ModuleText looks at LanguageIndex on each call, so no other step is needed
        // after the index has been set. The rows run from the first to one near the end of the
        // table.
        for (quint32 language : {0u, 1u, 2u}) {
            LanguageIndex = language;
            for (int row : {0, 5, 11, 447})
                QCOMPARE(ModuleText(row), QString::fromUtf8(ModuleTexts[row][language]));
        }
        LanguageIndex = 2;
        // The loop compares the table with itself; one text written out shows that column 2 really
        // is the Traditional one.
        QCOMPARE(ModuleText(5), QString::fromUtf8("檔案(&F)"));
    }

    void outOfRangeIsEmpty()
    {
        for (quint32 language : {0u, 1u, 2u}) {
            LanguageIndex = language;
            // One step outside at both ends, in each language. The empty result makes a wrong row
            // number show as a blank text instead of a read beyond the table.
            QVERIFY(ModuleText(-1).isEmpty());
            QVERIFY(ModuleText(ModuleTextRowCount).isEmpty());
        }
        QVERIFY(ModuleTextIn(0, -1).isEmpty());
        QVERIFY(ModuleTextIn(0, 3).isEmpty());
        // The counterpart of the refusals above: the very last cell must still be readable, so a
        // limit drawn one too low fails here.
        QVERIFY(!ModuleTextIn(ModuleTextRowCount - 1, 2).isEmpty());
    }

    // Qt's own buttons follow a language switch of the window, and come back
    // to English with it.
    void qtButtonsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("ok");
        QTest::newRow("Simplified") << "mnuSimplified" << QString::fromUtf8("是(&Y)") << QString::fromUtf8("确定");
        QTest::newRow("Traditional") << "mnuTraditional" << QString::fromUtf8("是(&Y)") << QString::fromUtf8("確定");
    }
    void qtButtonsFollowTheLanguage()
    {
        QFETCH(QString, menu);
        QFETCH(QString, yes);
        QFETCH(QString, ok);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // Makes a new box for each call, because the standard buttons take their texts from the
        // translation in force when they are created. The box is not shown, so nothing waits for
        // an answer.
        auto buttonTexts = [] {
            QMessageBox box;
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
            return QStringList{box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::Ok)->text()};
        };
        w->findChild<QAction*>(menu)->trigger();
        QCOMPARE(buttonTexts(), (QStringList{yes, ok}));
        // The way back is tested as well: the Chinese texts for Qt's buttons must be gone again,
        // or English would be left with Chinese buttons.
        w->findChild<QAction*>(QStringLiteral("mnuEnglish"))->trigger();
        QCOMPARE(buttonTexts(), (QStringList{QStringLiteral("&Yes"), QStringLiteral("OK")}));
    }

    // The errors the program words itself come in the language of the
    // settings: a local file that is no SQLite database, the conversion
    // error of an edit, a connect that fails. No English word is left in
    // them but the names of the file kinds.
    void errorsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::newRow("Simplified") << "ChineseGB";
        QTest::newRow("Traditional") << "ChineseBIG5";
    }
    void errorsFollowTheLanguage()
    {
        QFETCH(QString, flag);
        WindowFixture fx;
        fx.InstallLocalDatabase();
        // Stands in for an Access file: 8192 bytes with the signature in bytes 4 to 18. The name
        // has 15 characters and replaces 15 bytes, so the length stays as it is. Opening the file
        // for writing empties it first, so nothing of the database just installed is left.
        QByteArray access(8192, '\0');
        access.replace(4, 15, "Standard Jet DB");
        QFile local(fx.WorkDir() + QStringLiteral("/DELKDB.mdb"));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write(access);
        local.close();
        {
            // The language flag must be stored before the window is created, and the block ends
            // the registry object's life before that. The check after show() makes sure that the
            // flag was taken up; in English the search for English words below would have no
            // meaning.
            TRegistry reg;
            QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\NARVO\\DELKCommandTools"), true));
            reg.WriteString(QStringLiteral("LanguageFlag"), flag);
        }
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY(LanguageIndex != 0);

        // The range 1 to 2 is valid, so the "x" in the timer field is what stops the download,
        // with the conversion error as its message.
        w->findChild<QLineEdit*>(QStringLiteral("edtFstart"))->setText(QStringLiteral("1"));
        w->findChild<QLineEdit*>(QStringLiteral("edtFend"))->setText(QStringLiteral("2"));
        w->findChild<QLineEdit*>(QStringLiteral("edtFingerTimer"))->setText(QStringLiteral("x"));
        w->findChild<QPushButton*>(QStringLiteral("btnTemplateToDB"))->click();

        // Finds a port on which nobody listens: the system assigns a free one, its number is
        // noted, and the server is closed again before the connect. The attempt then fails on this
        // machine, without needing a network.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString port = QString::number(closed.serverPort());
        closed.close();
        w->pcPort->setCurrentWidget(w->pcPort->tsTcpServer);
        w->pcPort->cmbTcpServerIP->setEditText(QStringLiteral("127.0.0.1"));
        w->pcPort->edTcpServerPort->setText(port);
        w->pcPort->btnTcpServerConnect->click();

        QStringList texts = fx.dialogs.Texts();
        // Makes sure that the expected message did appear. Without it, the loop below could pass
        // simply because there was nothing to look at.
        QVERIFY2(texts.contains(ModuleText(RowNotAnInteger).arg(QStringLiteral("x"))), qPrintable(texts.join(QLatin1Char('\n'))));
        // The status field is added to the texts of the boxes, so an error reported there and not
        // in a box is searched as well.
        texts << w->edStatus->text();
        static const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{3,}"));
        for (QString text : texts) {
            // Names that stay the same in each language are cut out of the copy first: the file's
            // path as the system writes it, and the two kinds of database. What remains may hold
            // runs of up to two letters, so "DB" and the "x" of the conversion error pass.
            text.remove(QDir::toNativeSeparators(local.fileName())).remove(QStringLiteral("SQLite")).remove(QStringLiteral("Access"));
            text.remove(QStringLiteral("Converter Database error!"));   // the fixed heading of the upgrade's failure
            QVERIFY2(!englishWord.match(text).hasMatch(), qPrintable(text));
        }
    }

    // Every grid column shows its whole title as the header draws it for a
    // current row (bold), every column of a grid stands within the grid's
    // width (no sideways scrolling; a vertical scroll bar takes room only
    // where the rows need one), and where the grid has the room every value
    // it holds (a card's 16-digit UID, a full date and time, a holder's
    // name) shows whole; where it has not, the card id is whole whenever the
    // room beyond the titles allows it and no room is left unused. The
    // fingerprint grid's 1 and 0 stand left of the tick and cross.
    // The width a grid cell needs to show text whole, as the style lays the
    // cell out (its text margins included) and with the grid line.
    static int cellNeed(QTableView* grid, const QString& text)
    {
        // Asks the style and does not add up text and margins by hand, so the answer follows the
        // style the test runs with. When the grid draws its lines, one pixel more is needed, as
        // the line is part of the section.
        QStyleOptionViewItem item;
        item.initFrom(grid);
        item.widget = grid;
        item.font = grid->font();
        item.features = QStyleOptionViewItem::HasDisplay;
        item.text = text;
        return grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), grid).width() + (grid->showGrid() ? 1 : 0);
    }
    void gridColumnsFitTitlesAndValues_data()
    {
        // holders also sets the number of cards: with 2, only card 1 is assigned; with 12, the
        // loop below adds cards 12 to 21, which makes 11.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("holders");
        QTest::newRow("English") << "mnuEnglish" << 2;
        QTest::newRow("Simplified") << "mnuSimplified" << 2;
        QTest::newRow("Traditional") << "mnuTraditional" << 2;
        // Enough cards for the card view's vertical scroll bar.
        QTest::newRow("English, a long card view") << "mnuEnglish" << 12;
    }
    void gridColumnsFitTitlesAndValues()
    {
        QFETCH(QString, menu);
        QFETCH(int, holders);
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        w->show();
        TConnection& conn = *w->dbModule->adoConn;
        // One short and one long name, so that the name column has a value that may be wider than
        // its title.
        conn.Execute(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('0001', 'Ann', 1), "
                                    "('0002', 'Annabelle Montgomery', 1)"));
        conn.Execute(QStringLiteral("UPDATE CardData SET CardID = '00000000A53C0D8B', HolderNo = '0001', CardFlag = '1', "
                                    "EffectiveDate = '2026-12-28 20:58:08', ExpireDate = '2046-12-28 20:58:08' WHERE CardNo = 1"));
        // The one argument fills both places: for i = 2, card number 12 gets an ID that ends in
        // 12. Starting at 12 keeps the number at two digits, so these IDs are of equal length.
        for (int i = 2; i < holders; ++i)
            conn.Execute(QStringLiteral("UPDATE CardData SET CardID = '00000000000000%1', HolderNo = '0001', CardFlag = '1', "
                                        "EffectiveDate = '2026-12-28 20:58:08', ExpireDate = '2046-12-28 20:58:08' WHERE CardNo = %1")
                             .arg(i + 10));
        conn.Execute(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, Selected, Finished) "
                                    "VALUES (1, '0001', '00000000A53C0D8B', 1, 0)"));
        // The language is switched after the rows are stored and before the panels open their
        // queries, so the columns are laid out with the titles of the language under test.
        w->findChild<QAction*>(menu)->trigger();
        // The columns come from the grids' queries: each panel opens its own.
        for (const char* button : {"btnAdd", "btnFingerData", "btnShowIO"})
            w->findChild<QPushButton*>(QLatin1String(button))->click();
        w->pnlCardView->btnHolderCardClick();
        int checked = 0, values = 0;
        for (const char* name : {"dbgIOMonitor", "dbgFingerData", "dbgShow", "dbgCard", "dbgGetCards", "dbgAutoAddCard", "dbgHolder"}) {
            auto* grid = w->findChild<QTableView*>(QLatin1String(name));
            QVERIFY2(grid && grid->model(), name);
            auto* source = dynamic_cast<TDataSource*>(grid->model());
            QVERIFY2(source, name);
            // The grid on screen, laid out as the user sees it.
            for (QWidget* p = grid; p; p = p->parentWidget()) p->show();
            // Showing a grid is not enough if a panel around it is hidden, hence the walk up
            // through the parents. The pending events must run before anything is measured, as
            // layout and scroll bars settle only then.
            QApplication::processEvents();
            QHeaderView* header = grid->horizontalHeader();
            // Bold text is the wider case: a title that fits in bold also fits when its column is
            // not the current one.
            QFont bold = header->font();
            bold.setBold(true);
            const int headerMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            // The margin an item view keeps on each side of a cell's text. It is used below to
            // find where the text ends inside the cell.
            const int textMargin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
            const int line = grid->showGrid() ? 1 : 0;   // a cell is its section less the grid line
            // The viewport leaves out the frame and a visible vertical scroll bar, so in the long
            // card view the columns must share less room.
            const int room = grid->viewport()->width();
            QVERIFY2(!grid->horizontalScrollBar()->isVisible() && header->length() <= room,
                     qPrintable(QStringLiteral("%1: %2 > %3 px").arg(QLatin1String(name)).arg(header->length()).arg(room)));
            if (holders > 2 && QLatin1String(name) == QLatin1String("dbgShow")) QVERIFY(grid->verticalScrollBar()->isVisible());
            // The values: what the grid holds, and the longest of the fixed forms.
            QList<QStringList> shown(source->columnCount());
            QList<int> titleNeed, need;
            for (int i = 0; i < source->columnCount(); ++i) {
                for (int r = 0; r < source->rowCount(); ++r) shown[i] << source->index(r, i).data().toString();
                // The longest form a column can take is measured even if no row holds it at
                // present; an empty answer means that the column has no such form and only the
                // rows count.
                const QString fixed = LongestColumnValue(source->ColumnField(i));
                if (!fixed.isEmpty()) shown[i] << fixed;
                titleNeed << QFontMetrics(bold).horizontalAdvance(source->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString()) + headerMargin;
                int value = 0;
                for (const QString& v : shown[i]) value = std::max(value, cellNeed(grid, v));
                // A column needs the wider of its title and its widest value, so a short value
                // does not make it narrower than its title.
                need << std::max(titleNeed.last(), value);
            }
            // Two sums decide what is asked of a grid. Say the titles need 60 and 50 pixels and
            // the values 40 and 120: the titles sum to 110, and the full need is 60 + 120 = 180.
            // In a room of 200 each value must be whole. In a room of 150 some may be cut, but the
            // columns must then fill exactly 150, and both titles must still be whole.
            const int titles = std::accumulate(titleNeed.begin(), titleNeed.end(), 0);
            const int needed = std::accumulate(need.begin(), need.end(), 0);
            bool anyCut = false;
            for (int i = 0; i < source->columnCount(); ++i) {
                const QString title = source->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                const int width = header->sectionSize(i);
                const QByteArray where = QStringLiteral("%1 column %2 \"%3\": %4 px").arg(QLatin1String(name)).arg(i).arg(title).arg(width).toUtf8();
                // Holds whether or not the values have room: titles come first, and values share
                // what is left.
                QVERIFY2(titleNeed[i] <= width, where.constData());
                // In Chinese no title stays an English word.
                static const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{3,}"));
                if (menu != QLatin1String("mnuEnglish")) QVERIFY2(!englishWord.match(title).hasMatch(), where.constData());
                ++checked;
                // The two columns of the fingerprint grid that draw a picture over the cell have a
                // rule of their own below. Qt's measure is left out for them, as it knows nothing
                // of the picture. The cast in that check is needed because sizeHintForColumn is
                // public in QAbstractItemView but protected in QTableView.
                const bool pictured = QLatin1String(name) == QLatin1String("dbgFingerData") && (i == 1 || i == 2);
                // Qt's own measure of the rows' values, as a column sized to its contents.
                if (needed <= room && !pictured) QVERIFY2(static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(i) <= width, where.constData());
                for (const QString& v : shown[i]) {
                    // The right edge of the text, counted from the left of the cell: the full need
                    // less the grid line and the right margin. In a picture column this edge must
                    // stay 13 pixels short of the middle. With a section of 81 pixels and a line
                    // of 1, the limit is 80 / 2 - 13 = 27.
                    const int right = cellNeed(grid, v) - line - textMargin;
                    // The tick and cross stand over the middle of the cell, 13 pixels to each side.
                    const bool whole = pictured ? right <= (width - line) / 2 - 13 : cellNeed(grid, v) <= width;
                    if (needed <= room) QVERIFY2(whole, (where + " " + v.toUtf8()).constData());
                    if (!whole) {
                        anyCut = true;
                        // The card id gives way only where the room beyond the titles cannot hold it.
                        if (source->ColumnField(i) == QLatin1String("CardID"))
                            QVERIFY2(room - titles < need[i] - titleNeed[i], (where + " " + v.toUtf8()).constData());
                        continue;
                    }
                    // Counts whole values only, so the check on the number after the loop also
                    // fails when too many were cut.
                    ++values;
                }
            }
            // Where values are cut, every pixel of the grid goes to them.
            if (anyCut)
                QVERIFY2(header->length() == room, qPrintable(QStringLiteral("%1: %2 of %3 px").arg(QLatin1String(name)).arg(header->length()).arg(room)));
        }
        // Lower limits that keep the test from passing on grids without columns or rows.
        QVERIFY(checked > 20);
        QVERIFY2(values >= 20, qPrintable(QString::number(values)));

        // Every grid that shows a card id cuts it at its left (its leading
        // zeros) where the cell is too narrow, never at its end.
        int cardIdColumns = 0;
        // All the window's grids this time, not just the seven named above. A grid without a model
        // of this type has no field names to go by and is passed over.
        for (auto* grid : w->findChildren<QTableView*>()) {
            auto* source = dynamic_cast<TDataSource*>(grid->model());
            if (!source) continue;
            for (int i = 0; i < source->columnCount(); ++i) {
                const QByteArray where = (grid->objectName() + QStringLiteral(" column %1").arg(i)).toUtf8();
                QStyleOptionViewItem option;
                option.initFrom(grid);
                // The elide mode is set from the grid before the delegate is asked, since initFrom
                // knows nothing of it. The comparison below then shows what the delegate changed:
                // the card id column must come out with ElideLeft, and the others as they went in.
                option.textElideMode = grid->textElideMode();   // as the view gives it
                CellOption(grid->itemDelegateForIndex(source->index(0, i)), &option, source->index(0, i));
                if (source->ColumnField(i).compare(QStringLiteral("CardID"), Qt::CaseInsensitive) == 0) {
                    ++cardIdColumns;
                    QVERIFY2(option.textElideMode == Qt::ElideLeft, where.constData());
                } else {
                    QVERIFY2(option.textElideMode == grid->textElideMode(), where.constData());
                }
            }
        }
        QVERIFY(cardIdColumns >= 5);

        // A department filter keeps the card view's six columns: the query's
        // DepartmentNo is not shown, and the columns stay within the grid.
        auto* dept = w->pnlCardView->cmbCardDept;
        conn.Execute(QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('1', 'Office')"));
        conn.Execute(QStringLiteral("UPDATE HolderData SET DepartmentNo = '1'"));
        // The two statements went straight to the database, so the combo box does not know the new
        // department until its list is filled again. Each holder is put into department 1, so the
        // filter must keep all the assigned cards.
        w->pnlAdd->pnlDeptAdd->RefillDepartmentLists();
        QVERIFY(dept->count() >= 2);
        dept->setCurrentIndex(1);
        // Setting the index from code is no choice made by a user, so the handler for the closing
        // list is called directly to apply the filter.
        w->pnlCardView->cmbCardDeptCloseUp();
        auto* show = w->findChild<QTableView*>(QStringLiteral("dbgShow"));
        QApplication::processEvents();
        // Card 1 plus cards 12 to 21 make 11 for 12 holders; with 2 holders there is card 1 alone.
        QCOMPARE(show->model()->rowCount(), holders > 2 ? holders - 1 : 1);
        QCOMPARE(show->model()->columnCount(), 6);
        QVERIFY(!show->horizontalScrollBar()->isVisible());
        QVERIFY(show->horizontalHeader()->length() <= show->viewport()->width());
    }

    // The program's own texts come from the table. Two scans of the sources:
    // a literal handed straight to a box, an error, a label, the result or
    // the status field holds no English word; and no literal anywhere is an
    // English phrase of three words or more. Left out: the statements, the
    // captions the controls are made with, and the fixed English texts the
    // system gives (they stay English in every language).
    void noEnglishLiteralInMessages()
    {
        // A literal is compared with these as a whole and letter by letter, so leading blanks and
        // the spelling must stand here just as they do in the sources. A longer literal that
        // merely contains one of them is still reported.
        static const QStringList fixedEnglish = {
            // message boxes and the card and fingerprint result fields
            QStringLiteral("Dupliated HolderNo ->"), QStringLiteral("New HolderNo ->"), QStringLiteral("Create DB?"),
            QStringLiteral("Open Source Database error!"), QStringLiteral("Converter Database error!"),
            QStringLiteral("Is Ready."), QStringLiteral("Not ready!"), QStringLiteral("ERROR"),
            QStringLiteral("Card Add OK"), QStringLiteral("Card Add ERROR"), QStringLiteral("Clear Done"),
            QStringLiteral("Incorrect Pasword"),
            // device error suffixes, titles, list entries, file filters, log status words
            QStringLiteral(" Frame length error!"), QStringLiteral("(Error Not Support)"), QStringLiteral(" Not Support Error!"),
            QStringLiteral("DELK Management Software"), QStringLiteral("DELK Management System Message"),
            QStringLiteral("All : All Users"), QStringLiteral("Touch Key or IR Sensor"), QStringLiteral("CSV files (*.CSV)"),
            QStringLiteral("Txt files (*.txt)"), QStringLiteral("Invalid Date Range"),
            // not texts: a font, file signatures, a compile-time check
            QStringLiteral("MS Sans Serif"), QStringLiteral("Standard Jet DB"), QStringLiteral("Standard ACE DB"),
            QStringLiteral("model table must be in strictly ascending code order"),
        };
        // Files whose texts never reach the user: every caller of the
        // settings store and the secret store catches their errors, and the
        // serial mode's reason is not shown.
        static const QStringList neverShown = {
            QStringLiteral("platform/registry.cpp"), QStringLiteral("platform/secret.cpp"), QStringLiteral("link/mode_text.cpp"),
        };
        // Takes // as a comment only at the start of a line or after a blank, so the slashes of an
        // address inside a literal stay. The blank or line break before it is caught in group 1
        // and put back.
        static const QRegularExpression comment(QStringLiteral("(^|\\s)//[^\\n]*"));
        // A character constant such as '"' would look like the start of a string and shift the
        // pairing of the quotes after it, so these constants are blanked before strings are looked
        // for.
        static const QRegularExpression character(QStringLiteral("'(?:[^'\\\\\\n]|\\\\.)'"));
        // Matches a call that makes a control or sets a title, up to its closing semicolon.
        // Strings are matched as units, so a semicolon inside one does not end the match early.
        // The possessive ++ and *+ never give characters back, which keeps a failed match from
        // trying endless ways to divide the text.
        static const QRegularExpression control(QStringLiteral(
            "\\b(?:Make\\w*|HiddenButton|setTitle|addTab|addAction|setWindowTitle|setStyleSheet)\\s*\\("
            "(?:[^;\"]++|\"(?:[^\"\\\\]|\\\\.)*+\")*+;"));
        // A control's object name followed by its caption, as in "btnAdd", "Add". The name in
        // group 1 is put back and only the caption is removed.
        static const QRegularExpression captionAfterName(QStringLiteral("(\"[a-z]{2,4}[A-Z0-9_]\\w*\",\\s*)\"[^\"]*\""));
        static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
        // Matches a text given directly to one of these calls, with an optional one-digit argument
        // and an optional QStringLiteral or similar around it. Group 1 is the text. A text that
        // reaches the call through a variable is not seen here; the phrase scan looks at such
        // literals where they are written.
        static const QRegularExpression sink(QStringLiteral(
            "(?:\\b(?:Notice|MessageBox|ShowMessageText|Refuse|StopMessage|DelkError|Raise|ShowInDatabaseLabel|showMessage)"
            "\\s*\\(|->setText\\s*\\(|\\bnotes\\s*<<)\\s*(?:\\d,\\s*)?"
            "(?:(?:QStringLiteral|QLatin1String|QString::fromUtf8|tr)\\s*\\()?\"((?:[^\"\\\\]|\\\\.)*)\""));
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
        // The keywords are matched in capitals only, so a statement is told from a sentence with
        // "from" or "where" in small letters. One keyword is enough to pass over the literal.
        static const QRegularExpression statement(QStringLiteral(
            "\\b(?:SELECT|INSERT|UPDATE|DELETE|CREATE|ALTER|DROP|FROM|WHERE|VALUES|JOIN|INDEX|TABLE|DEFAULT|COLLATE|"
            "PRAGMA|SET|ON|SAVEPOINT|ROLLBACK|RELEASE|RAISE|END|NULL|ORDER|ESCAPE|DESC)\\b"));
        // Counts the parts between blanks that have two letters in a row, so numbers, signs and
        // places like %1 do not count. "Card Add OK" comes to three and is a phrase; "Clear Done"
        // comes to two and is not.
        auto phrase = [](const QString& text) {
            int words = 0;
            for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (token.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")))) ++words;
            return words >= 3;
        };
        const QDir root(QStringLiteral(DELK_TEST_DATA_DIR "/../.."));
        QStringList found;
        int files = 0;
        for (const char* folder : {"app", "db", "devices", "link", "platform"}) {
            QDirIterator it(root.filePath(QLatin1String(folder)), {QStringLiteral("*.cpp")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                const QString name = root.relativeFilePath(f.fileName());
                // The table's own file is where the English belongs, so it is left out by name.
                if (name == QLatin1String("app/module_texts.cpp") || neverShown.contains(name)) continue;
                QVERIFY(f.open(QIODevice::ReadOnly));
                ++files;
                QString source = QString::fromUtf8(f.readAll());
                // The order matters: comments go first, because an apostrophe or quote in one
                // would pair up with a quote in the code, and character constants go before the
                // first search for strings.
                source.replace(comment, QStringLiteral("\\1"));
                source.replace(character, QStringLiteral("' '"));
                for (auto m = sink.globalMatch(source); m.hasNext();) {
                    const QString text = m.next().captured(1);
                    // One word of three letters is enough to report a text here, as these calls
                    // lead straight to the user. The phrase scan below asks for three words, since
                    // it looks at literals of any use.
                    if (word.match(text).hasMatch() && !fixedEnglish.contains(text)) found << name + QStringLiteral(": ") + text;
                }
                // Captions are removed only now, after the first scan has seen the source with
                // them. The second scan works on what is left.
                source.replace(control, QString());
                source.replace(captionAfterName, QStringLiteral("\\1"));
                for (auto m = literal.globalMatch(source); m.hasNext();) {
                    const QString text = m.next().captured(1);
                    if (phrase(text) && !statement.match(text).hasMatch() && !fixedEnglish.contains(text))
                        found << name + QStringLiteral(": ") + text;
                }
            }
        }
        // A wrong root folder would give no files and so nothing to report; the lower limit turns
        // that into a failure.
        QVERIFY(files > 50);
        // A phrase in one of the listed calls is found by both scans. The findings are reported
        // together at the end, so one run shows all of them.
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestModuleTexts)
#include "test_module_texts.moc"
