#pragma once
// The three-language text table: row r, column 0 English, 1 Simplified
// Chinese, 2 Traditional Chinese, all held as UTF-8. Row numbers are the
// interface: the rest of the program names a text by its row.
#include <QString>
#include <QtGlobal>

// Rows the program added to the table (449 on) are named here, so that code
// says which text it shows: `ModuleText(RowXxx)`.

// Template transfers between readers and the database.
constexpr int RowTemplatesToDbSummary = 449;
constexpr int RowTemplatesNoSlot = 450;
constexpr int RowTemplatesSfmNotStored = 451;
constexpr int RowFingerNoAnswer = 452;
constexpr int RowFingerSilentStop = 453;
constexpr int RowFingerNotTried = 454;
constexpr int RowTemplatesToDeviceSummary = 455;
constexpr int RowTemplatesUnmarked = 456;
constexpr int RowFingerRangeInvalid = 457;

// The program's own messages: refusals, summaries and notices.
constexpr int RowCardIdInvalid = 458;
constexpr int RowCardNotAssigned = 459;
constexpr int RowHolderMissing = 460;
constexpr int RowCardNotReturned = 461;
constexpr int RowReturnUnconfirmed = 462;
constexpr int RowClearWaitInvalid = 463;
constexpr int RowCardNothingSent = 464;
constexpr int RowCardsNotStored = 465;
constexpr int RowCardImportSummary = 466;
constexpr int RowFileNotCreated = 467;
constexpr int RowFileNotWritten = 468;
constexpr int RowNothingImported = 469;
constexpr int RowNothingExported = 470;
constexpr int RowRangeFirstInvalid = 471;
constexpr int RowRangeLastInvalid = 472;
constexpr int RowRangeReversed = 473;
constexpr int RowInvalidValue = 474;
constexpr int RowFieldAccessMask = 475;
constexpr int RowFieldWeekMask = 476;
constexpr int RowFieldFloorBitmap = 477;
constexpr int RowFieldCardNumber = 478;
constexpr int RowFieldStartDate = 479;
constexpr int RowFieldEndDate = 480;
constexpr int RowFieldStartTime = 481;
constexpr int RowFieldEndTime = 482;
constexpr int RowInvalidTimeOfZone = 483;
constexpr int RowCardRecordLength = 484;
constexpr int RowValidityNotShown = 485;
constexpr int RowValidityStartNote = 486;
constexpr int RowValidityEndNote = 487;
constexpr int RowNotADate = 488;
constexpr int RowDateOutside = 489;
constexpr int RowValidityNotWritten = 490;
constexpr int RowLogRecordsUnanswered = 491;
constexpr int RowIndexRangeRefusal = 492;
constexpr int RowNoTemplateChosen = 493;
constexpr int RowReaderNotReady = 494;
constexpr int RowUidInvalid = 495;
constexpr int RowNothingSentAfter = 496;
constexpr int RowFacilityInvalid = 497;
constexpr int RowUhfDataNotHex = 498;
constexpr int RowSerialPinNotHex = 499;
constexpr int RowAesKeyLength = 500;
constexpr int RowVrsKeyLength = 501;
constexpr int RowMasterPinInvalid = 502;   // shown no more: a master PIN is hexadecimal (RowMasterPinDigits)
constexpr int RowMasterCardInvalid = 503;
constexpr int RowMessageLatin1 = 504;
constexpr int RowTooManyBytes = 505;
constexpr int RowSearchNotice = 506;
constexpr int RowSearchNoSocket = 507;
constexpr int RowSearchPortBusy = 508;
constexpr int RowSearchNoAddress = 509;
constexpr int RowSearchProbeFailed = 510;
constexpr int RowNoDatabase = 511;
constexpr int RowNoDatabaseBecause = 512;
constexpr int RowFileNotFound = 513;
constexpr int RowDriverMissing = 514;
constexpr int RowUpgrading = 515;
constexpr int RowSendCardsNoDatabase = 516;
constexpr int RowReturnAskDatabaseOnly = 517;
constexpr int RowReturnedInDatabaseOnly = 518;
constexpr int RowImportQuestion = 519;
constexpr int RowImportCounts = 520;
constexpr int RowImportSilentStop = 521;
constexpr int RowImportDatabaseStop = 522;

// The log download stopped at three unreadable indexes in a row (%1: the list of them).
constexpr int RowLogSilentStop = 523;
// One index of that list: it did not answer / its answer could not be read (%1: the index).
constexpr int RowLogIndexSilent = 524;
constexpr int RowLogIndexUnreadable = 525;
// Between the items of a list in a sentence.
constexpr int RowListSeparator = 526;

// Reader loops and pages, start-up without a database, connecting.
constexpr int RowBlockTestKeyNotSent = 527;
constexpr int RowBlockTestMessageNotSent = 528;
constexpr int RowMasterPinDigits = 529;
constexpr int RowNoLocalDatabase = 530;         // %1 the file's name, %2 the folder
constexpr int RowDatabaseHeldElsewhere = 531;   // %1 the other instance's process id, %2 the file's name
constexpr int RowConnectFailed = 532;           // the status field before the address that did not answer
constexpr int RowDatabaseReadOnly = 533;
constexpr int RowNotPostgresConnection = 534;  // a server statement given a connection of another kind
constexpr int RowBytesNotCopyText = 535;       // a byte value reached the server copy's text rows
constexpr int RowImportDatabaseStopAfter = 536;  // %1 the card whose write failed, %2 the last card read

// Errors of the database layer and the class library's conversion error.
constexpr int RowNotAnInteger = 537;   // the class library's conversion error (%1 the text)
constexpr int RowFileUnreadable = 538;
constexpr int RowNotSqliteFile = 539;
constexpr int RowAccessFileNotSqlite = 540;
constexpr int RowCannotConnect = 541;   // %1 the database, as ConnectionTarget::Describe() names it
constexpr int RowUpgradeLeftData = 542;   // the database upgrade's report: its heading, then one line per table or note
constexpr int RowRowsNotCopied = 543;
constexpr int RowDatesCopiedNotSet = 544;
constexpr int RowIndexNotDropped = 545;
constexpr int RowIndexNotCreated = 546;
constexpr int RowTableNameNotPlain = 547;
constexpr int RowTableNotCreated = 548;
constexpr int RowNoColumnAdded = 549;
constexpr int RowTableUnreadable = 550;
constexpr int RowMixedCaseTable = 551;   // %1 the server's table name, %2 the name the statements use
constexpr int RowInvalidSqlName = 552;   // the guards of the statements the program builds
constexpr int RowColumnTypeUnmapped = 553;
constexpr int RowTableNoColumn = 554;
constexpr int RowIndexNoKey = 555;
constexpr int RowOnlyServerCreated = 556;
constexpr int RowDatabaseNameNotPlain = 557;
constexpr int RowDatasetClosed = 558;   // a query's own errors (%1 the query's name)
constexpr int RowNoResultSet = 559;
constexpr int RowFieldNotFound = 560;
constexpr int RowValuesForFields = 561;
constexpr int RowValuesForColumns = 562;
constexpr int RowValuesForMarkers = 563;
constexpr int RowCardListNoCardNo = 564;
constexpr int RowCannotReplace = 565;
// Runs over device numbers: stopped by the user, by silence or by empty numbers.
constexpr int RowStopRunQuestion = 566;   // Esc or closing the window during a run over device numbers
constexpr int RowStoppedByUser = 567;
constexpr int RowCardNumbersNotRead = 568;
constexpr int RowCardEmptyStop = 569;
constexpr int RowExportSilentStop = 570;
constexpr int RowFileHoldsRecords = 571;
constexpr int RowSendSilentStop = 572;
constexpr int RowCardsUnanswered = 573;
constexpr int RowCardsNotSent = 574;
constexpr int RowFingerEmptyStop = 575;
constexpr int RowTemplatesSilentStop = 576;
constexpr int RowTemplatesNotWritten = 577;
constexpr int RowReaderWasCleared = 578;
constexpr int RowCardDataNotSent = 579;
constexpr int RowLogEmptyStop = 580;
constexpr int RowLogExportSilentStop = 581;
constexpr int RowLogRecordsNotRead = 582;
constexpr int RowLogReadNext = 583;

// The link: a port that would not open, a link the device closed (the status
// field's prefix before the port and the system's reason).
constexpr int RowPortOpenFailed = 584;
constexpr int RowLinkLost = 585;

// Why a file could not be written, after "The file ... could not be written:"
// (%1 the system's own text).
constexpr int RowDiskFull = 586;
constexpr int RowDiskQuota = 587;
constexpr int RowFileTooLarge = 588;
constexpr int RowReadOnlyFileSystem = 589;
constexpr int RowDiskIoError = 590;

// Cards: the free marker, what the controller did not store, cards skipped or in several slots.
constexpr int RowCardIdIsZero = 591;   // %1 the card id as typed
constexpr int RowCardNotStoredOnController = 592;   // %1 the card, %2 the holder, %3 why (one of the next three rows)
constexpr int RowControllerRefused = 593;
constexpr int RowControllerSilent = 594;
constexpr int RowNoPortOpen = 595;
constexpr int RowReturnAskNotDeletable = 596;   // %1 the card, %2 why
constexpr int RowCardIdNotHex = 597;
constexpr int RowCardIdZeroReason = 598;
constexpr int RowSendClearNothingAsk = 599;
constexpr int RowCardsSkipped = 600;   // %1 the card ids
constexpr int RowImportNoFreeSlot = 601;   // %1 the card number whose card found no slot, %2 the last card number read
constexpr int RowCardsInSeveralSlots = 602;   // %1 the cards, each as the next row
constexpr int RowCardSlotsList = 603;   // %1 the card, %2 its slot numbers
constexpr int RowReturnSlotChanged = 604;   // %1 the card, %2 the slot

// Button captions the program added; Clear All without a database.
constexpr int RowHolderSearch = 605;
constexpr int RowSelectAll = 606;
constexpr int RowSelectNone = 607;
constexpr int RowMarkShown = 608;   // btnFlashIOData: marks the listed events as shown
constexpr int RowClearAllNoDatabase = 609;

// Template download: records whose card id denotes zero.
constexpr int RowTemplatesWithoutCard = 610;   // %1 how many

// The card view's validity column titles (the field names in English).
constexpr int RowTitleEffectiveDate = 611;
constexpr int RowTitleExpireDate = 612;
// %1 the card whose write failed, %2 the last card read, %3 the first card of the batch the database could not keep
constexpr int RowImportDatabaseLostBatch = 613;
// Unreadable template records: %1 how many, %2 the first of them, each
// named by RowTemplateUnreadableOne (%1 the finger number, %2 its size).
constexpr int RowTemplatesUnreadable = 614;
constexpr int RowTemplateUnreadableOne = 615;
constexpr int RowTemplatesDatabaseStop = 616;   // %1 the finger number being stored
constexpr int RowLogDatabaseStop = 617;   // %1 the first index not stored, %2 the events added before
// Added to a run's summary when the link it began on went away during it.
constexpr int RowRunLinkLost = 618;
// The sending's clearing was refused or not answered: %1 why (RowControllerRefused, ...).
constexpr int RowSendClearNotDone = 619;
// Asked before a clearing that removes assigned cards the view does not write
// back: %1 of the %2 assigned cards are in the view, %3 are removed.
constexpr int RowSendClearOthersAsk = 620;

// A server statement whose result another statement on the connection took.
constexpr int RowServerResultTaken = 621;

// Server mode: the local file brought up to date from the template before it
// seeds the server. %1 the local file, %2 the template, %3 the reason.
constexpr int RowLocalSourceNotUpgraded = 622;
constexpr int RowLocalSourceUpgradeLeft = 623;   // its heading, then a line per table or note
// Continue Add Fingerprint after the last finger number: %1 that number.
constexpr int RowNoFingerNumberLeft = 624;
// The department panel's buttons.
constexpr int RowDeptAdd = 625;
constexpr int RowDeptDelete = 626;
// Get Card with a card id no slot holds: %1 the card.
constexpr int RowCardInNoSlot = 627;


// Get Card found the slot changed: %1 the card id as typed, %2 the slot it was read in
constexpr int RowGetCardSlotChanged = 628;
// A free slot a write counted on was taken meanwhile: %1 its number
constexpr int RowSlotTakenMeanwhile = 629;

constexpr int ModuleTextRowCount = 630;

extern const char* const ModuleTexts[ModuleTextRowCount][3];

// "V0109 [20180810 AM]"
extern const QString VersionText;

// 0 English, 1 Simplified Chinese, 2 Traditional Chinese.
extern quint32 LanguageIndex;
// The stored form of the language: "English", "ChineseGB" or "ChineseBIG5".
extern QString LanguageFlag;

// Row r in the current language; an out-of-range row gives an empty text.
QString ModuleText(int row);
// Row r in a given column.
QString ModuleTextIn(int row, int column);
