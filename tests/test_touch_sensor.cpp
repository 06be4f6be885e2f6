// Touch and infrared sensor settings: the 16-byte block, the group's lists and
// buttons against the device emulator, and the card-holder area's switch to
// the sensor panel.
#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/controller/touch_sensor.h"
#include "support/emulator.h"
#include "support/panels.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace delk;

// One emulator runs for the whole class, while each case that needs a window creates a new one.
// The four lists travel as a 16-byte block: the set button sends their indexes to the device, and
// the get button turns the device's reply back into indexes. The cases look at both ends, the
// block through the emulator's control commands and the lists through Choices. The device's block
// outlives a case, so a case that depends on it stores a known one first.
class TestTouchSensor : public QObject {
    Q_OBJECT

    Emulator emu_;

    // The emulator's answer is returned so that the caller can check for "OK"; hex is 32 digits
    // for the 16 bytes.
    QString SetDeviceBlock(const char* hex) { return emu_.Control(QStringLiteral("set sensor ") + QLatin1String(hex)); }

    static QList<int> Choices(const TfrmModule* w)
    {
        // The order is that of the settings' fields: RFID mode, touch key, IR sensor, IR power.
        // One comparison thus covers all four lists.
        return {w->pnlIR->cmb86RFIDMode->currentIndex(), w->pnlIR->cmb86TouchKey->currentIndex(), w->pnlIR->cmb86IRSensor->currentIndex(),
                w->pnlIR->cmb86IRPower->currentIndex()};
    }

private slots:
    void initTestCase() { QVERIFY(emu_.Start()); }
    // Faults and prepared replies belong to the shared emulator, so they are cleared before each
    // case and data row.
    void init() { QVERIFY(emu_.Control(QStringLiteral("fault clear")).startsWith(QStringLiteral("OK"))); }
    void cleanupTestCase() { emu_.Stop(); }

    void block()
    {
        // The fields sit at bytes 0, 4, 8 and 9 and the rest are zero. Default settings give 0, 0,
        // 1 and 3; the next line's {4, 3, 2, 0} puts 04, 03, 02 and 00 in those places.
        QCOMPARE(EncodeTouchSensorBlock({}).toHex(' '), QByteArray("00 00 00 00 00 00 00 00 01 03 00 00 00 00 00 00"));
        QCOMPARE(EncodeTouchSensorBlock({4, 3, 2, 0}).toHex(), QByteArray("04000000030000000200000000000000"));
        // The AA, BB and CC bytes are filler that decoding must ignore: bytes 0, 4, 8 and 9 are
        // 02, 01, 03 and 02, which gives {2, 1, 3, 2}.
        const QByteArray reply = QByteArray::fromHex("02AAAAAA01BBBBBB0302CCCCCCCCCCCC");
        TouchSensorSettings s;
        QVERIFY(DecodeTouchSensorBlock(reinterpret_cast<const quint8*>(reply.constData()), 16, &s));
        QCOMPARE((QList<int>{s.rfidMode, s.touchKey, s.irSensor, s.irPower}), (QList<int>{2, 1, 3, 2}));
        TouchSensorSettings untouched;
        // The length must be exactly 16: one byte more is refused just as one less or none. The
        // target keeps its defaults, so irSensor is still 1 and not the 3 held in byte 8.
        for (int n : {0, 15, 17})
            QVERIFY(!DecodeTouchSensorBlock(reinterpret_cast<const quint8*>(reply.constData()), n, &untouched));
        QCOMPARE(untouched.irSensor, 1);
    }

    void groupAtStart()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // QCOMPARE wants both sides of the same type, hence the cast to QWidget*.
        QCOMPARE(w->pnlIR->parentWidget(), static_cast<QWidget*>(w->grbCardHolder));
        QVERIFY(w->pnlIR->isHidden());
        QCOMPARE(w->pnlIR->gb86SetTouchSensor->parentWidget(), static_cast<QWidget*>(w->pnlIR));
        QCOMPARE(w->pnlIR->cmb86RFIDMode->count(), 5);
        QCOMPARE(w->pnlIR->cmb86RFIDMode->itemText(3), QStringLiteral("Touch Key or IR Sensor"));
        QCOMPARE(w->pnlIR->cmb86IRSensor->itemText(3), QStringLiteral("DISABLE"));
        QCOMPARE(w->pnlIR->cmb86IRPower->itemText(0), QStringLiteral("100%"));
        // These are the values an empty TouchSensorSettings encodes, so the lists and the block
        // start from the same defaults.
        QCOMPARE(Choices(w), (QList<int>{0, 0, 1, 3}));
        QCOMPARE(w->pnlIR->cmb86IRPower->currentText(), QStringLiteral("10%"));
    }

    void touchSensorButtonShowsThePanel()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // The card-holder area's other panels, as the window made them.
        QList<QWidget*> others;
        for (const char* name : {"pnlCardView", "pnlAdd", "pnlFingerData", "pnlAutoAddCard"}) {
            QWidget* p = w->grbCardHolder->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(p, name);
            // The panels are shown first, so finding them hidden afterwards proves that the click
            // did it.
            p->show();
            others << p;
        }
        // A deliberately wrong rectangle, so the final position must be set by the click.
        w->pnlIR->setGeometry(0, 0, 10, 10);
        w->pnlIR->btnTouchSensor->click();
        QCOMPARE(w->grbCardHolder->title(), w->pnlIR->btnTouchSensor->text());
        QCOMPARE(w->grbCardHolder->title(), QStringLiteral("Touch Sensor Setting"));
        for (QWidget* p : others) QVERIFY2(p->isHidden(), qPrintable(p->objectName()));
        QVERIFY(!w->pnlIR->isHidden());
        QCOMPARE(w->pnlIR->geometry(), QRect(5, 21, 933, 220));
    }

    void setSendsTheChoices()
    {
        // With a zeroed block in the device, the 01 and 03 read back below can only come from the
        // set button.
        QVERIFY(SetDeviceBlock("00000000000000000000000000000000").startsWith(QStringLiteral("OK")));
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        w->pnlIR->btnSet86TouchSensor->click();
        QCOMPARE(emu_.Control(QStringLiteral("get sensor")), QStringLiteral("OK 00000000000000000103000000000000"));
        QCOMPARE(w->edMessage->text(), QStringLiteral("Command ok."));

        // Each list now differs from its default, so a field that was left out or swapped would
        // show in the block.
        w->pnlIR->cmb86RFIDMode->setCurrentIndex(4);
        w->pnlIR->cmb86TouchKey->setCurrentIndex(3);
        w->pnlIR->cmb86IRSensor->setCurrentIndex(2);
        w->pnlIR->cmb86IRPower->setCurrentIndex(0);
        w->pnlIR->btnSet86TouchSensor->click();
        QCOMPARE(emu_.Control(QStringLiteral("get sensor")), QStringLiteral("OK 04000000030000000200000000000000"));
        QCOMPARE(Choices(w), (QList<int>{4, 3, 2, 0}));
    }

    void getShowsTheDevicesBlock_data()
    {
        QTest::addColumn<QByteArray>("reply");      // empty: the device's own block
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<QString>("result");
        QTest::newRow("device block") << QByteArray() << QList<int>{3, 2, 0, 1} << "Command ok.";
        QTest::newRow("byte 0 = 4 is Off")
            << QByteArray("04000000000000000000000000000000") << QList<int>{4, 0, 0, 0} << "Command ok.";
        // Byte 0 = 5, byte 8 = 4 and byte 9 = 9 are beyond the ends of their lists, which stay at
        // 1, 1 and 3; byte 4 = 1 is valid and is taken. The command still counts as successful.
        QTest::newRow("out of range keeps those lists")
            << QByteArray("05000000010000000409000000000000") << QList<int>{1, 1, 1, 3} << "Command ok.";
        // A reply of the wrong length is rejected as a whole, so even its valid byte 0 = 4 is not
        // shown and the lists keep 1, 0, 1, 3.
        QTest::newRow("15 bytes change nothing")
            << QByteArray("040000000300000002000000000000") << QList<int>{1, 0, 1, 3} << "Command error!";
        QTest::newRow("17 bytes change nothing")
            << QByteArray("0400000003000000020000000000000000") << QList<int>{1, 0, 1, 3} << "Command error!";
    }
    void getShowsTheDevicesBlock()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QList<int>, choices);
        QFETCH(QString, result);
        // The device's own block is stored for every row, but the rows with a prepared reply get
        // that instead, under command 0205.
        QVERIFY(SetDeviceBlock("03000000020000000001000000000000").startsWith(QStringLiteral("OK")));
        if (!reply.isEmpty())
            QVERIFY(emu_.Control(QStringLiteral("reply data 0205 ") + QLatin1String(reply)).startsWith(QStringLiteral("OK")));
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QVERIFY(fx.ConnectTcp(emu_.TcpPort()));
        w->pnlIR->cmb86RFIDMode->setCurrentIndex(1);   // so that a list left alone shows
        w->pnlIR->btnGet86TouchSensor->click();
        QCOMPARE(emu_.LastRequest(), QByteArray::fromHex("0500048000" "0205"));   // no data
        QCOMPARE(Choices(w), choices);
        QCOMPARE(w->edMessage->text(), result);
    }

    void withoutLinkNothingChanges()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // No port is opened in this case. The changed list must keep its choice when the command
        // fails, so a failure does not put the defaults back.
        w->pnlIR->cmb86IRPower->setCurrentIndex(1);
        w->pnlIR->btnSet86TouchSensor->click();
        QCOMPARE(Choices(w), (QList<int>{0, 0, 1, 1}));
        QCOMPARE(w->edMessage->text(), QStringLiteral("Command error!"));
    }
};

QTEST_MAIN(TestTouchSensor)
#include "test_touch_sensor.moc"
