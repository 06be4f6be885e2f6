// Every run over device numbers ends: against a device that went silent, one
// that answers every number as empty, and a log whose total reads 65,535; and
// the user can stop each one with Esc or by closing the window. The window on
// a local database against the emulator over loopback TCP; what a run did is
// counted in the exchanges the emulator received.
#include "app/module.h"
#include "app/module_texts.h"
#include "db/dataset.h"
#include "db/fingerprints/finger_data_handlers.h"
#include "db/fingerprints/finger_transfer.h"
#include "db/logs/log_download.h"
#include "db/logs/log_state.h"
#include "db/repo/cards.h"
#include "db/schema.h"
#include "link/device_link.h"
#include "link/frame.h"
#include "support/card_records.h"
#include "support/device_window.h"
#include "support/emulator.h"
#include "support/finger_records.h"
#include "support/panels.h"
#include "support/window_fixture.h"
#include "support/working_db.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <optional>

using namespace delk;

namespace {

struct Bench : DeviceWindow {
    int Count(const QString& sql) const { return Value(sql).toInt(); }
    QString Ctl(const QString& line) { return emu.Control(line); }
    QStringList Boxes() const { return fx.dialogs.Texts(); }
    // The command of the last request the device received.
    quint16 LastCommand()
    {
        const QByteArray frame = emu.LastRequest();
        return frame.size() < 7 ? 0 : quint16(quint8(frame[5]) << 8 | quint8(frame[6]));
    }

    // count cards on the device in slots 1..count, each with its own UID.
    void FillDevice(int count)
    {
        for (int n = 1; n <= count; ++n) {
            TestCard c = PlainCard(quint32(n));
            c.uid[0] = char(n);
            Ctl(QStringLiteral("card put %1 ").arg(n) + c.Hex());
        }
    }
    // count cards with holders in the holder-card view, the view loaded.
    void HolderCards(int count) const
    {
        Sql(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('0001', 'Ann', '1', 1)"));
        for (int n = 1; n <= count; ++n)
            Sql(QStringLiteral("UPDATE CardData SET CardID = ?, HolderNo = '0001', CardFlag = '1', CardStopUse = '0', "
                               "EffectiveDate = '2020-01-01 00:00:00', ExpireDate = '2030-01-01 00:00:00' WHERE CardNo = ?"),
                {QStringLiteral("C%1").arg(n), n});
        w->pnlCardView->btnHolderCardClick();
    }
    // count templates on the reader, numbers 1..count.
    void ReaderTemplates(int count)
    {
        for (int n = 1; n <= count; ++n)
            Ctl(QStringLiteral("finger put %1 %2").arg(n).arg(QString::fromLatin1(FingerRecord(quint32(n), "00000000000000C1", false).toHex())));
    }
    // count selected templates in the database, each with its own holder.
    void DatabaseTemplates(int count) const
    {
        for (int n = 1; n <= count; ++n) {
            Sql(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, 'H', '1', 1)"), {n});
            Sql(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, FingerTemplate, DuressFinger, Selected, "
                               "Finished) VALUES (?, ?, ?, '', '0', 1, 0)"),
                {n, n, QStringLiteral("00000000000000A%1").arg(n)});
        }
    }
    void NoPauses() const { w->pnlFingerData->handlers->pauses = {0, 0, 0, 0, 0, 0}; }

    // Runs f at the end of the program's exchange number `at` (counted from
    // now), and counts the exchanges.
    // A later call replaces the earlier one; no f: nothing runs.
    int exchanges = 0;
    std::optional<std::function<void(int)>> windowsWaitEnded;
    void AtExchange(int at, std::function<void()> f)
    {
        exchanges = 0;
        if (!windowsWaitEnded) windowsWaitEnded = w->Link->view.waitEnded;
        auto ended = *windowsWaitEnded;
        w->Link->view.waitEnded = [this, at, f, ended](int ms) {
            if (ended) ended(ms);
            if (++exchanges == at && f) f();
        };
    }
    // The user's stop: Esc pressed in the window, or the window's close box.
    void UserStop(bool byClose) const
    {
        if (byClose) {
            QCloseEvent close;
            QApplication::sendEvent(w, &close);
        } else {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &esc);
        }
    }
};

QString Lines(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// One of the runs over device numbers, set up over `numbers` numbers in a
// window: how to start it, the exchanges it makes before its first number,
// and the sentence of its three-silent stop from a number on.
struct Run {
    std::function<void()> start;
    int before = 0;
    std::function<QString(int from)> silentStop;
};

// The runs over device numbers: card send, import and export; template
// download and upload; log download and the device log export. Each call
// readies one more start of the run (a file name to save to, the import's Yes).
Run PrepareRun(Bench& b, const QString& run, int numbers)
{
    const QString path = b.fx.WorkDir() + QStringLiteral("/OUT.CSV");
    if (run == QLatin1String("send")) {
        b.HolderCards(numbers);
        b.C<QCheckBox>("chkClearFirst")->setChecked(false);
        return {[&b] { b.Click("btnSendCardData"); }, 0,
                [numbers](int f) { return ModuleText(RowSendSilentStop).arg(f).arg(f + 2).arg(numbers); }};
    }
    if (run == QLatin1String("import")) {
        b.FillDevice(numbers);
        b.Set("edtCS", QStringLiteral("1"));
        b.Set("edtCE", QString::number(numbers));
        return {[&b] {
                    b.fx.dialogs.answers.enqueue(Dialogs::IdYes);   // the import's own question
                    b.Click("btnImportCard");
                },
                0, [](int f) { return ModuleText(RowImportSilentStop).arg(f).arg(f + 2); }};
    }
    if (run == QLatin1String("export")) {
        b.FillDevice(numbers);
        b.Set("edCardNoS", QStringLiteral("1"));
        b.Set("edCardNoE", QString::number(numbers));
        return {[&b, path] {
                    b.fx.dialogs.fileNames.enqueue(path);
                    b.Click("btnExportCard");
                },
                0, [](int f) { return ModuleText(RowExportSilentStop).arg(f).arg(f + 2); }};
    }
    if (run == QLatin1String("templates in")) {
        b.ReaderTemplates(numbers);
        b.w->pnlFingerData->edtFstart->setText(QStringLiteral("1"));
        b.w->pnlFingerData->edtFend->setText(QString::number(numbers));
        return {[&b] { b.w->pnlFingerData->btnTemplateToDB->click(); }, 1,   // the ready check
                [](int f) { return ModuleText(RowFingerSilentStop).arg(f).arg(f + 2); }};
    }
    if (run == QLatin1String("templates out")) {
        b.DatabaseTemplates(numbers);
        b.C<QCheckBox>("chkClearFirst")->setChecked(false);   // the card data after it: none to send
        return {[&b] { b.w->pnlFingerData->btnDBtoDevice->click(); }, 2,   // the ready check and the clearing
                [numbers](int f) { return ModuleText(RowTemplatesSilentStop).arg(f).arg(f + 2).arg(numbers); }};
    }
    if (b.Ctl(QStringLiteral("log events %1").arg(numbers)).left(2) != QLatin1String("OK")) return {};
    if (run == QLatin1String("log download")) {
        LogPositions().clear();
        return {[&b] { b.Click("btnDownloadLog"); }, 1,   // the total
                [](int f) {
                    QList<DownloadReport::FailedIndex> tried;
                    for (int i = f; i < f + 3; ++i) tried.append({quint32(i), false});
                    return SilentStopText(tried);
                }};
    }
    b.Set("edLogGetIndexS", QStringLiteral("1"));
    b.Set("edLogGetIndexE", QString::number(numbers));
    return {[&b, path] {
                b.fx.dialogs.fileNames.enqueue(path);
                b.Click("btnExportLog2");
            },
            0, [](int f) { return ModuleText(RowLogExportSilentStop).arg(f).arg(f + 2); }};
}

QString ImportSummary(int read, int added, int unreadable)
{
    return ModuleText(RowImportCounts).arg(read).arg(added).arg(0).arg(read - added).arg(unreadable);
}

} // namespace

class TestRunStops : public QObject {
    Q_OBJECT
private slots:
    void init() { LanguageIndex = 0; }
    void cleanup() { LanguageIndex = 0; }

    // ------------------------------------------------------------ silence

    // A controller that stops answering ends the sending after three cards
    // without a reply; the box says it did not answer, and where the
    // sending stopped, not that it refused the cards.
    void sendStopsAtASilentController()
    {
        Bench b;
        QVERIFY(b.Start());
        b.HolderCards(7);
        QCOMPARE(b.Ctl(QStringLiteral("card fault silent after 3")), QStringLiteral("OK"));   // the clearing, cards 1 and 2
        const int before = b.Requests();
        b.Click("btnSendCardData");
        QCOMPARE(b.Requests() - before, 6);
        QCOMPARE(b.Boxes(), QStringList{ModuleText(RowCardsUnanswered).arg(3).arg(7) + QLatin1Char('\n')
                                        + ModuleText(RowSendSilentStop).arg(3).arg(5).arg(7) + QLatin1Char('\n')
                                        + ModuleText(RowCardsNotSent).arg(6).arg(7).arg(7)});
        QVERIFY(!b.fx.dialogs.boxes[0].waitCursor);
        QVERIFY(!b.fx.dialogs.boxes[0].windowDisabled);
    }

    // Both card exports end at a silent controller, keep the records read
    // and say where they stopped.
    void exportStopsAtASilentController_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("by range") << "btnExportCard";
        QTest::newRow("with holders") << "btnExportCard1";
    }
    void exportStopsAtASilentController()
    {
        QFETCH(QString, button);
        Bench b;
        QVERIFY(b.Start());
        b.FillDevice(10);
        if (button == QLatin1String("btnExportCard1")) b.HolderCards(10);
        b.Set("edCardNoS", QStringLiteral("1"));
        b.Set("edCardNoE", QStringLiteral("10"));
        QCOMPARE(b.Ctl(QStringLiteral("card fault silent after 2")), QStringLiteral("OK"));
        const QString path = b.fx.WorkDir() + QStringLiteral("/CARD.CSV");
        b.fx.dialogs.fileNames.enqueue(path);
        const int before = b.Requests();
        b.Click(qPrintable(button));
        QCOMPARE(b.Requests() - before, 5);
        QCOMPARE(b.Boxes(), QStringList{ModuleText(RowExportSilentStop).arg(3).arg(5) + QLatin1Char('\n')
                                        + ModuleText(RowCardNumbersNotRead).arg(6).arg(10) + QLatin1Char('\n')
                                        + ModuleText(RowFileHoldsRecords).arg(2)});
        QCOMPARE(Lines(path).count(QStringLiteral("\r\n")), 3);   // the header and two records
        QVERIFY(!b.fx.dialogs.boxes[0].waitCursor);
    }

    // A reader that stops answering ends the upload after three templates
    // without a reply; the box says that the reader had been cleared, and no
    // card data go out after it.
    void templateUploadStopsAtASilentReader()
    {
        Bench b;
        QVERIFY(b.Start());
        b.NoPauses();
        b.DatabaseTemplates(5);
        b.w->pnlFingerData->edtFingerTimer->setText(QStringLiteral("300"));
        QCOMPARE(b.Ctl(QStringLiteral("finger fault silent after 3")), QStringLiteral("OK"));   // ready, clear, template 1
        const int before = b.Requests();
        b.w->pnlFingerData->btnDBtoDevice->click();
        QCOMPARE(b.Requests() - before, 6);
        QCOMPARE(b.LastCommand(), CmdFingerTemplate);   // no card data sent after it
        const QString sep = QStringLiteral(" ");
        QCOMPARE(b.Boxes(), QStringList{ModuleText(RowTemplatesToDeviceSummary).arg(1).arg(5).arg(3) + sep
                                        + ModuleText(RowFingerNoAnswer).arg(3) + sep
                                        + ModuleText(RowTemplatesSilentStop).arg(2).arg(4).arg(5) + sep
                                        + ModuleText(RowTemplatesNotWritten).arg(5).arg(5).arg(5) + sep
                                        + ModuleText(RowReaderWasCleared) + sep + ModuleText(RowCardDataNotSent)});
    }

    // ------------------------------------------- every run over device numbers

    // Every run over device numbers, against a device that
    // - misses numbers 4, 5 and 6: three in a row end the run, and its
    //   summary names them;
    // - answers number 3 and then closes the link: the run ends on the next
    //   three numbers, and its summary ends saying the link was lost;
    // - misses a few scattered numbers (2, 4 and 6): every answer in between
    //   starts the silence count again, so the run reaches its end.
    void runMeetsADeviceFault_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("fault");
        for (const char* fault : {"silent", "link lost", "scattered"})
            for (const char* run : {"send", "import", "export", "templates in", "templates out", "log download", "log export"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(run), QLatin1String(fault))))
                    << QString::fromLatin1(run) << QString::fromLatin1(fault);
    }
    void runMeetsADeviceFault()
    {
        QFETCH(QString, run);
        QFETCH(QString, fault);
        Bench b;
        QVERIFY(b.Start());
        b.NoPauses();
        const Run r = PrepareRun(b, run, 8);
        QVERIFY(r.start);
        // The requests of numbers n..., counted from now.
        auto numbers = [&](std::initializer_list<int> ns) {
            QString at;
            for (int n : ns) at += QStringLiteral(" %1").arg(r.before + n);
            return at;
        };
        int made = r.before + 8;
        if (fault == QLatin1String("silent")) {
            QCOMPARE(b.Ctl(QStringLiteral("reply drop") + numbers({4, 5, 6})), QStringLiteral("OK"));
            made = r.before + 6;
        } else if (fault == QLatin1String("link lost")) {
            QCOMPARE(b.Ctl(QStringLiteral("reply close") + numbers({3})), QStringLiteral("OK"));
            made = r.before + 3;
        } else {
            QCOMPARE(b.Ctl(QStringLiteral("reply drop") + numbers({2, 4, 6})), QStringLiteral("OK"));
        }
        const int before = b.Requests();
        r.start();
        QCOMPARE(b.Requests() - before, made);
        const QString summary = b.Boxes().value(b.Boxes().size() - 1);
        const QString lost = QLatin1Char('\n') + ModuleText(RowRunLinkLost);
        if (fault == QLatin1String("scattered")) {
            for (const QString& box : b.Boxes())
                for (int from = 1; from <= 6; ++from) QVERIFY2(!box.contains(r.silentStop(from)), qPrintable(box));
        } else {
            QVERIFY2(summary.contains(r.silentStop(4)), qPrintable(summary));
            QCOMPARE(summary.endsWith(lost), fault == QLatin1String("link lost"));
        }
        QCOMPARE(b.w->Link->PortOpen, quint8(fault == QLatin1String("link lost") ? 0 : 1));
        QVERIFY(!b.w->Link->Busy());
    }

    // --------------------------------------------------------- empty numbers

    // A device that answers every number as empty ends a range up to
    // 99,999,999 after EmptyRunLimit empty numbers in a row.
    void importEndsAfterARunOfEmptyNumbers()
    {
        Bench b;   // over the pseudo-terminal, where ten thousand exchanges take seconds
        QVERIFY(b.Start(false));
        QVERIFY(b.fx.OpenSerial(b.emu.PtyPath()));
        b.FillDevice(2);
        b.Set("edtCS", QStringLiteral("1"));
        b.Set("edtCE", QStringLiteral("99999999"));
        const int before = b.Requests();
        b.Click("btnImportCard");
        QCOMPARE(b.Requests() - before, 2 + EmptyRunLimit);
        QCOMPARE(b.Boxes().last(), ImportSummary(2, 2, 0) + QLatin1Char('\n')
                                       + ModuleText(RowCardEmptyStop).arg(3).arg(2 + EmptyRunLimit) + QLatin1Char('\n')
                                       + ModuleText(RowCardNumbersNotRead).arg(3 + EmptyRunLimit).arg(99999999));
        QCOMPARE(b.Count(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'")), 2);
    }

    // The template download, without the window (whose exchanges each
    // repaint the reader pages): EmptyRunLimit finger numbers in a row
    // answered without a record end it.
    void templateDownloadEndsAfterARunOfEmptyNumbers()
    {
        Emulator emu;
        QVERIFY(emu.Start());
        QCOMPARE(emu.Control(QStringLiteral("finger put 1 ") + QString::fromLatin1(FingerRecord(1, "00000000000000C1", false).toHex())),
                 QStringLiteral("OK"));
        DeviceLink link;
        QVERIFY(link.OpenSerial(emu.PtyPath(), QStringLiteral("19200,E,8,1")));
        WorkingDatabase db(false);
        repo::FillMissingCardSlots(db.conn);
        const FingerTransferResult r = CopyTemplatesToDatabase(link, db.conn, 1, FingerNumberLast, 0, {});
        QCOMPARE(emu.Control(QStringLiteral("requests")), QStringLiteral("OK %1").arg(1 + EmptyRunLimit));
        QVERIFY(r.emptyStop);
        QCOMPARE(r.stored, 1);
        QCOMPARE(TemplatesToDatabaseText(r),
                 ModuleText(RowTemplatesToDbSummary).arg(1).arg(FingerNumberLast).arg(1).arg(0) + QLatin1Char(' ')
                     + ModuleText(RowFingerEmptyStop).arg(2).arg(1 + EmptyRunLimit) + QLatin1Char(' ')
                     + ModuleText(RowFingerNotTried).arg(2 + EmptyRunLimit).arg(FingerNumberLast));
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), 1);
    }

    // A log whose total reads 65,535 while it holds five events: the events
    // are stored as soon as the indexes stop giving them, and the download
    // ends after a run of indexes without an event.
    void logWithAWrongTotalEndsAndStoresAsItGoes()
    {
        Bench b;   // over the pseudo-terminal, where ten thousand exchanges take seconds
        QVERIFY(b.Start(false));
        QVERIFY(b.fx.OpenSerial(b.emu.PtyPath()));
        LogPositions().clear();
        QCOMPARE(b.Ctl(QStringLiteral("log events 5")).left(2), QStringLiteral("OK"));
        QCOMPARE(b.Ctl(QStringLiteral("log reporttotal 65535")), QStringLiteral("OK"));
        int storedEarly = -1;
        // The total, five events, and two indexes without one.
        b.AtExchange(8, [&] { storedEarly = b.Count(QStringLiteral("SELECT COUNT(*) FROM IOData")); });
        const int before = b.Requests();
        b.Click("btnDownloadLog");
        QCOMPARE(storedEarly, 5);
        QCOMPARE(b.Requests() - before, 1 + 5 + EmptyRunLimit);
        QCOMPARE(b.Boxes(), QStringList{ModuleText(RowLogEmptyStop).arg(6).arg(5 + EmptyRunLimit)});
        QCOMPARE(b.Count(QStringLiteral("SELECT COUNT(*) FROM IOData")), 5);
    }

    // ------------------------------------------------------------ the user

    // Esc or the window's close box during a run asks whether to stop it;
    // Yes ends it after the exchange under way, keeps what it read and says
    // where it stopped, in the user's language; No lets it go on.
    void userStopsARun_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<bool>("byClose");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("language");
        QTest::newRow("import, Esc") << "import" << false << int(Dialogs::IdYes) << 0;
        QTest::newRow("import, close, Simplified") << "import" << true << int(Dialogs::IdYes) << 1;
        QTest::newRow("import, Esc, No") << "import" << false << int(Dialogs::IdNo) << 0;
        QTest::newRow("sending, close") << "send" << true << int(Dialogs::IdYes) << 0;
        QTest::newRow("export, Esc") << "export" << false << int(Dialogs::IdYes) << 0;
        QTest::newRow("templates in, Esc") << "templates in" << false << int(Dialogs::IdYes) << 0;
        QTest::newRow("templates out, close, Traditional") << "templates out" << true << int(Dialogs::IdYes) << 2;
        QTest::newRow("log download, Esc") << "log download" << false << int(Dialogs::IdYes) << 0;
        QTest::newRow("log export, close") << "log export" << true << int(Dialogs::IdYes) << 0;
    }
    void userStopsARun()
    {
        QFETCH(QString, run);
        QFETCH(bool, byClose);
        QFETCH(int, answer);
        QFETCH(int, language);
        Bench b;
        QVERIFY(b.Start());
        b.NoPauses();
        LogPositions().clear();
        const QString path = b.fx.WorkDir() + QStringLiteral("/OUT.CSV");
        const auto nl = QLatin1Char('\n');
        const QString sep = language == 0 ? QStringLiteral(" ") : QString();
        // The exchange the user stops at, the exchanges made, the summary, and
        // the exchanges of the whole run started again after the stop.
        int at = 0, made = 0, whole = 0;
        QString summary;
        std::function<void()> start;
        LanguageIndex = quint32(language);
        if (run == QLatin1String("import")) {
            b.FillDevice(10);
            b.Set("edtCE", QStringLiteral("10"));
            start = [&] { b.Click("btnImportCard"); };
            at = 3;
            made = answer == Dialogs::IdYes ? 3 : 10;
            whole = 10;
            summary = answer == Dialogs::IdYes
                          ? ImportSummary(3, 3, 0) + nl + ModuleText(RowStoppedByUser) + nl + ModuleText(RowCardNumbersNotRead).arg(4).arg(10)
                          : ImportSummary(10, 10, 0);
        } else if (run == QLatin1String("send")) {
            b.HolderCards(6);
            b.C<QCheckBox>("chkClearFirst")->setChecked(false);
            start = [&] { b.Click("btnSendCardData"); };
            at = made = 2;
            whole = 6;
            summary = ModuleText(RowStoppedByUser) + nl + ModuleText(RowCardsNotSent).arg(3).arg(6).arg(6);
        } else if (run == QLatin1String("export")) {
            b.FillDevice(8);
            b.Set("edCardNoE", QStringLiteral("8"));
            b.fx.dialogs.fileNames.enqueue(path);
            start = [&] { b.Click("btnExportCard"); };
            at = made = 4;
            whole = 8;
            summary = ModuleText(RowStoppedByUser) + nl + ModuleText(RowCardNumbersNotRead).arg(5).arg(8) + nl
                      + ModuleText(RowFileHoldsRecords).arg(4);
        } else if (run == QLatin1String("templates in")) {
            b.ReaderTemplates(5);
            b.w->pnlFingerData->edtFstart->setText(QStringLiteral("1"));
            b.w->pnlFingerData->edtFend->setText(QStringLiteral("5"));
            start = [&] { b.w->pnlFingerData->btnTemplateToDB->click(); };
            at = made = 3;   // the ready check and templates 1 and 2
            whole = 1 + 5;
            summary = ModuleText(RowTemplatesToDbSummary).arg(2).arg(5).arg(2).arg(0) + sep + ModuleText(RowStoppedByUser) + sep
                      + ModuleText(RowFingerNotTried).arg(3).arg(5);
        } else if (run == QLatin1String("templates out")) {
            b.DatabaseTemplates(5);
            start = [&] { b.w->pnlFingerData->btnDBtoDevice->click(); };
            at = made = 4;   // the ready check, the clearing and templates 1 and 2
            whole = 2 + 5;
            summary = ModuleText(RowTemplatesToDeviceSummary).arg(2).arg(5).arg(0) + sep + ModuleText(RowStoppedByUser) + sep
                      + ModuleText(RowTemplatesNotWritten).arg(3).arg(5).arg(5) + sep + ModuleText(RowReaderWasCleared) + sep
                      + ModuleText(RowCardDataNotSent);
        } else if (run == QLatin1String("log download")) {
            QCOMPARE(b.Ctl(QStringLiteral("log events 6")).left(2), QStringLiteral("OK"));
            start = [&] { b.Click("btnDownloadLog"); };
            at = made = 3;   // the total and records 1 and 2
            whole = 1 + 4;   // the total and records 3 to 6
            summary = ModuleText(RowStoppedByUser) + nl + ModuleText(RowLogReadNext).arg(3);
        } else {
            QCOMPARE(b.Ctl(QStringLiteral("log events 6")).left(2), QStringLiteral("OK"));
            b.Set("edLogGetIndexE", QStringLiteral("6"));
            b.fx.dialogs.fileNames.enqueue(path);
            start = [&] { b.Click("btnExportLog2"); };
            at = made = 2;
            whole = 6;
            summary = ModuleText(RowStoppedByUser) + nl + ModuleText(RowLogRecordsNotRead).arg(3).arg(6) + nl
                      + ModuleText(RowFileHoldsRecords).arg(2);
        }
        if (run == QLatin1String("import")) b.fx.dialogs.answers.enqueue(Dialogs::IdYes);   // the import's own question
        b.fx.dialogs.answers.enqueue(answer);
        b.AtExchange(at, [&] { b.UserStop(byClose); });
        const int before = b.Requests();
        start();
        QCOMPARE(b.Requests() - before, made);
        QStringList boxes = b.Boxes();
        if (run == QLatin1String("import")) boxes.removeFirst();
        QCOMPARE(boxes.value(0), ModuleText(RowStopRunQuestion));
        QCOMPARE(boxes.value(1), summary);
        QCOMPARE(boxes.size(), 2);
        // The question comes without the wait cursor, over a window that shows as usual.
        const ScriptedDialogs::Box& question = b.fx.dialogs.boxes[run == QLatin1String("import") ? 1 : 0];
        QVERIFY(!question.waitCursor);
        QVERIFY(!question.windowDisabled);
        // What was read is kept.
        if (run == QLatin1String("import"))
            QCOMPARE(b.Count(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE CardID <> '0000000000000000'")), made);
        if (run == QLatin1String("templates in")) QCOMPARE(b.Count(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")), 2);
        if (run == QLatin1String("log download")) QCOMPARE(b.Count(QStringLiteral("SELECT COUNT(*) FROM IOData")), 2);
        if (run == QLatin1String("export") || run == QLatin1String("log export"))
            QCOMPARE(Lines(path).count(QStringLiteral("\r\n")), 1 + made);
        // The window stays open and usable; a later close is not a stop.
        QVERIFY(b.w->isVisible());
        QVERIFY(b.w->isEnabled());
        QVERIFY(!b.w->Link->Busy());

        // The same run again in the same window goes to its end: a stop ends
        // only the run it was asked in.
        if (answer != Dialogs::IdYes) return;
        b.AtExchange(0, {});
        b.fx.dialogs.boxes.clear();
        if (run == QLatin1String("import")) b.fx.dialogs.answers.enqueue(Dialogs::IdYes);
        if (run == QLatin1String("export") || run == QLatin1String("log export")) b.fx.dialogs.fileNames.enqueue(path);
        const int again = b.Requests();
        start();
        QCOMPARE(b.Requests() - again, whole);
        for (const QString& box : b.Boxes()) QVERIFY2(!box.contains(ModuleText(RowStoppedByUser)), qPrintable(box));
    }

    // Esc while no run goes on asks nothing.
    void escapeWithoutARunAsksNothing()
    {
        Bench b;
        QVERIFY(b.Start());
        b.UserStop(false);
        QVERIFY(b.Boxes().isEmpty());
        QCOMPARE(b.w->Link->LoopStopFlag, quint8(0));
    }
};

QTEST_MAIN(TestRunStops)
#include "test_run_stops.moc"
