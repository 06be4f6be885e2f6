// The reader settings pages through the window against the emulator on
// loopback TCP: request bytes, guarded-step defaults, reply rules and what the
// controls show afterwards; the model profile.
#include "app/module.h"
#include "app/module_texts.h"
#include "devices/identify/identity.h"
#include "support/reader_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <memory>
#include <QComboBox>
#include <QtTest>

namespace {
// Looked up on each call instead of being stored, so the text is read after init has set
// LanguageIndex.
QString Ok() { return ModuleText(17); }
} // namespace

// Qt Test runs the private slots in the order they are declared. Only handlers uses shared_; the
// other tests build their own windows, so the state they leave in a device cannot reach the table.
class TestReaderPages : public QObject {
    Q_OBJECT
    std::unique_ptr<ReaderWindow> shared_;
private slots:
    // Runs before every test function and every data row. LanguageIndex is a global that outlives
    // the windows, so it is put back here and not in a window's set-up.
    void init() { LanguageIndex = 0; }
    // Ends the table's window and emulator once, after the last test, as init and the rows
    // themselves leave them standing.
    void cleanupTestCase() { shared_.reset(); }

    // One row per case: the controls set, the buttons clicked in order, a
    // reply the device gives instead of its own (command and data), the data
    // of the last request, the outcome and what the controls show.
    void handlers_data()
    {
        // Each entry is "control=value", the same form that the shows column uses for reading
        // back.
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("reply");       // "<command hex> <data hex>" or empty
        // An empty string still expects a request, one that carries no data. Hexadecimal digits
        // must be upper case without spaces, because the comparison is made on text.
        QTest::addColumn<QString>("request");     // hexadecimal data, "-" when nothing is sent
        // Not looked at in rows whose request is "-"; those must leave the result empty instead.
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("shows");

        // COMM.
        QTest::newRow("comm delay: empty time-out falls back")
            << QStringList{"edCommTimeout=", "edCommTxDelay=55", "edCommRxDelay=7", "edCommEof1=0D", "edCommEof2=0A"}
            << QStringList{"btnSetCommDelay"} << "" << "000A0014000A0000" << true
            << QStringList{"edCommTimeout=10", "edCommTxDelay=20", "edCommRxDelay=10", "edCommEof1=00", "edCommEof2=00"};
        // A time-out of 99 is usable by itself, but G1 is no hexadecimal byte, and one bad field
        // replaces the whole group: 000A (10), 0014 (20), 000A (10), 00, 00.
        QTest::newRow("comm delay: EOF G1 falls back")
            << QStringList{"edCommTimeout=99", "edCommEof1=G1"} << QStringList{"btnSetCommDelay"} << ""
            << "000A0014000A0000" << true << QStringList{"edCommTimeout=10"};
        // The words are big-endian: 01F4 is 500, 0001 is 1 and 0002 is 2. The two EOF bytes are
        // shown as hexadecimal text, not as numbers.
        QTest::newRow("comm delay: get")
            << QStringList{} << QStringList{"btnGetCommDelay"} << "0005 01F4 0001 0002 FF 0D" << "" << true
            << QStringList{"edCommTimeout=500", "edCommTxDelay=1", "edCommRxDelay=2", "edCommEof1=FF", "edCommEof2=0D"};
        // The combo boxes show item numbers, not always the byte itself: data bits 08 selects item
        // 1 and stop 01 selects item 0, while 0A and 02 select items 10 and 2 directly.
        QTest::newRow("baud: get of 16 bytes") << QStringList{} << QStringList{"btnGetBaudrate"}
                                               << "0004 0A020801000000000000000000000000" << "" << true
                                               << QStringList{"cmbSetBaud=10", "cmbSetParity=2", "cmbSetData=1",
                                                              "cmbSetStop=0"};
        // Replies of 8 and 16 bytes pass in the neighbouring rows, 12 do not. The boxes keep the
        // form defaults 14 and 0, so nothing of a rejected reply may be shown, although its first
        // bytes look usable.
        QTest::newRow("baud: get of 12 bytes fails") << QStringList{} << QStringList{"btnGetBaudrate"}
                                                     << "0004 0A0208010000000000000000" << "" << false
                                                     << QStringList{"cmbSetBaud=14", "cmbSetParity=0"};
        // A value without an item clears the selection (-1) but does not fail the command.
        QTest::newRow("baud: data bits 0 has no item") << QStringList{} << QStringList{"btnGetBaudrate"}
                                                       << "0004 0E00000100000000" << "" << true
                                                       << QStringList{"cmbSetData=-1"};
        // The preset only fills the boxes; the second click sends them. Items 10 and 2 go out as
        // 0A 02, followed by data bits 08 and stop 01.
        QTest::newRow("baud: 19200 preset then set") << QStringList{} << QStringList{"btnComm19200", "btnSetBaudrate"}
                                                     << "" << "0A02080100000000" << true
                                                     << QStringList{"cmbSetBaud=10", "cmbSetParity=2"};
        // The unusable delay goes out as 003C (60), yet the box keeps "abc": here the fallback is
        // not written back, unlike in the COMM delay rows. A reply of a single byte is enough for
        // success.
        QTest::newRow("engineer: bad delay, any reply") << QStringList{"edEngineerModeDelay=abc", "cmbEngineerMode=3"}
                                                        << QStringList{"btnEngineerMode"} << "0032 01"
                                                        << "0001003C00000000" << true
                                                        << QStringList{"edEngineerModeDelay=abc"};
        QTest::newRow("engineer: stop") << QStringList{} << QStringList{"btnEngineerModeStop"} << ""
                                        << "0000000000000000" << true << QStringList{};
        // An empty mask is sent as FFFFFFFF. The eight reply bytes are shown in groups of two,
        // four and two.
        QTest::newRow("scan: empty mask") << QStringList{"edScanMask="} << QStringList{"btnScanDevice"}
                                          << "0031 0001A55A0FF00002" << "FFFFFFFF00010000" << true
                                          << QStringList{"edScanDevice=0001 A55A0FF0 0002"};
        // The encryption item sits in bits 4 and 5 of the first word: 8821 masked with 0030 gives
        // 0020, so item 2. The next words are the delay (000A is 10) and the heartbeat (0032 is
        // 50). SN and BCC are ticked beforehand to show that a get also clears boxes.
        QTest::newRow("auto mode: get") << QStringList{"chkAutoSN=1", "chkAutoBCC=1"} << QStringList{"btnGetAutoMode"}
                                        << "0110 8821000A00320000" << "" << true
                                        << QStringList{"chkAutoEN=1", "chkAutoID=1", "chkAutoCRC=1", "chkAutoSN=0",
                                                       "chkAutoBCC=0", "chkAutoTIME=0", "cmbAutoEncrypt=2",
                                                       "edAutoModeDelay=10", "edAutoHeartbeat=50"};
        // 0030 puts 3 into the encryption bits, for which the box has no item, so the selection
        // becomes -1 and the get still succeeds.
        QTest::newRow("auto mode: encryption 3 has no item") << QStringList{} << QStringList{"btnGetAutoMode"}
                                                             << "0110 0030000000000000" << "" << true
                                                             << QStringList{"cmbAutoEncrypt=-1"};
        // A preset works on the controls alone: no request, no result text. ASC is ticked first to
        // show that the preset clears what it does not include.
        QTest::newRow("auto mode: G2 preset") << QStringList{"chkAutoASC=1"} << QStringList{"btnAutoG2"} << "" << "-"
                                              << true
                                              << QStringList{"chkAutoEN=1", "chkAutoCRC=1", "chkAutoASC=0",
                                                             "cmbAutoEncrypt=2", "edAutoHeartbeat=50"};
        // The click must neither send a request nor write a result.
        QTest::newRow("auto mode: set does nothing") << QStringList{} << QStringList{"btnAutoMode"} << "" << "-" << true
                                                     << QStringList{};

        // READER.
        QTest::newRow("interface: defaults") << QStringList{} << QStringList{"btnSetInterface"} << ""
                                             << "0200030000000000" << true << QStringList{"cmbInterface=2"};
        // The first four reply bytes go one by one to the controls: 01, 04, 02 and 01.
        QTest::newRow("interface: get") << QStringList{} << QStringList{"btnGetInterface"} << "0202 0104020100000000"
                                        << "" << true
                                        << QStringList{"cmbInterface=1", "cmbWieBits=4", "cmbRS485Bits=2", "chkRUID=1"};
        // Only the shared fields follow the reply on this tab: 0014 gives 20 and the flags are
        // clear. The M1 controls keep their set-up values although the card word is 0.
        QTest::newRow("card mode: Tagvo tab") << QStringList{"pnReaderCard=3", "chkM1UID=1", "cmbCardMode=2"}
                                              << QStringList{"btnGetCardMode"} << "0203 0000001400000000" << "" << true
                                              << QStringList{"edSameCard=20", "chkGreenMode=0", "chkResetMode=0",
                                                             "chkM1UID=1", "cmbCardMode=2"};
        // Card word 0 matches no item on the EM tab, giving -1, while the flag word 0001 ticks
        // green mode and leaves reset mode clear.
        QTest::newRow("card mode: word 0 on EM") << QStringList{"pnReaderCard=0"} << QStringList{"btnGetCardMode"}
                                                 << "0203 0000000A00010000" << "" << true
                                                 << QStringList{"cmbCardMode=-1", "chkGreenMode=1", "chkResetMode=0"};
        // 0035 is binary 110101: bits 0, 2, 4 and 5 are set, which gives the four ticked boxes,
        // and bits 1 and 3 the two clear ones.
        QTest::newRow("card mode: 0x0035 on MIC") << QStringList{"pnReaderCard=2"} << QStringList{"btnGetCardMode"}
                                                  << "0203 0035000A00030000" << "" << true
                                                  << QStringList{"chkCardTypeA=1", "chkCardTypeABlock=0",
                                                                 "chkCardType7Byte=1", "chkCardType15693=1",
                                                                 "chkCardTypeB=1", "chkCardTypeBG=0"};
        QTest::newRow("card mode: set does nothing") << QStringList{} << QStringList{"btnSetCardMode"} << "" << "-"
                                                     << true << QStringList{};
        // The active box adds 80 to the LED item: 80 + 2 is 82. The delays follow as words, 5 and
        // 7.
        QTest::newRow("message mode: green, active")
            << QStringList{"cmbMessageLed=2", "chkActiveLed=1", "edMessageLedDelay=5", "edMessageBeepDelay=7"}
            << QStringList{"btnSetMessageMode"} << "" << "0082000500070000" << true
            << QStringList{"cmbMessageLed=2", "chkActiveLed=1", "edMessageLedDelay=5"};
        // One empty delay drops the whole group, including the valid LED item, the active box and
        // the beep delay of 7; both delays become 001E (30).
        QTest::newRow("message mode: empty delay falls back")
            << QStringList{"cmbMessageLed=2", "chkActiveLed=1", "edMessageLedDelay=", "edMessageBeepDelay=7"}
            << QStringList{"btnSetMessageMode"} << "" << "0000001E001E0000" << true
            << QStringList{"cmbMessageLed=0", "chkActiveLed=0", "edMessageLedDelay=30", "edMessageBeepDelay=30"};
        // The item number is not what is sent: item 7 goes out as the words 0010 and 0001.
        QTest::newRow("test message: reader sleep") << QStringList{"cmbMessage=7"} << QStringList{"btnTestMessage"}
                                                    << "" << "0010000100000000" << true << QStringList{};
        // The success depends on a reply arriving, not on its length: one byte is enough here.
        QTest::newRow("test message: none, any reply") << QStringList{"cmbMessage=0"} << QStringList{"btnTestMessage"}
                                                       << "0201 01" << "0000000000000000" << true << QStringList{};

        // DIDO.
        QStringList boxes{"cmbDIMode=1", "cmbDOMode=0", "chkDI1=1", "chkDI3=1", "chkDON16=1", "chkLINK2=1"};
        // The two modes are one byte each (01, 00), then come three masks with box n at bit n-1:
        // DI1 and DI3 give 0005, DON16 gives 8000, LINK2 gives 0002.
        QTest::newRow("NO/NC: set") << boxes << QStringList{"btnSetDIDONoNc"} << "" << "0100000580000002" << true
                                    << QStringList{"chkDI1=1", "chkDI2=0", "chkDON16=1", "chkLINK2=1"};
        // The buttons set a whole group alike and do not invert box by box: DI2 starts clear and
        // stays clear, and all the DON boxes checked end ticked although only DON2 was ticked
        // before.
        QTest::newRow("NO/NC: toggles") << QStringList{"chkDI1=1", "chkDI2=0", "chkDON2=1"}
                                        << QStringList{"btnDINONC", "btnDONONC"} << "" << "-" << true
                                        << QStringList{"chkDI1=0", "chkDI2=0", "chkDON1=1", "chkDON16=1"};
        // DO1 and DO2 make the mask 0003 in the second word. The reply's first word, 0001, holds
        // the inputs, so only DI1 gets the colour 008000; the boxes for the outputs stay as set.
        QTest::newRow("set DO") << QStringList{"chkDO1=1", "chkDO2=1"} << QStringList{"btnSetDO"}
                                << "1001 0001000300000000" << "0000000300000000" << true
                                << QStringList{"shDI1=008000", "shDI2=0000FF", "shDI16=0000FF", "chkDO1=1"};

        // KEYPAD.
        QTest::newRow("keypad: bad key number")
            << QStringList{"edKeyNumber=x", "cmbKeyMode=2", "edStatusNumber=3", "edTouchLevel=9"}
            << QStringList{"btnSetKeypad"} << "" << "04000005011E0000" << true
            << QStringList{"edKeyNumber=4", "cmbKeyMode=0", "edTouchLevel=1", "edBackDelay=30"};
        // 300 is 012C; only 2C (44) fits the byte, and the box then shows 44. Touch level goes out
        // as the form's 02 here, whereas the fallback in the row above sends 01.
        QTest::newRow("keypad: 300 keeps its low byte") << QStringList{"edBackDelay=300"} << QStringList{"btnSetKeypad"}
                                                        << "" << "04000005022C0000" << true
                                                        << QStringList{"edBackDelay=44"};
        // Sixteen bytes pass for the baud rate but not here, and the controls keep their defaults.
        QTest::newRow("keypad: get of 16 fails") << QStringList{} << QStringList{"btnGetKeypad"}
                                                 << "0301 0A010203040500000000000000000000" << "" << false
                                                 << QStringList{"edKeyNumber=4", "cmbKeyMode=0"};
        // The empty delay resets the error count as well: 9 becomes 5 and the delay 001E (30).
        QTest::newRow("PIN error: empty delay") << QStringList{"edPinErrorTime=9", "edPinErrorDelay=",
                                                               "chkPinErrorAlarm=1"}
                                                << QStringList{"btnSetPinError"} << "" << "0005001E00010000" << true
                                                << QStringList{"edPinErrorTime=5", "chkPinErrorAlarm=1"};
        // The alarm box is ticked for 2 as well as for 1, unlike the R-UID box in the last row.
        QTest::newRow("PIN error: alarm byte 2") << QStringList{} << QStringList{"btnGetPinError"}
                                                 << "0522 0003000A00020000" << "" << true
                                                 << QStringList{"edPinErrorTime=3", "edPinErrorDelay=10",
                                                                "chkPinErrorAlarm=1"};

        // WIEGAND.
        QTest::newRow("channel IDs: defaults") << QStringList{} << QStringList{"btnWieID"} << "" << "0001000200030004"
                                               << true << QStringList{"edWieId1=0001", "edWieId4=0004"};
        // One empty ID replaces all four, so the valid 9 and 7 are lost too.
        QTest::newRow("channel IDs: one empty") << QStringList{"edWieId1=9", "edWieId3=", "edWieId4=7"}
                                                << QStringList{"btnWieID"} << "" << "0001000200030004" << true
                                                << QStringList{"edWieId1=0001", "edWieId3=0003"};
        // IDs are shown in decimal, padded to four digits: 000C is 0012 and 0100 is 0256. FFFF
        // needs five digits and is not cut.
        QTest::newRow("channel IDs: get") << QStringList{} << QStringList{"btnWieGetID"} << "0211 000C01000000FFFF"
                                          << "" << true
                                          << QStringList{"edWieId1=0012", "edWieId2=0256", "edWieId3=0000",
                                                         "edWieId4=65535"};
        // After a set the controls show the reply, not what was sent: the third byte goes out as
        // 01 and comes back as 02, and the RS485 bits box shows 2.
        QTest::newRow("wiegand mode: R-UID") << QStringList{"chkWieRUID=1"} << QStringList{"btnWieMode"}
                                             << "0210 0000020101000000" << "0001010001000000" << true
                                             << QStringList{"cmbWieRS485Mode=0", "cmbWieRS485Bits=2", "cmbWie34=1",
                                                            "chkWieRUID=1"};
        // R-UID 2 does not count as set, so a box ticked before must be cleared.
        QTest::newRow("wiegand mode: get clears R-UID on 2") << QStringList{"chkWieRUID=1"}
                                                             << QStringList{"btnWieGetMode"} << "0210 0001010002000000"
                                                             << "" << true << QStringList{"chkWieRUID=0"};
    }
    void handlers()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, clicks);
        QFETCH(QString, reply);
        QFETCH(QString, request);
        QFETCH(bool, ok);
        QFETCH(QStringList, shows);

        // One emulator for the whole table.
        if (!shared_) {
            // Created by the first row that runs, so running a single row by name works too.
            shared_ = std::make_unique<ReaderWindow>();
            QVERIFY(shared_->Start());
        }
        ReaderWindow* r = shared_.get();
        // Each row starts from the form defaults: a fresh window on the same device.
        QVERIFY(r->Renew());
        // Run hands back the request count taken before the clicks. It has to be checked before it
        // is dereferenced below; QVERIFY leaves the function on failure.
        const auto before = r->Run(setup, reply, clicks);
        QVERIFY(before);
        if (request == QLatin1String("-")) {
            // An unchanged count proves that nothing was sent; the last request's data would still
            // be that of an earlier row.
            QCOMPARE(r->Requests(), *before);
            QVERIFY(r->Result().isEmpty());
        } else {
            // Only the last request is compared, so a row with several clicks checks what the
            // final one sent.
            QCOMPARE(r->LastRequestData().toHex().toUpper(), request.toLatin1());
            // For a row that expects failure this only demands that the text does not start with
            // the success text.
            QCOMPARE(r->Result().startsWith(Ok()), ok);
        }
        const QString mismatch = r->Mismatch(shows);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // Without a link every Set reports the error and changes nothing.
    void setWithoutPortFails()
    {
        // No emulator is started and no port is opened. The view borrows this window for its
        // helpers, and being declared later it is destroyed before the fixture.
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        ReaderWindow view;
        view.w = w;
        // With a link this empty field would be replaced by 10, so its staying empty below shows
        // that the fallback is not written back when the command fails.
        view.Set("edCommTimeout", "");
        view.Click("btnSetCommDelay");
        QVERIFY(view.Result().startsWith(ModuleText(16)));
        QCOMPARE(view.Value("edCommTimeout"), QString());
    }

    // Writing edPIN checks chkPIN; requests then carry the PIN field. A PIN
    // text that is no number abandons the command unsent.
    void pinFrameOption()
    {
        ReaderWindow r;
        QVERIFY(r.Start());
        QVERIFY(!r.w->chkPIN->isChecked());
        r.w->edPIN->setText(QStringLiteral("1234"));
        QVERIFY(r.w->chkPIN->isChecked());
        r.Click("btnSetBaudrate");
        // The whole frame, not only its data. The third byte counts what follows it: 4 bytes of
        // header, 2 of PIN and 8 of data make 14 (0E). With a PIN the fourth byte is 82 instead of
        // 80.
        QCOMPARE(r.emu.LastRequest().toHex().toUpper(), QByteArray("05000E82000004" "1234" "0E00080100000000"));
        QVERIFY(r.Result().startsWith(Ok()));

        // Taken anew, since the set above has already added a request.
        const quint64 before = r.Requests();
        r.w->edPIN->setText(QStringLiteral("12G4"));
        r.Click("btnGetBaudrate");
        QCOMPARE(r.Requests(), before);
        QVERIFY(r.Result().startsWith(ModuleText(16)));

        // The unusable text is still in edPIN; with the box clear it is not read, and the get goes
        // out with a count of 4 and no PIN field.
        r.w->chkPIN->setChecked(false);
        r.Click("btnGetBaudrate");
        QCOMPARE(r.emu.LastRequest().toHex().toUpper(), QByteArray("05000480000004"));
    }

    // Identifying a model the table knows offers every page, sub-tab and box
    // again with the form's LED and touch defaults; an unknown code changes
    // nothing.
    void profileByModel_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("known");
        QTest::newRow("I/O module 0303") << "0303" << true;
        QTest::newRow("86 reader 0606") << "0606" << true;
        QTest::newRow("door controller 8901") << "8901" << true;
        QTest::newRow("unknown model") << "9999" << false;
    }
    void profileByModel()
    {
        QFETCH(QString, model);
        QFETCH(bool, known);
        ReaderWindow r;
        QVERIFY(r.Start({"set model 0101"}));
        // A tab counts as shown when its page control offers it.
        const auto tabOf = [&r](const QString& name) -> std::pair<QTabWidget*, int> {
            // QTabWidget keeps its pages in an inner stacked widget, so the tab control is the
            // page's grandparent. A missing control gives a null pointer and -1, which the check
            // in the first loop catches.
            QWidget* c = r.Find(name);
            auto* tabs = qobject_cast<QTabWidget*>(c && c->parentWidget() ? c->parentWidget()->parentWidget() : nullptr);
            return {tabs, tabs ? tabs->indexOf(c) : -1};
        };
        const QStringList tabs = {"tsReader", "tsDIDO", "tsWiegand", "tsCardEM", "tsCardM1"};
        for (const QString& n : tabs) {
            const auto [control, index] = tabOf(n);
            QVERIFY2(control && index >= 0, qPrintable(n));
            // Everything is hidden or altered first, so that a known model has something to
            // restore and an unknown one something to leave alone.
            control->setTabVisible(index, false);
        }
        r.Find("chkDI16")->hide();
        // Item 1, and the touch level 9 below, differ from the form's 3 and 2, so a restored
        // default can be told from an untouched control.
        r.w->pcCommand->findChild<QComboBox*>(QStringLiteral("cmbMessageLed"))->setCurrentIndex(1);
        r.w->pcCommand->findChild<QLineEdit*>(QStringLiteral("edTouchLevel"))->setText(QStringLiteral("9"));

        // The device changes its model behind the open window, which learns of it only through the
        // serial number click that follows.
        QVERIFY(r.Control("set model " + model));
        r.Click("btnGetSN");
        for (const QString& n : tabs) {
            const auto [control, index] = tabOf(n);
            QVERIFY2(control->isTabVisible(index) == known, qPrintable(n));
        }
        // isHidden reports the box's own state; isVisible would also be false whenever its page is
        // not the current tab.
        QCOMPARE(!r.Find("chkDI16")->isHidden(), known);
        const QString mismatch = r.Mismatch(known ? QStringList{"cmbMessageLed=3", "edTouchLevel=2"}
                                                  : QStringList{"cmbMessageLed=1", "edTouchLevel=9"});
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

// Supplies main with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestReaderPages)
#include "test_reader_pages.moc"
