// Identification, the model profile, the common commands and the confirmed
// actions, through the window against the device emulator on loopback TCP.
#include "app/globals.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "devices/identify/identity.h"
#include "devices/identify/identity_group.h"
#include "devices/identify/model_table.h"
#include "link/frame.h"
#include "link/port_pages.h"
#include "platform/registry.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>
#include <QRegularExpression>
#include <QtTest>

using namespace delk;

namespace {

// fromHex skips characters that are not hex digits, so the spaces between bytes in the tests are
// only for reading: "05 00 04" gives three bytes.
QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

// A window connected over TCP to a fresh emulator. Control lines given to
// Start are sent to the emulator before the window connects.
struct LinkedWindow {
    // Members are destroyed in reverse order, so the emulator goes before the window fixture. w
    // stays null until Start has created the window, and Shows and Result depend on it.
    WindowFixture fx;
    Emulator emu;
    TfrmModule* w = nullptr;

    // Returns false at the first step that fails, so a test wraps it in QVERIFY and stops there.
    // The control lines come before the connect because connecting already runs the clock read and
    // the identification; a value set later shows only after another command.
    bool Start(const QStringList& controls = {})
    {
        if (!emu.Start()) return false;
        for (const QString& c : controls)
            if (!emu.Control(c).startsWith(QLatin1String("OK"))) return false;
        w = fx.Create();
        // The PC clock's tick rewrites DateTimeScratch; the tests read it.
        w->tmrClock->stop();
        return fx.ConnectTcp(emu.TcpPort());
    }
    bool Control(const QString& line) { return emu.Control(line).startsWith(QLatin1String("OK")); }
    QByteArray LastRequest() { return emu.LastRequest(); }
    // Drops the first three characters of the answer and reads the rest as a number, so "OK 12"
    // gives 12. Text that is no number gives 0. Connecting has already sent requests, so tests
    // compare two readings and do not rely on the absolute count.
    quint64 Requests() { return emu.Control(QStringLiteral("requests")).mid(3).toULongLong(); }
    // isVisibleTo asks whether the control would show if w were shown, so the answer does not
    // depend on the window being on screen.
    bool Shows(QWidget* control) const { return control->isVisibleTo(w); }
    // The result line is shared by the commands, so it tells the outcome of the last one that
    // wrote to it. After a connect or btnGetSN that is the memory read, not the identification.
    QString Result() const { return w->edMessage->text(); }
};

// The two outcomes are compared as literal English text, which goes with the LanguageIndex of 0
// that init sets.
QString Ok() { return QStringLiteral("Command ok."); }
QString Failed() { return QStringLiteral("Command error!"); }

} // namespace

// Qt Test runs each private slot as a test, except init and the slots ending in _data, which
// supply the rows for the test of the same name. Each test builds its own window, so what can leak
// from one to the next is global state such as ModelCode.
class TestIdentify : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and again before every data row. ModelCode and LanguageIndex are
    // globals that outlive the window, and the tests change both, so without the reset the result
    // would depend on the order of the tests.
    void init()
    {
        ModelCode = 0;
        LanguageIndex = 0;
    }

    void connectIdentifiesTheDevice()
    {
        // Start returns with the identification done, so the panels can be checked without a
        // click.
        LinkedWindow l;
        QVERIFY(l.Start({"set model 0101", "set serial 0012ABCD", "set id 258", "set version 0109",
                         "set fram 00024000", "set flash 00102000", "set clock 2018-08-10 14:05:09 5"}));
        TfrmModule* w = l.w;
        QCOMPARE(w->gbCommon->pnDeviceModel->text(), QStringLiteral("0101"));
        QCOMPARE(w->gbCommon->pnModelName->text(), QStringLiteral("NM001"));
        QCOMPARE(w->gbCommon->pnDeviceSN->text(), QStringLiteral("0012ABCD"));
        QCOMPARE(w->gbCommon->pnDeviceID->text(), QStringLiteral("258"));
        QCOMPARE(w->edSN->text(), QStringLiteral("0012ABCD"));
        QCOMPARE(w->gbCommon->edSetID->text(), QStringLiteral("258"));
        QCOMPARE(w->gbCommon->pnDeviceVER->text(), QStringLiteral("0109"));
        QCOMPARE(w->gbCommon->pnFRAM->text(), QStringLiteral("00024000"));
        QCOMPARE(w->gbCommon->pnFLASH->text(), QStringLiteral("00102000"));
        // The panel shows the code as hex digits while ModelCode holds the number itself: "0101"
        // is 0x0101, which is 257 and not 101.
        QCOMPARE(ModelCode, quint16(0x0101));
        // The clock was read before the identification (it runs on from 14:05:09).
        QVERIFY2(QRegularExpression(QStringLiteral("^2018/08/10 14:05:(09|1\\d) \\(5\\)$")).match(w->gbCommon->edGetClock->text()).hasMatch(),
                 qPrintable(w->gbCommon->edGetClock->text()));
        // The last command of the sequence, the memory read, reports.
        QCOMPARE(l.LastRequest(), Hex("05 00 04 80 00 00 1F"));
        QCOMPARE(l.Result(), Ok());
        // The open enabled the device commands; NM001 offers no network buttons.
        for (QPushButton* b : {w->gbCommon->btnGetSN, w->gbCommon->btnSetID, w->gbCommon->btnGetVersion, w->gbCommon->btnWarmStart, w->gbCommon->btnGetID,
                               w->gbCommon->btnInitialPassword, w->gbCommon->btnNetInitial})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        for (QPushButton* b : {w->gbCommon->btnNetInitial, w->gbCommon->btnNetSave2, w->gbCommon->btnNetFactory2}) QVERIFY(!l.Shows(b));
    }

    void identifiesOverSerial()
    {
        WindowFixture fx;
        Emulator emu;
        QVERIFY(emu.Start());
        QVERIFY(emu.Control("set model 0606").startsWith(QLatin1String("OK")));
        // Without a pseudo-terminal the test fails with this message; it is not skipped.
        QVERIFY2(!emu.PtyPath().isEmpty(), "the emulator offers no pseudo-terminal");
        TfrmModule* w = fx.Create();
        w->pcPort->btn115200->click();
        QVERIFY(fx.OpenSerial(emu.PtyPath()));
        QCOMPARE(w->gbCommon->pnDeviceModel->text(), QStringLiteral("0606"));
        QCOMPARE(w->gbCommon->pnModelName->text(), QStringLiteral("QARN86N-H1"));
        // Model 0606 offers the first network button but not the save button, so this also shows
        // that the profile is applied over a serial link.
        QVERIFY(w->gbCommon->btnNetInitial->isVisibleTo(w));
        QVERIFY(!w->gbCommon->btnNetSave2->isVisibleTo(w));
    }

    // A command button clicked while another command waits for its reply
    // does nothing during the wait (the identification does not even empty
    // its panels) and is carried out once the wait has ended.
    void clickDuringAWaitIsPutOff()
    {
        LinkedWindow l;
        QVERIFY(l.Start());
        TfrmModule* w = l.w;
        // Holds each reply back for 400 ms, long enough for the timer below to fire at 100 ms, in
        // the middle of the version command's wait.
        QVERIFY(l.Control("fault delay 400"));
        const quint64 before = l.Requests();
        QString modelDuringWait;
        quint64 sentDuringWait = 0;
        // The click on btnGetVersion returns only when its wait is over, so the second click has
        // to come from a timer that runs inside that wait. The lambda stores what it sees at that
        // moment, and the checks follow after the wait.
        QTimer::singleShot(100, w, [&] {
            w->gbCommon->btnGetSN->click();
            modelDuringWait = w->gbCommon->pnDeviceModel->text();
            sentDuringWait = l.Requests() - before;
        });
        w->gbCommon->btnGetVersion->click();
        // An identification that had started would have emptied this panel first, so the old text
        // shows that the click has not been acted on yet.
        QCOMPARE(modelDuringWait, QStringLiteral("0101"));
        QCOMPARE(sentDuringWait, quint64(1));   // the version's request only
        QCOMPARE(w->gbCommon->pnDeviceVER->text(), QStringLiteral("0109"));
        // The click that was put off runs from the event loop, which QTRY_VERIFY keeps turning
        // while it polls. The count must pass before + 1 because the version request accounts for
        // that one.
        QTRY_VERIFY(l.Requests() > before + 1);   // the identification, after the wait
        // The request count rises as soon as the identification starts. Waiting until no command
        // is busy lets the sequence finish before the panel is read and the window is destroyed.
        QTRY_VERIFY(!w->RefuseWhileBusy());
        QCOMPARE(w->gbCommon->pnDeviceModel->text(), QStringLiteral("0101"));
    }

    void commandButtonsFollowThePort()
    {
        LinkedWindow l;
        // The emulator is started directly, not through l.Start, because the buttons must first be
        // seen with the port closed. l.w therefore stays null, and the test uses its own w and
        // isHidden in place of l.Shows.
        QVERIFY(l.emu.Start());
        TfrmModule* w = l.fx.Create();
        const QList<QPushButton*> commands{w->gbCommon->btnGetSN, w->gbCommon->btnSetID, w->gbCommon->btnGetVersion, w->gbCommon->btnWarmStart,
                                           w->gbCommon->btnGetID, w->gbCommon->btnInitialPassword, w->gbCommon->btnNetInitial};
        for (QPushButton* b : commands) QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        for (QPushButton* b : {w->gbCommon->btnNetInitial, w->gbCommon->btnNetSave2, w->gbCommon->btnNetFactory2}) QVERIFY(b->isHidden());
        // Opening the web page needs an address but no open port, so this button is enabled before
        // any connection.
        QVERIFY(w->gbCommon->btnWebConfig->isEnabled());

        QVERIFY(l.Control("set model 0304"));
        QVERIFY(l.fx.ConnectTcp(l.emu.TcpPort()));
        for (QPushButton* b : commands) QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!w->gbCommon->btnNetSave2->isHidden());

        // Closing must undo both effects of the open: the commands are disabled and the network
        // buttons hidden, although model 0304 showed them a moment ago.
        w->pcPort->btnClose->click();
        for (QPushButton* b : commands) QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        for (QPushButton* b : {w->gbCommon->btnNetInitial, w->gbCommon->btnNetSave2, w->gbCommon->btnNetFactory2}) QVERIFY(b->isHidden());
        // Closing keeps the identity of the last device.
        QCOMPARE(ModelCode, quint16(0x0304));
    }

    void wrongIdentityLength_data()
    {
        // The first two rows hold model 0606 and serial 0012ABCD in readable form but are a byte
        // short and a byte long. If a wrong length were accepted, ModelCode would turn from 0x0304
        // into 0x0606, which the test would notice.
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("7 bytes") << Hex("06060012ABCD01");
        QTest::newRow("9 bytes") << Hex("06060012ABCD010200");
        QTest::newRow("no data") << QByteArray();
    }
    void wrongIdentityLength()
    {
        QFETCH(QByteArray, reply);
        LinkedWindow l;
        QVERIFY(l.Start({"set model 0304"}));
        TfrmModule* w = l.w;
        QCOMPARE(ModelCode, quint16(0x0304));
        QVERIFY(l.Shows(w->gbCommon->btnNetSave2));

        // A planted reply answers one request for that command, here 0001, and is then used up.
        // That is why the same line is sent again before the second half of the test.
        QVERIFY(l.Control(QStringLiteral("reply data 0001 ") + QString::fromLatin1(reply.toHex())));
        // Called directly, so the result line shows the outcome of the identification alone. The
        // button runs the whole sequence, whose memory read writes the line last.
        w->gbCommon->IdentifyDevice();
        QCOMPARE(l.Result(), Failed());
        for (QLabel* p : {w->gbCommon->pnDeviceModel, w->gbCommon->pnModelName, w->gbCommon->pnDeviceSN, w->gbCommon->pnDeviceID}) QCOMPARE(p->text(), QString());
        QCOMPARE(ModelCode, quint16(0x0304));

        // The whole sequence: the failed identification leaves the network
        // buttons hidden, and the memory figures are read all the same.
        QVERIFY(l.Control(QStringLiteral("reply data 0001 ") + QString::fromLatin1(reply.toHex())));
        // A figure the window has not shown before proves that the memory was read again after the
        // failed identification, and that the panel is not left over from the connect.
        QVERIFY(l.Control("set fram 00000100"));
        w->gbCommon->btnGetSN->click();
        QCOMPARE(w->gbCommon->pnDeviceModel->text(), QString());
        QCOMPARE(w->gbCommon->edtDeviceName->text(), QString());
        QCOMPARE(w->gbCommon->pnFRAM->text(), QStringLiteral("00000100"));
        for (QPushButton* b : {w->gbCommon->btnNetInitial, w->gbCommon->btnNetSave2, w->gbCommon->btnNetFactory2}) QVERIFY(!l.Shows(b));
        QCOMPARE(ModelCode, quint16(0x0304));
    }

    // A connect that fails still runs the clock read and the identification;
    // both fail quietly and the last identity stays.
    void failedConnect()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // Set by hand to play the part of an earlier device, so that the last check can tell
        // "kept" from "never set".
        ModelCode = 0x0606;
        // Listening without a port number lets the system pick a free one. Closing the probe
        // before the connect leaves a loopback port on which nothing answers, so the connect
        // fails.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QVERIFY(!fx.ConnectTcp(port));
        for (QLabel* p : {w->gbCommon->pnDeviceModel, w->gbCommon->pnModelName, w->gbCommon->pnDeviceSN, w->gbCommon->pnDeviceID, w->gbCommon->pnFRAM, w->gbCommon->pnFLASH})
            QCOMPARE(p->text(), QString());
        QCOMPARE(w->gbCommon->edGetClock->text(), QString());
        QCOMPARE(w->edMessage->text(), Failed());
        QCOMPARE(ModelCode, quint16(0x0606));
    }

    void unknownModelCode()
    {
        LinkedWindow l;
        QVERIFY(l.Start({"set model 9999"}));
        TfrmModule* w = l.w;
        // A code without a name is still shown and stored as received; only the name stays blank
        // and the network buttons stay hidden.
        QCOMPARE(w->gbCommon->pnDeviceModel->text(), QStringLiteral("9999"));
        QCOMPARE(w->gbCommon->pnModelName->text(), QString());
        QCOMPARE(ModelCode, quint16(0x9999));
        QCOMPARE(w->gbCommon->pnDeviceSN->text(), QStringLiteral("0012ABCD"));
        for (QPushButton* b : {w->gbCommon->btnNetInitial, w->gbCommon->btnNetSave2, w->gbCommon->btnNetFactory2}) QVERIFY(!l.Shows(b));
        // The identification itself reports success.
        w->gbCommon->IdentifyDevice();
        QCOMPARE(l.Result(), Ok());
    }

    // The identity panels show their longest texts whole in every language's
    // font, and the controls of the identity row do not cover each other.
    void identityRowFitsItsTexts_data() { AddLanguageRows(); }
    void identityRowFitsItsTexts()
    {
        QFETCH(int, language);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // ApplyLanguageFont takes no language argument, so the global index has to be set before
        // the call.
        LanguageIndex = quint32(language);
        w->ApplyLanguageFont(w);
        // Names are compared by their width in pixels in the window's font, since in a
        // proportional font the name with the most characters need not be the widest.
        QString longestName;
        for (const ModelEntry& m : ModelTable())
            if (w->fontMetrics().horizontalAdvance(QString::fromLatin1(m.name)) >
                w->fontMetrics().horizontalAdvance(longestName))
                longestName = QString::fromLatin1(m.name);
        // Hex panels are tried with a row of D for each digit they hold, four or eight, and the ID
        // panel with 65535, the largest 16-bit number.
        const QList<std::pair<QLabel*, QString>> widest = {
            {w->gbCommon->pnDeviceModel, "DDDD"}, {w->gbCommon->pnModelName, longestName}, {w->gbCommon->pnDeviceSN, "DDDDDDDD"},
            {w->gbCommon->pnDeviceVER, "DDDD"},   {w->gbCommon->pnDeviceID, "65535"},      {w->gbCommon->pnFRAM, "DDDDDDDD"},
            {w->gbCommon->pnFLASH, "DDDDDDDD"}};
        // contentsRect leaves out the frame, so this is the width the text can really use.
        for (const auto& [panel, text] : widest)
            QVERIFY2(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(text),
                     qPrintable(panel->objectName() + QLatin1Char(' ') + text));
        const QList<QWidget*> row = {w->gbCommon->lblDeviceModel, w->gbCommon->pnDeviceModel, w->gbCommon->pnModelName, w->gbCommon->lblDeviceSN,
                                     w->gbCommon->pnDeviceSN,     w->gbCommon->lblDeviceVER,  w->gbCommon->pnDeviceVER, w->gbCommon->pnDeviceID,
                                     w->gbCommon->pnFRAM,         w->gbCommon->pnFLASH,       w->gbCommon->edtDeviceName};
        // right() is x + width - 1, so the strict comparison allows touching but not overlapping:
        // a control at 10 with width 20 ends at 29, and the next may start at 30. The list must
        // run from left to right, as only neighbours are compared.
        for (int i = 1; i < row.size(); ++i)
            QVERIFY2(row[i - 1]->geometry().right() < row[i]->x(), qPrintable(row[i]->objectName()));
        QVERIFY(row.last()->geometry().right() < w->gbCommon->width());
    }

    // Each row is identified after a model that shows all three network
    // buttons, so a row without buttons also shows that they are hidden again.
    void modelProfiles_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // Two flags are enough for three buttons: btnNetSave2 and btnNetFactory2 appear together,
        // while btnNetInitial can appear alone, as for 0606.
        QTest::addColumn<bool>("initial");
        QTest::addColumn<bool>("saveAndClear");
        QTest::newRow("0000") << "0000" << "" << false << false;
        QTest::newRow("0101") << "0101" << "NM001" << false << false;
        QTest::newRow("0127") << "0127" << "NM054-L1" << true << true;
        QTest::newRow("012A") << "012A" << "NM054-HBX1" << true << true;
        // The trailing space is part of the expected name, and QCOMPARE would fail without it.
        QTest::newRow("0303") << "0303" << "NM016-16 " << false << false;
        QTest::newRow("0605") << "0605" << "QARN86N-L1" << true << true;
        QTest::newRow("0606") << "0606" << "QARN86N-H1" << true << false;
        QTest::newRow("0651") << "0651" << "NM055-HBXU1" << false << false;
        QTest::newRow("0652") << "0652" << "NM056-HBXU1" << true << true;
        QTest::newRow("0702") << "0702" << "NM058-5W" << true << true;
        QTest::newRow("8901") << "8901" << "NVTC-B-PG3" << true << true;
    }
    void modelProfiles()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, initial);
        QFETCH(bool, saveAndClear);
        LinkedWindow l;
        QVERIFY(l.Start({"set model 0304"}));
        TfrmModule* w = l.w;
        // Confirms the starting point. If these buttons were not visible here, a row that expects
        // them hidden would pass without proving anything.
        QVERIFY(l.Shows(w->gbCommon->btnNetInitial) && l.Shows(w->gbCommon->btnNetSave2) && l.Shows(w->gbCommon->btnNetFactory2));
        QVERIFY(l.Control(QStringLiteral("set model ") + code));
        // Identifies again over the open connection, which is how the window learns of the model
        // changed on the emulator.
        w->gbCommon->btnGetSN->click();
        QCOMPARE(w->gbCommon->pnDeviceModel->text(), code);
        QCOMPARE(w->gbCommon->pnModelName->text(), name);
        QCOMPARE(l.Shows(w->gbCommon->btnNetInitial), initial);
        QCOMPARE(l.Shows(w->gbCommon->btnNetSave2), saveAndClear);
        QCOMPARE(l.Shows(w->gbCommon->btnNetFactory2), saveAndClear);
    }

    void versionAndMemoryReplies()
    {
        LinkedWindow l;
        QVERIFY(l.Start());
        TfrmModule* w = l.w;
        QVERIFY(l.Control("set version 0A0B"));
        w->gbCommon->btnGetVersion->click();
        QCOMPARE(w->gbCommon->pnDeviceVER->text(), QStringLiteral("0A0B"));
        QCOMPARE(l.Result(), Ok());

        // A version reply of the wrong length empties the panel, so the 0A0B from the read before
        // is not left standing as if it were current.
        QVERIFY(l.Control("reply data 0003 000102030405060708090A0B0C0D0E"));   // 15 bytes
        w->gbCommon->btnGetVersion->click();
        QCOMPARE(w->gbCommon->pnDeviceVER->text(), QString());
        QCOMPARE(l.Result(), Failed());

        // A short memory reply, the last command of the sequence, is its outcome.
        QVERIFY(l.Control("reply data 001F 00024000001020"));
        w->gbCommon->btnGetSN->click();
        QCOMPARE(w->gbCommon->pnDeviceModel->text(), QStringLiteral("0101"));
        QCOMPARE(w->gbCommon->pnFRAM->text(), QString());
        QCOMPARE(w->gbCommon->pnFLASH->text(), QString());
        QCOMPARE(l.Result(), Failed());
    }

    void actionRequests_data()
    {
        // Holds the object name that findChild looks up, so it must match a button's objectName
        // exactly; a name that is not found gives a null pointer.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("serialText");
        // Eight bytes: the serial number, high byte first, then the action number, also in four
        // bytes. Warm start is 1, initialise 2, net initial 3, net factory 4 and net save 5.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        // The emulator is serial number 5A6B7C8D and refuses others (data error).
        QTest::newRow("warm start") << "btnWarmStart" << "5A6B7C8D" << Hex("5A6B7C8D00000001") << true;
        QTest::newRow("net initial") << "btnNetInitial" << "5a6b7c8d" << Hex("5A6B7C8D00000003") << true;
        QTest::newRow("net save, all F") << "btnNetSave2" << "FFFFFFFF" << Hex("FFFFFFFF00000005") << false;
        // The text has the value 5A6B7C8D behind a leading zero, but nine digits are not accepted
        // as a serial number. The request still goes out, with serial 0, and the device refuses
        // it.
        QTest::newRow("net save, 9 digits") << "btnNetSave2" << "05A6B7C8D" << Hex("0000000000000005") << false;
        QTest::newRow("net factory, empty") << "btnNetFactory2" << "" << Hex("0000000000000004") << false;
        QTest::newRow("initialise") << "btnInitial" << "5A6B7C8D" << Hex("5A6B7C8D00000002") << true;
    }
    void actionRequests()
    {
        QFETCH(QString, button);
        QFETCH(QString, serialText);
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        LinkedWindow l;
        QVERIFY(l.Start({"set serial 5A6B7C8D", "set model 0304"}));
        // Must follow Start, because the identification fills edSN with the device's own serial
        // number and would overwrite the text under test.
        l.w->edSN->setText(serialText);
        l.w->findChild<QPushButton*>(button)->click();
        // Here the length byte is 0C, or 12: the four bytes 80 00 00 0F and the eight data bytes.
        QCOMPARE(l.LastRequest(), Hex("05 00 0C 80 00 00 0F") + data);
        QCOMPARE(l.Result(), ok ? Ok() : Failed());
    }

    void actionAnsweredWithDataFails()
    {
        LinkedWindow l;
        QVERIFY(l.Start({"set serial 5A6B7C8D"}));
        // An action is acknowledged by a reply without data, so even a single zero byte counts as
        // failure. The second click gets the emulator's own answer, which shows that the failure
        // leaves nothing behind.
        QVERIFY(l.Control("reply data 000F 00"));
        l.w->gbCommon->btnWarmStart->click();
        QCOMPARE(l.Result(), Failed());
        l.w->gbCommon->btnWarmStart->click();
        QCOMPARE(l.Result(), Ok());
    }

    void setAndGetId()
    {
        LinkedWindow l;
        QVERIFY(l.Start({"set serial 0012ABCD", "set id 7"}));
        TfrmModule* w = l.w;
        // A marker text: if it is still there after the command, the command wrote no result line.
        w->edMessage->setText(QStringLiteral("untouched"));
        w->gbCommon->edSetID->setText(QStringLiteral("258"));
        w->gbCommon->btnSetID->click();
        // The data is the serial number 00 12 AB CD, then the ID as 01 02, since 1 * 256 + 2 =
        // 258, then two zero bytes.
        QCOMPARE(l.LastRequest(), Hex("05 00 0C 80 00 00 02 00 12 AB CD 01 02 00 00"));
        QCOMPARE(w->gbCommon->pnDeviceID->text(), QStringLiteral("258"));
        QCOMPARE(w->gbCommon->pnDeviceSN->text(), QStringLiteral("0012ABCD"));
        QCOMPARE(l.Result(), QStringLiteral("untouched"));   // Set ID writes no result line

        // An ID that does not convert sends serial 0 and ID 1; the device refuses.
        w->gbCommon->edSetID->setText(QStringLiteral("12a"));
        w->gbCommon->btnSetID->click();
        QCOMPARE(l.LastRequest(), Hex("05 00 0C 80 00 00 02 00 00 00 00 00 01 00 00"));
        QCOMPARE(w->gbCommon->pnDeviceID->text(), QStringLiteral("258"));
        QCOMPARE(l.Result(), QStringLiteral("untouched"));

        QVERIFY(l.Control("set id 300"));
        w->gbCommon->btnGetID->click();
        QCOMPARE(l.LastRequest(), Hex("05 00 04 80 00 00 02"));
        QCOMPARE(w->gbCommon->pnDeviceID->text(), QStringLiteral("300"));
        QCOMPARE(l.Result(), Ok());

        QVERIFY(l.Control("set id 301"));
        // The ID bytes 01 2D, which are 301, arrive complete, but the reply has the wrong length
        // and is refused. The panel keeps 300, unlike the version panel, which a bad reply
        // empties.
        QVERIFY(l.Control("reply data 0002 0012ABCD012D00"));   // 7 bytes
        w->gbCommon->btnGetID->click();
        QCOMPARE(w->gbCommon->pnDeviceID->text(), QStringLiteral("300"));
        QCOMPARE(l.Result(), Failed());
    }

    void deviceClock()
    {
        LinkedWindow l;
        QVERIFY(l.Start());
        TfrmModule* w = l.w;
        // Year 07E2 is 2018, then month 08, day 0A = 10, hour 0E = 14, minute 05, second 09 and
        // weekday 05. Planting the reply fixes the time, while the emulator's own clock would run
        // on.
        QVERIFY(l.Control("reply data 0501 07E2080A0E050905"));
        w->gbCommon->btnGetClock->click();
        QCOMPARE(l.LastRequest(), Hex("05 00 04 80 00 05 01"));
        QCOMPARE(w->gbCommon->edGetClock->text(), QStringLiteral("2018/08/10 14:05:09 (5)"));
        QCOMPARE(DateTimeScratch.year, quint16(2018));
        QCOMPARE(DateTimeScratch.day, quint16(10));
        QCOMPARE(DateTimeScratch.second, quint16(9));
        QCOMPARE(DateTimeScratch.weekday, quint16(5));

        // A short reply changes nothing and reports nothing.
        w->edMessage->setText(QStringLiteral("untouched"));
        QVERIFY(l.Control("reply data 0501 07E3010203040506"));
        // This seven-byte reply takes the place of the full one planted just before it. Had that
        // one answered, the edit would show 2019/01/02.
        QVERIFY(l.Control("reply data 0501 07E30102030405"));
        w->gbCommon->btnGetClock->click();
        QCOMPARE(w->gbCommon->edGetClock->text(), QStringLiteral("2018/08/10 14:05:09 (5)"));
        QCOMPARE(l.Result(), QStringLiteral("untouched"));

        // Setting sends the PC's time, and shows what the device answers.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
        w->gbCommon->btnSetClock->click();
        const QDateTime after = QDateTime::currentDateTime();
        const QByteArray frame = l.LastRequest();
        QCOMPARE(frame.left(7), Hex("05 00 0C 80 00 05 01"));
        const QByteArray data = frame.mid(7);
        QCOMPARE(data.size(), 8);
        QCOMPARE(data[7], '\0');
        // The year's low byte is above 127, for example E2 in 07E2, and where char is signed it
        // would turn negative and spoil the OR; the quint8 cast prevents that. The other fields
        // stay below 128 and need no cast.
        const QDateTime sent(QDate((quint8(data[0]) << 8) | quint8(data[1]), data[2], data[3]),
                             QTime(data[4], data[5], data[6]));
        QVERIFY2(sent >= before && sent <= after, qPrintable(sent.toString(Qt::ISODate)));
        // Only the date is compared, because the device's clock may have moved on a second by the
        // time it answers.
        QVERIFY(w->gbCommon->edGetClock->text().startsWith(sent.toString(QStringLiteral("yyyy/MM/dd"))));
        QCOMPARE(DateTimeScratch.year, quint16(sent.date().year()));
    }

    void confirmInitialise()
    {
        LinkedWindow l;
        QVERIFY(l.Start({"set serial 0012ABCD"}));
        TfrmModule* w = l.w;
        w->gbCommon->btnInitialPassword->click();
        QVERIFY(l.Shows(w->gbCommon->pnlInitPassword));
        // The panel is a member of the group box but a child of the central widget, so the
        // geometry below is in the central widget's coordinates.
        QCOMPARE(w->gbCommon->pnlInitPassword->parentWidget(), w->centralWidget());
        QCOMPARE(w->gbCommon->pnlInitPassword->geometry(), QRect(601, 190, 339, 66));
        QCOMPARE(w->gbCommon->edtInitPassword->echoMode(), QLineEdit::Password);

        const quint64 before = l.Requests();
        // The confirmation is case sensitive: the right digits in lower case are refused, although
        // edSN accepts lower case for the actions. A refusal empties the edit, keeps the panel
        // open and sends nothing.
        w->gbCommon->edtInitPassword->setText(QStringLiteral("0012abcd"));
        w->gbCommon->SpeedButton8->click();
        QCOMPARE(w->gbCommon->pnlReturn->text(), QStringLiteral("Incorrect Pasword"));
        QCOMPARE(w->gbCommon->edtInitPassword->text(), QString());
        QVERIFY(l.Shows(w->gbCommon->pnlInitPassword));
        QCOMPARE(l.Requests(), before);

        // Blanks and tabs around the serial number are ignored, so this one matches. It then sends
        // action 2, the same request as btnInitial.
        w->gbCommon->edtInitPassword->setText(QStringLiteral(" 0012ABCD\t"));
        w->gbCommon->SpeedButton8->click();
        QVERIFY(!l.Shows(w->gbCommon->pnlInitPassword));
        QCOMPARE(w->gbCommon->edtInitPassword->text(), QString());
        QCOMPARE(l.LastRequest(), Hex("05 00 0C 80 00 00 0F 00 12 AB CD 00 00 00 02"));
        QCOMPARE(l.Result(), Ok());

        // The message stays; Exit hides the panel and empties the edit.
        w->gbCommon->btnInitialPassword->click();
        QCOMPARE(w->gbCommon->pnlReturn->text(), QStringLiteral("Incorrect Pasword"));
        w->gbCommon->edtInitPassword->setText(QStringLiteral("0012ABCD"));
        w->gbCommon->SpeedButton10->click();
        QVERIFY(!l.Shows(w->gbCommon->pnlInitPassword));
        QCOMPARE(w->gbCommon->edtInitPassword->text(), QString());
    }

    void webPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");   // empty: nothing opens
        // An address is opened only if four numbers remain. Commas count as dots and surplus dots
        // drop out, so the accepted rows all reach the browser in the plain dotted form.
        QTest::newRow("plain") << "192.168.1.101" << "http://192.168.1.101/";
        QTest::newRow("doubled dot") << "1..2.3.4" << "http://1.2.3.4/";
        QTest::newRow("commas") << "1,2,3,4" << "http://1.2.3.4/";
        QTest::newRow("trailing dot") << "1.2.3.4." << "http://1.2.3.4/";
        QTest::newRow("255") << "192.168.1.255" << "";
        QTest::newRow("first 0") << "0.1.2.3" << "";
        QTest::newRow("three") << "1.2.3" << "";
        QTest::newRow("letters") << "1.2.3.a" << "";
        // Text after the address makes the whole entry invalid; it is not cut off to open the
        // rest.
        QTest::newRow("path") << "1.2.3.4/admin" << "";
        QTest::newRow("extra item") << "1.2.3.4 @evil" << "";
    }
    // No device identified: the serial number shown is empty, so an empty
    // confirmation matches.
    void webPage()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->pcPort->cmbTcpServerIP->setEditText(address);
        w->gbCommon->btnWebConfig->click();
        QVERIFY(w->gbCommon->pnlWebSetting->isVisibleTo(w));
        QCOMPARE(w->gbCommon->pnlWebSetting->geometry(), QRect(492, 32, 334, 66));
        // Confirming hides the panel even when the address is refused, so the list of opened
        // addresses is what tells the two cases apart.
        w->gbCommon->SpeedButton11->click();
        QVERIFY(!w->gbCommon->pnlWebSetting->isVisibleTo(w));
        QCOMPARE(fx.dialogs.openedUrls.size(), url.isEmpty() ? 0 : 1);
        if (!url.isEmpty()) QCOMPARE(fx.dialogs.openedUrls.first(), QUrl(url));
    }

    void webPageNeedsTheSerialNumber()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // The confirmation is compared with what this panel shows, so setting its text replaces a
        // connected device.
        w->gbCommon->pnDeviceSN->setText(QStringLiteral("0012ABCD"));
        w->pcPort->cmbTcpServerIP->setEditText(QStringLiteral("10.0.0.1"));
        w->gbCommon->btnWebConfig->click();
        // Differs from the serial number in the last digit only, so a comparison of the first
        // digits would not catch it.
        w->gbCommon->edtWebSettingPassword->setText(QStringLiteral("0012ABCE"));
        w->gbCommon->SpeedButton11->click();
        QCOMPARE(w->gbCommon->pnlWebPassword->text(), QStringLiteral("Incorrect Pasword"));
        QVERIFY(w->gbCommon->pnlWebSetting->isVisibleTo(w));
        QVERIFY(fx.dialogs.openedUrls.isEmpty());

        // Reopening keeps what was typed; Exit empties it.
        w->gbCommon->edtWebSettingPassword->setText(QStringLiteral("0012"));
        w->gbCommon->btnWebConfig->click();
        QCOMPARE(w->gbCommon->edtWebSettingPassword->text(), QStringLiteral("0012"));
        w->gbCommon->SpeedButton12->click();
        QVERIFY(!w->gbCommon->pnlWebSetting->isVisibleTo(w));
        QCOMPARE(w->gbCommon->edtWebSettingPassword->text(), QString());

        w->gbCommon->btnWebConfig->click();
        w->gbCommon->edtWebSettingPassword->setText(QStringLiteral("0012ABCD "));
        w->gbCommon->SpeedButton11->click();
        // Comparing the whole list also proves that neither the refused attempt nor the exit
        // opened an address.
        QCOMPARE(fx.dialogs.openedUrls, QList<QUrl>{QUrl(QStringLiteral("http://10.0.0.1/"))});
    }

    void webLoginNote_data()
    {
        QTest::addColumn<QString>("account");   // empty: not stored
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("note");
        QTest::newRow("factory") << "" << "" << "Account = admin\nPassword = admin";
        QTest::newRow("stored") << "tech" << "s3cret" << "Account = tech\nPassword = s3cret";
    }
    void webLoginNote()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, note);
        WindowFixture fx;
        // The stored account must be in the registry before the window is created, because the
        // note is checked straight after Create. The block also ends the life of reg before then.
        if (!account.isEmpty()) {
            TRegistry reg;
            QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\NARVO\\DELKCommandTools"), true));
            reg.WriteString(QStringLiteral("WebAccount"), account);
            reg.WriteString(QStringLiteral("WebPassword"), password);
        }
        TfrmModule* w = fx.Create();
        QCOMPARE(w->gbCommon->moNote->toPlainText(), note);
        QVERIFY(w->gbCommon->moNote->isReadOnly());
        // The note belongs to the group box as a member but is shown on the TCP server tab, beside
        // the address it applies to.
        QCOMPARE(w->gbCommon->moNote->parentWidget(), w->pcPort->tsTcpServer);
    }
};

// Supplies main with the application object that widgets need. The moc include below is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestIdentify)
#include "test_identify.moc"
