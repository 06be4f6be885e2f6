// The fingerprint group and panel in the window, against the emulated reader
// over loopback TCP and a local database: the requests of the group's
// buttons, refused texts, one template record read and written, templates
// from a reader through the database to a second reader, the view with its
// filters, sorting and Selected pictures, and the deletions.
#include "app/module.h"
#include "app/module_texts.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/fingerprints/finger_data_handlers.h"
#include "db/fingerprints/finger_transfer.h"
#include "db/panels/card_view_panel.h"
#include "db/panels/dept_panel.h"
#include "db/panels/holder_panel.h"
#include "db/repo/cards.h"
#include "db/sql_exec.h"
#include "devices/reader/fingerprint_protocol.h"
#include "link/device_link.h"
#include "link/frame.h"
#include "link/port_pages.h"
#include "support/device_window.h"
#include "support/emulator.h"
#include "support/finger_records.h"
#include "support/panels.h"
#include "support/window_fixture.h"
#include "support/working_db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QApplication>
#include <QtTest>

using namespace delk;

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }


// The same record under another finger number.
QByteArray Renumbered(QByteArray record, quint32 finger)
{
    for (int i = 0; i < 4; ++i) record[i] = char(quint8(finger >> (24 - 8 * i)));
    return record;
}

// Records, for each message box, whether the long-task guard still held the
// window (the link busy or the wait cursor up) while the box was open.
struct GuardWatch : ScriptedDialogs {
    explicit GuardWatch(const DeviceLink* link) : link_(link) {}
    QList<bool> heldWhileOpen;
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        heldWhileOpen << (link_->Busy() || QApplication::overrideCursor() != nullptr);
        return ScriptedDialogs::MessageBox(text, caption, flags);
    }

private:
    const DeviceLink* link_;
};

// The window on a fresh local database, linked to an emulated reader.
struct Bench : DeviceWindow {
    TFingerprintGroup* G() const { return w->gbFingerprint; }
    TFingerDataPanel* P() const { return w->pnlFingerData; }
    TFingerDataHandlers* H() const { return w->pnlFingerData->handlers; }
    int Rows(const QString& where = QStringLiteral("1 = 1")) const
    {
        return Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2 WHERE ") + where).toInt();
    }
    int ReaderTemplates(Emulator& e) { return e.Control(QStringLiteral("finger count")).mid(3).toInt(); }
    void Put(Emulator& e, quint32 finger, const QByteArray& record)
    {
        e.Control(QStringLiteral("finger put %1 %2").arg(finger).arg(QString::fromLatin1(record.toHex())));
    }
    QByteArray Get(Emulator& e, quint32 finger)
    {
        const QString answer = e.Control(QStringLiteral("finger get %1").arg(finger));
        return answer == QLatin1String("OK empty") ? QByteArray() : QByteArray::fromHex(answer.mid(3).toLatin1());
    }
    // The data of the last request the reader received; its command in *command.
    QByteArray LastData(quint16* command = nullptr)
    {
        const QByteArray frame = emu.LastRequest();
        if (frame.size() < 7) return {};
        const quint16 code = quint16(quint8(frame[5]) << 8 | quint8(frame[6]));
        if (command) *command = code;
        return BuildCommandFrame(code, frame.mid(7)) == frame ? frame.mid(7) : QByteArray("<framed otherwise>");
    }
    void AddHolder(const QString& no, const QString& name, const QString& dept) const
    {
        Sql(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, 1)"),
            {no, name, dept});
    }
    void AddTemplate(int finger, const QString& holder, const QString& cardId, int selected = 1, const QString& templ = {}) const
    {
        Sql(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, FingerTemplate, DuressFinger, Selected, "
                           "Finished) VALUES (?, ?, ?, ?, '0', ?, 0)"),
            {finger, holder, cardId, templ, selected});
    }
    // Two holders in departments 2 and 3, templates 1 and 7 of the first and 2 of the second.
    void ThreeTemplates() const
    {
        AddHolder(QStringLiteral("1"), QStringLiteral("Ann"), QStringLiteral("2"));
        AddHolder(QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("3"));
        AddTemplate(1, QStringLiteral("1"), QStringLiteral("00000000000000A1"));
        AddTemplate(7, QStringLiteral("1"), QStringLiteral("00000000000000A7"));
        AddTemplate(2, QStringLiteral("2"), QStringLiteral("00000000000000B2"), 0);
    }
    // The finger numbers the view lists, in order.
    QList<int> Listed() const
    {
        QList<int> out;
        TDataSet* v = w->dbModule->adoFingerData;
        const int f = v->FieldIndex(QStringLiteral("FingerNo"));
        for (int i = 0; i < v->HeldRows(); ++i) out << v->Value(i, f).toInt();
        return out;
    }
    // The transfers without their pauses.
    void NoPauses() const { H()->pauses = {0, 0, 0, 0, 0, 0}; }
    QString Message() const { return w->edMessage->text(); }
    QStringList Boxes() const { return fx.dialogs.Texts(); }
};

} // namespace

class TestFingerWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { LanguageIndex = 0; }

    // ------------------------------------------------------------ reader commands

    void groupRequests_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("finger");
        QTest::addColumn<bool>("duress");
        QTest::addColumn<quint16>("command");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("enrol finger 300") << "btnAddFinger" << 300 << false << CmdFinger << Hex("000100000" "12C0001");
        QTest::newRow("enrol a duress finger") << "btnAddFinger" << 2 << true << CmdFinger << Hex("0001000000020002");
        QTest::newRow("delete one") << "btnDelFinger" << 5 << false << CmdFinger << Hex("0002000000050000");
        QTest::newRow("read the linked UID") << "btnGetFingerID" << 6 << false << CmdFinger << Hex("0004000000060000");
        QTest::newRow("read a template") << "btnGetTemplate" << 3000 << false << CmdFingerTemplate << Hex("00000BB800000000");
        QTest::newRow("write the facility code") << "btnFingerFacility" << 1 << false << CmdFingerFacility
                                                 << Hex("AB12000000000000" "0000000000000000");
        QTest::newRow("read the facility code") << "btnGetFingerFacility" << 1 << false << CmdFingerFacility << QByteArray();
    }
    void groupRequests()
    {
        QFETCH(QString, button);
        QFETCH(int, finger);
        QFETCH(bool, duress);
        QFETCH(quint16, command);
        QFETCH(QByteArray, data);
        Bench b;
        QVERIFY(b.Start());
        b.G()->sbFingerNo->setValue(finger);
        QCOMPARE(b.G()->pnFingerNo->text(), QString::number(finger));
        b.G()->chkFingerDuress->setChecked(duress);
        b.G()->edFingerFacility->setText(QStringLiteral("12ab"));
        b.w->findChild<QPushButton*>(button)->click();
        quint16 sent = 0;
        QCOMPARE(b.LastData(&sent), data);
        QCOMPARE(sent, command);
    }

    // The ready check only shows its outcome: the enrol goes out after "Not ready!".
    void readyCheckDoesNotStopEnrol()
    {
        Bench b;
        QVERIFY(b.Start());
        b.emu.Control(QStringLiteral("finger ready off"));
        b.G()->btnCheckFinger->click();
        QCOMPARE(b.Message(), QStringLiteral("Not ready!"));
        b.emu.Control(QStringLiteral("finger ready on"));
        b.G()->btnCheckFinger->click();
        QCOMPARE(b.Message(), QStringLiteral("Is Ready."));
        b.emu.Control(QStringLiteral("finger ready off"));
        b.G()->btnAddFinger->click();
        QCOMPARE(b.LastData(), Hex("0001000000010001"));
        QVERIFY(b.Message().startsWith(ModuleText(16)));
    }

    // Set Finger UID: the card record for the UID on the same device, then the
    // link 500 ms later; with "Continue Add Fingerprint" the number advances;
    // after 3000, the last, a box says that no number is left.
    void setFingerUid()
    {
        Bench b;
        QVERIFY(b.Start());
        b.G()->edFingerUID->setText(QStringLiteral("12AB"));
        b.w->gbCard->edCardAddText->setText(QStringLiteral("Twenty characters!!!"));
        b.G()->chkPersist->setChecked(true);
        b.G()->sbFingerNo->setValue(2999);
        b.emu.Control(QStringLiteral("finger enrol 2999"));
        b.G()->btnSetFingerID->click();
        QCOMPARE(b.LastData(), Hex("00030000" "0BB7" "00" "01" "AB12000000000000"));
        QCOMPARE(b.w->dbModule->labDB->text(), QStringLiteral("Card Add OK"));
        QCOMPARE(b.Message(), ModuleText(17));
        const int slot = b.emu.Control(QStringLiteral("card find 00000000000012AB")).mid(3).toInt();
        QVERIFY(slot > 0);
        const QByteArray card = QByteArray::fromHex(b.emu.Control(QStringLiteral("card get %1").arg(slot)).mid(3).toLatin1());
        QCOMPARE(card.size(), 88);
        QCOMPARE(card.mid(4, 8), Hex("AB12000000000000"));
        QCOMPARE(quint8(card[40]), quint8(0x11));
        QCOMPARE(card.mid(56, 32), QByteArray("\0T\0w\0e\0n\0t\0y\0 \0c\0h\0a\0r\0a\0c\0t\0e\0r\0s", 32));
        QCOMPARE(b.G()->sbFingerNo->value(), 3000);
        QCOMPARE(b.Boxes(), QStringList());

        // A card the device refuses: "Card Add ERROR", and the link still goes out.
        b.emu.Control(QStringLiteral("card fault refuse"));
        b.G()->btnSetFingerID->click();
        QCOMPARE(b.w->dbModule->labDB->text(), QStringLiteral("Card Add ERROR"));
        QCOMPARE(b.LastData(), Hex("00030000" "0BB8" "00" "01" "AB12000000000000"));
        QCOMPARE(b.G()->sbFingerNo->value(), 3000);
        QCOMPARE(b.Boxes(), QStringList{ModuleText(RowNoFingerNumberLeft).arg(3000)});
    }

    // A text that does not convert stops the handler before anything is sent.
    void badTextSendsNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("finger UID") << "edFingerUID" << "12G4" << "btnSetFingerID" << "Invalid UID: 12G4";
        QTest::newRow("PIN") << "edCardAddPIN" << "12X" << "btnSetFingerID" << "PIN";
        QTest::newRow("access") << "edCardAccess" << "XYZ" << "btnSetFingerID" << "access";
        QTest::newRow("week") << "edCardWeekH" << "G1" << "btnSetFingerID" << "week";
        QTest::newRow("second start time") << "edCardTS2" << "ab:00" << "btnSetFingerID" << "TS2";
        QTest::newRow("end date") << "edCardAddEnd" << "2048/13/45 00:00" << "btnSetFingerID" << "end date";
        QTest::newRow("facility code") << "edFingerFacility" << "1Z01" << "btnFingerFacility" << "facility code";
        QTest::newRow("template UID") << "edFingerUID" << "ZZ" << "btnPutTemplate" << "Invalid UID: ZZ";
    }
    void badTextSendsNothing()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, refusal);
        Bench b;
        QVERIFY(b.Start());
        b.w->findChild<QLineEdit*>(control)->setText(text);
        const int before = b.Requests();
        b.w->findChild<QPushButton*>(button)->click();
        QCOMPARE(b.Requests(), before);
        QVERIFY2(b.Message().contains(refusal) && b.Message().contains(QStringLiteral("Nothing was sent")),
                 qPrintable(b.Message()));
        QCOMPARE(b.Boxes(), QStringList{b.Message()});
    }

    // One record read into the group's fields and written back under another
    // number, byte for byte, in both sizes.
    void templateReadAndWrite_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("duress");
        QTest::newRow("520 bytes, normal") << 520 << false;
        QTest::newRow("400 bytes (SFM), duress") << 400 << true;
    }
    void templateReadAndWrite()
    {
        QFETCH(int, size);
        QFETCH(bool, duress);
        Bench b;
        QVERIFY(b.Start());
        const QByteArray record = FingerRecord(7, "8877665544332211", duress, size, 3);
        b.Put(b.emu, 7, record);
        b.G()->chkSFM->setChecked(size == 520);   // the reply decides
        b.G()->chkFingerDuress->setChecked(!duress);
        b.G()->sbFingerNo->setValue(7);
        b.G()->btnGetTemplate->click();
        QCOMPARE(b.G()->chkSFM->isChecked(), size == 400);
        QCOMPARE(b.G()->chkFingerDuress->isChecked(), duress);
        QCOMPARE(b.G()->edFingerUID->text(), QStringLiteral("8877665544332211"));
        QCOMPARE(b.G()->moFingerTemp->toPlainText().size(), 2 * (size - 16));
        b.G()->sbFingerNo->setValue(9);
        b.G()->btnPutTemplate->click();
        QCOMPARE(b.Message(), ModuleText(17));
        QCOMPARE(b.Get(b.emu, 9), Renumbered(record, 9));

        // A read that gets no record leaves the memo empty.
        b.G()->sbFingerNo->setValue(8);
        b.G()->btnGetTemplate->click();
        QVERIFY(b.G()->moFingerTemp->toPlainText().isEmpty());
        QVERIFY(b.Message().startsWith(ModuleText(16)));
    }

    // ------------------------------------------------------------ transfers

    // The reader killed half way through a download: every template read
    // before is stored and counted, the run ends on its own, and the window
    // and the summary say the link was lost.
    void readerKilledMidDownloadKeepsWhatWasRead()
    {
        Bench b;
        QVERIFY(b.Start());
        b.NoPauses();
        constexpr int count = 1000;
        for (int n = 1; n <= count; ++n) b.emu.Control(QStringLiteral("finger enrol %1").arg(n));
        b.P()->edtFstart->setText(QStringLiteral("1"));
        b.P()->edtFend->setText(QString::number(count));
        bool killed = false;
        QObject::connect(b.P()->prbFingerCount, &QProgressBar::valueChanged, [&](int n) {
            if (killed || n < 20) return;
            killed = true;
            b.emu.Stop();
        });
        b.P()->btnTemplateToDB->click();
        QVERIFY(killed);
        const FingerTransferResult r = b.H()->lastResult;
        QVERIFY2(r.read >= 19 && r.read < count, qPrintable(QString::number(r.read)));
        QCOMPARE(r.stored, r.read);
        QCOMPARE(b.Rows(), r.stored);
        // The summary names the numbers not answered, and why.
        QCOMPARE(b.Boxes(), QStringList{TemplatesToDatabaseText(r) + QLatin1Char('\n') + ModuleText(RowRunLinkLost)});
        QCOMPARE(b.w->Link->PortOpen, quint8(0));
        QVERIFY2(b.w->edStatus->text().startsWith(ModuleText(RowLinkLost)), qPrintable(b.w->edStatus->text()));
    }

    // The server ends the window's session half way through a template
    // download: the run stops at the first refused write and its summary
    // comes (read, stored, where it stopped and the server's reason), not the
    // engine's raw text alone; the count of stored templates is what the
    // server kept.
    void serverGoesAwayMidDownload()
    {
        REQUIRE_PG();
        Bench b;
        QVERIFY(b.Start());
        b.NoPauses();
        WorkingDatabase db(true);
        repo::FillMissingCardSlots(db.conn);
        b.w->dbModule->adoConn->SetTarget(db.conn.Target());
        constexpr int count = 400;
        for (int n = 1; n <= count; ++n) b.emu.Control(QStringLiteral("finger enrol %1").arg(n));
        b.P()->edtFstart->setText(QStringLiteral("1"));
        b.P()->edtFend->setText(QString::number(count));
        // The window cannot come back either: the database takes no session
        // beyond the test's own.
        const QString name = db.Value(QStringLiteral("SELECT current_database()")).toString();
        bool cut = false;
        QObject::connect(b.P()->prbFingerCount, &QProgressBar::valueChanged, [&](int n) {
            if (cut || n < 73) return;
            cut = true;
            db.Exec({QStringLiteral("ALTER DATABASE \"%1\" CONNECTION LIMIT 1").arg(name)});
            QCOMPARE(PgEndOwnSessions(db.conn), 1);   // the window's, never a server worker's
        });
        b.fx.dialogs.boxes.clear();
        b.P()->btnTemplateToDB->click();
        QVERIFY(cut);
        const FingerTransferResult r = b.H()->lastResult;
        QVERIFY2(r.read >= 73 && r.read < count, qPrintable(QString::number(r.read)));
        QVERIFY(!r.databaseError.isEmpty());
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), r.stored);
        QCOMPARE(b.Boxes().size(), 1);
        QVERIFY2(b.Boxes()[0].startsWith(TemplatesToDatabaseText(r)), qPrintable(b.Boxes()[0]));
        QVERIFY2(b.Boxes()[0].contains(ModuleText(RowTemplatesDatabaseStop).arg(r.databaseStopAt)), qPrintable(b.Boxes()[0]));
    }

    // Reader A → database → reader B, byte for byte; the result counts what
    // was read, stored and not stored.
    void templatesRoundTrip()
    {
        Bench b;
        QVERIFY(b.Start());
        repo::FillMissingCardSlots(*b.w->dbModule->adoConn);
        b.AddHolder(QStringLiteral("55"), QStringLiteral("Ann"), QStringLiteral("2"));
        b.Sql(QStringLiteral("UPDATE CardData SET CardID = '00000000000000C1', HolderNo = '55' WHERE CardNo = 1"));
        const QByteArray known = FingerRecord(2, "00000000000000C1", false, 520, 1);
        const QByteArray unknown = FingerRecord(4, "00000000000000D9", true, 520, 2);
        b.Put(b.emu, 2, known);
        b.Put(b.emu, 4, unknown);
        b.Put(b.emu, 5, FingerRecord(5, "00000000000000E1", false, 400));
        // A range that ends before it starts reads nothing and shows the view.
        b.P()->edtFstart->setText(QStringLiteral("5"));
        b.P()->edtFend->setText(QStringLiteral("3"));
        b.P()->btnTemplateToDB->click();
        QVERIFY(b.P()->isVisible());
        QCOMPARE(b.Rows(), 0);
        QVERIFY(b.Boxes().isEmpty());

        b.P()->edtFstart->setText(QStringLiteral("1"));
        b.P()->edtFend->setText(QStringLiteral("5"));
        {
            // A run that did all it was asked shows its summary in a box, once
            // the long task has let the window go.
            GuardWatch watch(b.w->Link);
            b.P()->btnTemplateToDB->click();
            QCOMPARE(b.Message(), QStringLiteral("Templates read: 3 of 5, stored: 2, failed: 0. "
                                                 "400-byte (SFM) records shown but not stored: 1."));
            QCOMPARE(watch.Texts(), QStringList{b.Message()});
            QCOMPARE(watch.boxes[0].flags & 0xF0, int(Dialogs::MbIconInformation));
            QCOMPARE(watch.heldWhileOpen, QList<bool>{false});
        }
        QVERIFY(b.P()->isVisible());
        QCOMPARE(b.Listed(), (QList<int>{4, 2}));   // by holder number: "2" (new) before "55"
        QVERIFY(b.G()->chkSFM->isChecked());        // the last record read was a 400-byte one
        QCOMPARE(b.G()->edFingerUID->text(), QStringLiteral("00000000000000E1"));
        QCOMPARE(b.Value(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = '2'")).toString(),
                 QStringLiteral("Import-2"));

        Emulator other;
        QVERIFY(other.Start());
        b.Put(other, 9, FingerRecord(9, "1", false));
        b.w->pcPort->btnClose->click();
        QVERIFY(b.fx.ConnectTcp(other.TcpPort()));
        b.P()->btnDBtoDevice->click();
        QCOMPARE(b.Get(other, 2), known);
        QCOMPARE(b.Get(other, 4), unknown);
        QCOMPARE(b.Get(other, 9), QByteArray());   // the reader was cleared first
        QCOMPARE(b.Rows(QStringLiteral("Finished = 1")), 2);
    }

    // The reader's templates stay when nothing would be written to it.
    void dbToDeviceKeepsReader_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("no row chosen") << "none chosen";
        QTest::newRow("no port open") << "no port";
        QTest::newRow("reader not ready") << "not ready";
    }
    void dbToDeviceKeepsReader()
    {
        QFETCH(QString, reason);
        Bench b;
        QVERIFY(b.Start());
        b.ThreeTemplates();
        b.Put(b.emu, 9, FingerRecord(9, "1", false));
        if (reason == QLatin1String("none chosen")) b.Sql(QStringLiteral("UPDATE FingerDataV2 SET Selected = 0"));
        if (reason == QLatin1String("no port")) b.w->pcPort->btnClose->click();
        if (reason == QLatin1String("not ready")) b.emu.Control(QStringLiteral("finger ready off"));
        // No card to write back: the controller's cards are cleared on Yes.
        if (reason == QLatin1String("not ready")) b.fx.dialogs.answers << Dialogs::IdOk << Dialogs::IdYes;
        b.P()->edtFend->setText(QStringLiteral("100"));
        b.P()->btnDBtoDevice->click();
        QCOMPARE(b.ReaderTemplates(b.emu), 1);
        QCOMPARE(b.Rows(QStringLiteral("Finished = 1")), 0);
        if (reason == QLatin1String("none chosen")) QCOMPARE(b.P()->edtFend->text(), QStringLiteral("0"));
        if (reason == QLatin1String("no port")) QCOMPARE(b.Boxes(), QStringList{ModuleText(393)});
        if (reason == QLatin1String("not ready")) {
            QCOMPARE(b.Boxes(), (QStringList{QStringLiteral("The reader is not ready; nothing was cleared or written."),
                                             ModuleText(RowSendClearNothingAsk)}));
            // The card data still go out (the view's cards, after clearing the controller's).
            quint16 command = 0;
            b.LastData(&command);
            QCOMPARE(command, CmdCardDelete);
        }
    }

    // A download that is refused, or does not do all it was asked, says so in
    // a box once the long task has ended.
    void templateDownloadReports_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("stored");
        QTest::newRow("negative range: nothing sent") << "-2" << "none"
            << "Invalid fingerprint range: -2 to 30. Finger numbers are whole numbers from 1 to 99999999. Nothing was read."
            << -1;
        QTest::newRow("a reader silent after 5 records") << "1" << "silent after 6"   // the ready check, 5 reads
            << "Templates read: 5 of 30, stored: 5, failed: 0. The reader did not answer 3 times. The reader did not "
               "answer finger numbers 6 to 8; the download stopped there. Finger numbers 9 to 30 were not read."
            << 5;
        QTest::newRow("a silent reader") << "1" << "silent"
            << "Templates read: 0 of 30, stored: 0, failed: 0. The reader did not answer 3 times. The reader did not "
               "answer finger numbers 1 to 3; the download stopped there. Finger numbers 4 to 30 were not read."
            << 0;
    }
    void templateDownloadReports()
    {
        QFETCH(QString, first);
        QFETCH(QString, fault);
        QFETCH(QString, box);
        QFETCH(int, stored);
        Bench b;
        QVERIFY(b.Start());
        b.NoPauses();
        repo::FillMissingCardSlots(*b.w->dbModule->adoConn);
        for (quint32 n = 1; n <= 30; ++n) b.Put(b.emu, n, FingerRecord(n, "00000000000000C1", false));
        b.emu.Control(QStringLiteral("finger fault ") + fault);
        b.P()->edtFstart->setText(first);
        b.P()->edtFend->setText(QStringLiteral("30"));
        b.P()->edtFingerTimer->setText(QStringLiteral("300"));
        const int before = b.Requests();
        GuardWatch watch(b.w->Link);
        b.P()->btnTemplateToDB->click();
        QCOMPARE(watch.Texts(), QStringList{box});
        QCOMPARE(watch.boxes[0].flags & 0xF0, int(stored < 0 ? Dialogs::MbIconStop : Dialogs::MbIconWarning));
        QCOMPARE(watch.heldWhileOpen, QList<bool>{false});
        QCOMPARE(b.Rows(), std::max(stored, 0));
        if (stored < 0) QCOMPARE(b.Requests(), before);
    }

    // A reader that stops answering after the clear: the box says that
    // nothing was written, before the card data go out.
    void templateUploadToSilentReader()
    {
        Bench b;
        QVERIFY(b.Start());
        b.NoPauses();
        b.ThreeTemplates();
        b.P()->edtFingerTimer->setText(QStringLiteral("300"));
        b.emu.Control(QStringLiteral("finger fault silent after 2"));   // the ready check and the clear
        GuardWatch watch(b.w->Link);
        watch.answers << Dialogs::IdOk << Dialogs::IdYes;   // no card to write back: cleared on Yes
        b.P()->btnDBtoDevice->click();
        QCOMPARE(watch.Texts().value(0),
                 QStringLiteral("Templates written: 0 of 2, failed: 2. The reader did not answer 2 times."));
        QCOMPARE(watch.heldWhileOpen.value(0), false);
        QCOMPARE(b.Rows(QStringLiteral("Finished = 1")), 0);
        quint16 command = 0;
        b.LastData(&command);
        QCOMPARE(command, CmdCardDelete);
    }

    // The import department a download makes is offered by the department
    // filter at once, on both engines; the filter keeps its choice.
    void importDepartmentOffered_data() { AddEngineRows(); }
    void importDepartmentOffered()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        WorkingDatabase db(postgres);
        repo::FillMissingCardSlots(db.conn);
        db.Exec({QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('2', 'Office')")});
        Bench b;
        QVERIFY(b.Start());
        b.NoPauses();
        b.w->dbModule->adoConn->SetTarget(db.conn.Target());
        b.w->pnlAdd->pnlDeptAdd->RefillDepartmentLists();
        QComboBox* dept = b.P()->cmbFingerDept;
        dept->setCurrentIndex(dept->findText(QStringLiteral("2 : Office")));
        QVERIFY(dept->currentIndex() > 0);
        b.Put(b.emu, 4, FingerRecord(4, "00000000000000D9", false));
        b.P()->edtFstart->setText(QStringLiteral("4"));
        b.P()->edtFend->setText(QStringLiteral("4"));
        b.P()->btnTemplateToDB->click();
        QCOMPARE(db.Value(QStringLiteral("SELECT COUNT(*) FROM FingerDataV2")).toInt(), 1);
        QVERIFY(dept->findText(QStringLiteral("1 : DELK Dept.(Imported)")) > 0);
        QCOMPARE(dept->currentText(), QStringLiteral("2 : Office"));
        QVERIFY(b.w->pnlAdd->cmbDept->findText(QStringLiteral("1 : DELK Dept.(Imported)")) >= 0);
    }

    // A department sends all its holders' templates, selected or not; "All" the
    // selected ones by finger number.
    void dbToDeviceByDepartment_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QList<int>>("sent");
        QTest::newRow("All") << "All : All Users" << QList<int>{1, 7};
        QTest::newRow("department 3") << "3 : Sales" << QList<int>{2};
    }
    void dbToDeviceByDepartment()
    {
        QFETCH(QString, entry);
        QFETCH(QList<int>, sent);
        Bench b;
        QVERIFY(b.Start());
        b.ThreeTemplates();
        b.P()->cmbFingerDept->addItem(entry);
        b.P()->cmbFingerDept->setCurrentIndex(b.P()->cmbFingerDept->count() - 1);
        b.P()->btnDBtoDevice->click();
        QCOMPARE(b.ReaderTemplates(b.emu), int(sent.size()));
        for (int n : sent) QVERIFY2(!b.Get(b.emu, quint32(n)).isEmpty(), qPrintable(QString::number(n)));
        QCOMPARE(b.Listed(), sent);
    }

    // An upload of more templates than a page reads them a page at a time
    // as it writes them (the view shows the rows without their templates):
    // each goes to the reader byte for byte in the upload's order, over the
    // pages' ends, and a reader that falls silent part way ends the run
    // there with the rows it took marked.
    void dbToDeviceReadsTemplatesInPages_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("written");
        QTest::newRow("every template") << "none" << 250;
        // The ready check, the clearing and 150 writes.
        QTest::newRow("silent over a page's end") << "silent after 152" << 150;
    }
    void dbToDeviceReadsTemplatesInPages()
    {
        QFETCH(QString, fault);
        QFETCH(int, written);
        constexpr int count = 250;
        static_assert(count > 2 * TemplatesToSend::PageRows);
        Bench b;
        QVERIFY(b.Start());
        b.AddHolder(QStringLiteral("1"), QStringLiteral("Ann"), QStringLiteral("2"));
        b.AddHolder(QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("2"));
        // The department's order is by holder: holder 1's fingers are the even ones.
        const auto holderOf = [](int n) { return n % 2 == 0 ? QStringLiteral("1") : QStringLiteral("2"); };
        const auto uidOf = [](int n) { return QStringLiteral("%1").arg(0xA0000 + n, 16, 16, QLatin1Char('0')).toUpper(); };
        const auto recordOf = [&](int n) { return FingerRecord(quint32(n), uidOf(n).toLatin1().constData(), n % 7 == 0); };
        for (int n = 1; n <= count; ++n) {
            const QByteArray record = recordOf(n);
            b.Sql(QStringLiteral("INSERT INTO FingerDataV2 (FingerNo, HolderNo, CardID, FingerTemplate, DuressFinger, Selected, "
                                 "Finished) VALUES (?, ?, ?, ?, ?, 1, 0)"),
                  {n, holderOf(n), uidOf(n), QString::fromLatin1(record.mid(16).toHex().toUpper()),
                   n % 7 == 0 ? QStringLiteral("1") : QStringLiteral("0")});
        }
        b.P()->cmbFingerDept->addItem(QStringLiteral("2 : Stores"));
        b.P()->cmbFingerDept->setCurrentIndex(b.P()->cmbFingerDept->count() - 1);
        if (fault != QLatin1String("none")) {
            b.P()->edtFingerTimer->setText(QStringLiteral("300"));
            b.emu.Control(QStringLiteral("finger fault ") + fault);
            b.fx.dialogs.answers << Dialogs::IdOk;
        }
        QList<int> widest;   // the finger numbers each read of templates named
        const SqlObserver before = SetSqlObserver([&](const QString& sql, const QVariantList& params) {
            if (sql.contains(QLatin1String("FingerTemplate")) && sql.trimmed().startsWith(QLatin1String("SELECT")))
                widest << (sql.contains(QLatin1String(" IN (")) ? int(params.size()) : count + 1);
        });
        b.P()->btnDBtoDevice->click();
        SetSqlObserver(before);
        QVERIFY(!widest.isEmpty());
        QVERIFY2(*std::max_element(widest.begin(), widest.end()) <= TemplatesToSend::PageRows,
                 qPrintable(QStringLiteral("%1").arg(*std::max_element(widest.begin(), widest.end()))));
        QCOMPARE(b.w->dbModule->adoFingerData->FieldIndex(QStringLiteral("FingerTemplate")), -1);
        QCOMPARE(b.w->dbModule->adoFingerData->HeldRows(), count);

        QCOMPARE(b.ReaderTemplates(b.emu), written);
        QCOMPARE(b.Rows(QStringLiteral("Finished = 1")), written);
        QCOMPARE(b.H()->lastResult.stored, written);
        // Holder 1's fingers (2, 4, ... 250) first, then holder 2's (1, 3, ...).
        QList<int> order;
        for (int n = 2; n <= count; n += 2) order << n;
        for (int n = 1; n <= count; n += 2) order << n;
        for (int i = 0; i < count; ++i) {
            const int n = order[i];
            const QByteArray want = i < written ? recordOf(n) : QByteArray();
            QVERIFY2(b.Get(b.emu, quint32(n)) == want, qPrintable(QStringLiteral("finger %1").arg(n)));
            QCOMPARE(b.Rows(QStringLiteral("Finished = 1 AND FingerNo = %1").arg(n)), i < written ? 1 : 0);
        }
        if (fault != QLatin1String("none")) {
            QVERIFY(b.H()->lastResult.silentStop);
            QCOMPARE(b.H()->lastResult.silentFrom, written + 1);
        }
    }

    // The upload's card sending (the controller cleared first) writes every
    // assigned card as the database holds it then: not the card view as last
    // shown, filtered to one department and from before a card was assigned.
    void dbToDeviceSendsEveryAssignedCard()
    {
        Bench b;
        QVERIFY(b.Start());
        repo::FillMissingCardSlots(*b.w->dbModule->adoConn);
        b.ThreeTemplates();
        b.Sql(QStringLiteral("INSERT INTO DepartmentData VALUES ('2', 'Stores'), ('3', 'Sales')"));
        b.Sql(QStringLiteral("UPDATE CardData SET CardID = '00000000000000A1', HolderNo = '1', CardFlag = '1' WHERE CardNo = 1"));
        b.Sql(QStringLiteral("UPDATE CardData SET CardID = '00000000000000B2', HolderNo = '2', CardFlag = '1' WHERE CardNo = 2"));
        b.w->pnlAdd->pnlDeptAdd->RefillDepartmentLists();
        b.w->pnlCardView->btnCardViewClick();
        b.w->pnlCardView->cmbCardDept->setCurrentIndex(b.w->pnlCardView->cmbCardDept->findText(QStringLiteral("2 : Stores")));
        QCOMPARE(b.w->dbModule->adoCardHolder->RecordCount(), 1);
        // Assigned after the view was shown (as Set Finger UID or a template download does).
        b.Sql(QStringLiteral("UPDATE CardData SET CardID = '00000000000000A7', HolderNo = '1', CardFlag = '1' WHERE CardNo = 3"));
        b.emu.Control(QStringLiteral("card put 9 ") + QString(176, QLatin1Char('0')).replace(8, 16, QStringLiteral("00000000000000C9")));
        QVERIFY(b.w->pnlCardView->chkClearFirst->isChecked());
        b.P()->btnDBtoDevice->click();
        QCOMPARE(b.emu.Control(QStringLiteral("card count")), QStringLiteral("OK 3"));
        for (const char* uid : {"00000000000000A1", "00000000000000B2", "00000000000000A7"})
            QVERIFY2(b.emu.Control(QStringLiteral("card find ") + QLatin1String(uid)) != QLatin1String("OK 0"), uid);
        QVERIFY(b.Boxes().isEmpty());
    }

    // ------------------------------------------------------------ the view

    void viewFiltersSortAndSelection()
    {
        Bench b;
        QVERIFY(b.Start());
        b.ThreeTemplates();
        b.P()->btnFingerData->click();
        QCOMPARE(b.w->grbCardHolder->title(), b.P()->btnFingerData->text());
        QCOMPARE(b.Listed(), (QList<int>{1, 7, 2}));
        QCOMPARE(b.P()->cmbFingerHolder->count(), 3);
        QCOMPARE(b.P()->cmbFingerHolder->itemText(2), QStringLiteral("2 : Bob"));

        // A holder, then a department: the department decides and the holder filter empties.
        b.P()->cmbFingerHolder->setCurrentIndex(2);
        b.H()->cmbFingerHolderCloseUp();
        QCOMPARE(b.Listed(), (QList<int>{2}));
        b.P()->cmbFingerDept->addItem(QStringLiteral("2 : Office"));
        b.P()->cmbFingerDept->setCurrentIndex(b.P()->cmbFingerDept->count() - 1);
        b.H()->cmbFingerDeptCloseUp();
        QCOMPARE(b.Listed(), (QList<int>{1, 7}));
        QCOMPARE(b.P()->cmbFingerHolder->currentIndex(), 0);

        // Sorting: descending first, then ascending.
        QHeaderView* header = b.P()->dbgFingerData->horizontalHeader();
        emit header->sectionClicked(4);
        QCOMPARE(b.Listed(), (QList<int>{7, 1}));
        emit header->sectionClicked(4);
        QCOMPARE(b.Listed(), (QList<int>{1, 7}));

        // The Selected cell toggles and draws a tick for 1, a cross otherwise.
        QTableView* grid = b.P()->dbgFingerData;
        const auto pictureColour = [&](int row) {
            grid->viewport()->repaint();
            const QImage img = grid->viewport()->grab().toImage();
            const QRect cell = grid->visualRect(grid->model()->index(row, 1));
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.green() > 100 && c.red() < 60 && c.blue() < 60) return QStringLiteral("tick");
                    if (c.red() > 150 && c.green() < 60 && c.blue() < 60) return QStringLiteral("cross");
                }
            return QStringLiteral("none");
        };
        QCOMPARE(pictureColour(0), QStringLiteral("tick"));
        b.H()->dbgFingerDataCellClick(1);
        QCOMPARE(b.Rows(QStringLiteral("FingerNo = 1 AND Selected = 0")), 1);
        QCOMPARE(pictureColour(0), QStringLiteral("cross"));
        b.H()->dbgFingerDataCellClick(1);
        QCOMPARE(b.Rows(QStringLiteral("FingerNo = 1 AND Selected = 1")), 1);

        // None and All touch only the listed rows (template 2 is not listed).
        b.P()->btnCancelAll->click();
        QCOMPARE(b.Rows(QStringLiteral("Selected = 0")), 3);
        b.P()->btnSelectAll->click();
        QCOMPARE(b.Rows(QStringLiteral("Selected = 1")), 2);
        QCOMPARE(b.Rows(QStringLiteral("FingerNo = 2 AND Selected = 0")), 1);
    }

    void continueAddPicksNextFreeNumber_data()
    {
        QTest::addColumn<int>("highest");
        QTest::addColumn<int>("enrolled");   // the finger number an enrolment used just before (0: none)
        QTest::addColumn<int>("expected");   // the number proposed; 42 (as set before): none left, a box says so
        QTest::newRow("templates up to 7") << 7 << 0 << 8;
        QTest::newRow("template 3000 stored") << 3000 << 0 << 42;
        QTest::newRow("3000 just enrolled") << 0 << 3000 << 42;
        QTest::newRow("template 2999 stored") << 2999 << 0 << 3000;
        QTest::newRow("no template") << 0 << 0 << 42;
        QTest::newRow("no template, 42 just enrolled") << 0 << 42 << 43;
        QTest::newRow("templates up to 7, 42 just enrolled") << 7 << 42 << 43;
        QTest::newRow("templates up to 50, 42 just enrolled") << 50 << 42 << 51;
    }
    void continueAddPicksNextFreeNumber()
    {
        QFETCH(int, highest);
        QFETCH(int, enrolled);
        QFETCH(int, expected);
        Bench b;
        QVERIFY(b.Start(enrolled > 0));
        if (enrolled > 0) {
            b.G()->sbFingerNo->setValue(enrolled);
            b.G()->btnAddFinger->click();
            quint16 command = 0;
            const QByteArray sent = b.LastData(&command);
            QCOMPARE(command, CmdFinger);
            QCOMPARE(sent, FingerRequest(FingerOp::Enrol, quint32(enrolled), 1));
        }
        b.AddHolder(QStringLiteral("1"), QStringLiteral("Ann"), QStringLiteral("2"));
        if (highest > 0) {
            b.AddTemplate(1, QStringLiteral("1"), QStringLiteral("1"));
            b.AddTemplate(highest, QStringLiteral("1"), QStringLiteral("2"));
        }
        b.G()->sbFingerNo->setValue(42);
        const int boxes = b.Boxes().size();
        b.G()->chkPersist->click();
        QCOMPARE(b.G()->sbFingerNo->value(), expected);
        const QStringList said = b.Boxes().mid(boxes);
        if (highest == 3000 || enrolled == 3000)
            QCOMPARE(said, QStringList{ModuleText(RowNoFingerNumberLeft).arg(3000)});
        else
            QCOMPARE(said, QStringList());
        QVERIFY(b.G()->pnl2->isHidden());
        QCOMPARE(b.G()->pnl3->text(), QStringLiteral("2"));
        b.G()->chkPersist->click();
        QCOMPARE(b.G()->sbFingerNo->value(), 1);
        QVERIFY(!b.G()->pnl2->isHidden());
        QCOMPARE(b.G()->pnl5->text(), QStringLiteral("5"));
    }

    // ------------------------------------------------------------ deletions

    void deleteAll_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("readerFault");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("readerLeft");
        QTest::addColumn<int>("rowsLeft");
        QTest::addColumn<int>("notice");   // 0: none
        QTest::newRow("device and database") << "btnDelAllFingerDB" << "none" << int(Dialogs::IdYes) << 0 << 0 << 388;
        QTest::newRow("device and database, reader refuses") << "btnDelAllFingerDB" << "refuse" << int(Dialogs::IdYes) << 2 << 3 << 389;
        QTest::newRow("device and database, answered No") << "btnDelAllFingerDB" << "none" << int(Dialogs::IdNo) << 2 << 3 << 389;
        QTest::newRow("device only") << "btnDelAllFinger" << "none" << int(Dialogs::IdYes) << 0 << 3 << 388;
        QTest::newRow("device only, answered No") << "btnDelAllFinger" << "none" << int(Dialogs::IdNo) << 2 << 3 << 389;
        QTest::newRow("database only, no question") << "btnClearTable" << "none" << -1 << 2 << 0 << 0;
    }
    void deleteAll()
    {
        QFETCH(QString, button);
        QFETCH(QString, readerFault);
        QFETCH(int, answer);
        QFETCH(int, readerLeft);
        QFETCH(int, rowsLeft);
        QFETCH(int, notice);
        Bench b;
        QVERIFY(b.Start());
        b.ThreeTemplates();
        b.Put(b.emu, 1, FingerRecord(1, "A1", false));
        b.Put(b.emu, 7, FingerRecord(7, "A7", false));
        b.emu.Control(QStringLiteral("finger fault ") + readerFault);
        if (answer >= 0) b.fx.dialogs.answers.enqueue(answer);
        b.w->findChild<QPushButton*>(button)->click();
        b.emu.Control(QStringLiteral("finger fault none"));
        QCOMPARE(b.ReaderTemplates(b.emu), readerLeft);
        QCOMPARE(b.Rows(), rowsLeft);
        const QStringList boxes = b.Boxes();
        if (notice == 0) QVERIFY(boxes.isEmpty());
        else QCOMPARE(boxes.last(), ModuleText(notice));
    }

    // One template: the database row goes only after the reader confirmed;
    // an empty view names no finger and nothing is sent.
    void deleteOne()
    {
        Bench b;
        QVERIFY(b.Start());
        b.P()->btnFingerData->click();
        int before = b.Requests();
        b.P()->btnDelFingerData->click();
        b.P()->btnDelFingerDataDB->click();
        QCOMPARE(b.Requests(), before);
        QVERIFY(b.Boxes().isEmpty());

        b.ThreeTemplates();
        b.Put(b.emu, 1, FingerRecord(1, "A1", false));
        b.P()->btnFingerData->click();   // current row: finger 1
        b.emu.Control(QStringLiteral("finger fault refuse"));
        b.P()->btnDelFingerDataDB->click();
        QCOMPARE(b.Rows(QStringLiteral("FingerNo = 1")), 1);
        b.emu.Control(QStringLiteral("finger fault none"));
        b.P()->btnDelFingerDataDB->click();
        QCOMPARE(b.LastData(), Hex("0002000000010000"));
        QCOMPARE(b.Rows(QStringLiteral("FingerNo = 1")), 0);
        QCOMPARE(b.ReaderTemplates(b.emu), 0);
        QCOMPARE(b.Boxes(), QStringList({ModuleText(397), ModuleText(397)}));
    }
};

QTEST_MAIN(TestFingerWindow)
#include "test_finger_window.moc"
