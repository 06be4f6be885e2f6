// The stored port and language settings: what the window takes from them at
// start, what SavePortSettings writes back, and a settings folder that cannot
// be read or written.
#include "app/globals.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "link/port_pages.h"
#include "platform/registry.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QTabWidget>
#include <QTcpServer>
#include <QtTest>

using namespace delk;

namespace {

const QString kKey = QStringLiteral("\\Software\\NARVO\\DELKCommandTools");

// Writes string values (and TYPE as an integer) under the settings key.
void Store(const QList<QPair<QString, QString>>& values)
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(kKey, true));
    for (const auto& [name, value] : values) {
        if (name == QLatin1String("TYPE")) reg.WriteInteger(name, value.toInt());
        else reg.WriteString(name, value);
    }
}

QString Stored(const QString& name)
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(kKey) || !reg.ValueExists(name)) return QStringLiteral("<missing>");
    return reg.ReadString(name);
}

QStringList SystemPortNames()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.portName().trimmed();
    return names;
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init() { LanguageIndex = 0; }

    void noKeyGivesStartDefaults()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QCOMPARE(ComPortName, QStringLiteral("COM1"));
        QCOMPARE(ComBaudRate, QStringLiteral("19200,E,8,1"));
        QCOMPARE(NetIP, QStringLiteral("192.168.1.101"));
        QCOMPARE(NetPort, QStringLiteral("5001"));
        QCOMPARE(LanguageFlag, QStringLiteral("English"));
        QCOMPARE(int(LanguageIndex), 0);
        QCOMPARE(w->pcPort->currentWidget(), w->pcPort->tsCom);
        QCOMPARE(w->pcPort->cmbTcpServerIP->currentText(), QStringLiteral("192.168.1.101"));
        QCOMPARE(w->pcPort->edTcpServerPort->text(), QStringLiteral("5001"));
        QCOMPARE(w->pcPort->cmbComBaud->currentText(), QStringLiteral("19200"));
        QCOMPARE(w->pcPort->cmbComParity->currentIndex(), 2);
        QCOMPARE(w->pcPort->cmbComData->currentIndex(), 1);
        QCOMPARE(w->pcPort->cmbComStop->currentIndex(), 0);
        // Reading creates nothing.
        QVERIFY(!QFile::exists(TRegistry::KeyFile(kKey)));
    }

    // The language was switched before any port was opened: the port values
    // take the defaults of a key that exists, so the TCP port reads 5003.
    void keyWithOnlyLanguage()
    {
        WindowFixture fx;
        Store({{"LanguageFlag", "chinesegb"}});
        TfrmModule* w = fx.Create();
        QCOMPARE(NetPort, QStringLiteral("5003"));
        QCOMPARE(w->pcPort->edTcpServerPort->text(), QStringLiteral("5003"));
        QCOMPARE(NetIP, QStringLiteral("192.168.1.101"));
        QCOMPARE(ComBaudRate, QStringLiteral("19200,E,8,1"));
        QCOMPARE(ComPortName, QStringLiteral("COM1"));
        QCOMPARE(w->pcPort->currentWidget(), w->pcPort->tsCom);
        // Another case of "ChineseGB" is English, and the text stays as read.
        QCOMPARE(int(LanguageIndex), 0);
        QCOMPARE(LanguageFlag, QStringLiteral("chinesegb"));
    }

    void storedSerialMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("stop");
        QTest::newRow("115200,N,8,1") << "115200,N,8,1" << "115200" << 0 << 1 << 0;
        QTest::newRow("9600,O,7,2") << "9600,O,7,2" << "9600" << 1 << 0 << 1;
        QTest::newRow("odd letters") << "300,X,9,3" << "300" << 2 << 1 << 1;
        // A rate the list lacks leaves the form's 19200 selected.
        QTest::newRow("unknown rate") << "12345,N,8,1" << "19200" << 0 << 1 << 0;
        QTest::newRow("no commas") << "junk" << "19200" << 2 << 1 << 1;
    }
    void storedSerialMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, baud);
        QFETCH(int, parity);
        QFETCH(int, data);
        QFETCH(int, stop);
        WindowFixture fx;
        Store({{"ComBaudRate", mode}});
        TfrmModule* w = fx.Create();
        QCOMPARE(ComBaudRate, mode);
        QCOMPARE(w->pcPort->cmbComBaud->currentText(), baud);
        QCOMPARE(w->pcPort->cmbComParity->currentIndex(), parity);
        QCOMPARE(w->pcPort->cmbComData->currentIndex(), data);
        QCOMPARE(w->pcPort->cmbComStop->currentIndex(), stop);
    }

    void storedTcpSettingsBringTheTcpPage()
    {
        WindowFixture fx;
        Store({{"TYPE", "1"}, {"NetIP", "10.1.2.3"}, {"NetPort", "6000"}, {"LanguageFlag", "ChineseBIG5"}});
        TfrmModule* w = fx.Create();
        QCOMPARE(w->pcPort->currentWidget(), w->pcPort->tsTcpServer);
        QCOMPARE(w->pcPort->cmbTcpServerIP->currentText(), QStringLiteral("10.1.2.3"));
        QCOMPARE(w->pcPort->edTcpServerPort->text(), QStringLiteral("6000"));
        QCOMPARE(int(LanguageIndex), 2);
    }

    // The serial port list is the system's list, or COM1..COM16 when the
    // system lists none; the stored name is selected when the list holds it,
    // else item 0, and a missing name stays the stored one until the next open.
    void serialPortList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("listed name") << "COM5";
        QTest::newRow("name no longer present") << "COM17";
    }
    void serialPortList()
    {
        QFETCH(QString, stored);
        WindowFixture fx;
        Store({{"ComPortName", stored}});
        TfrmModule* w = fx.Create();
        const QStringList system = SystemPortNames();
        QStringList expected = system;
        if (expected.isEmpty())
            for (int i = 1; i <= 16; ++i) expected << QStringLiteral("COM%1").arg(i);
        QCOMPARE(Items(w->pcPort->cmbComPort), expected);
        QCOMPARE(w->pcPort->cmbComPort->currentIndex(), qMax(0, int(expected.indexOf(stored))));
        QCOMPARE(ComPortName, stored);
    }

    // A port opened through the window stores its settings, and the next
    // start comes back to them.
    void connectingThroughTheWindowStoresThePort()
    {
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost));
        const QString port = QString::number(device.serverPort());
        WindowFixture fx;
        fx.Create();
        QVERIFY(fx.ConnectTcp(device.serverPort()));
        QCOMPARE(Stored("TYPE"), QStringLiteral("1"));
        QCOMPARE(Stored("NetIP"), QStringLiteral("127.0.0.1"));
        QCOMPARE(Stored("NetPort"), port);
        fx.ClosePort();
        NetIP.clear();
        NetPort.clear();
        TfrmModule* again = fx.Create();
        QCOMPARE(NetIP, QStringLiteral("127.0.0.1"));
        QCOMPARE(NetPort, port);
        QCOMPARE(again->pcPort->edTcpServerPort->text(), port);
    }

    void savePortSettingsWritesThePage()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->pcPort->setCurrentWidget(w->pcPort->tsCom);
        w->pcPort->cmbComPort->setEditText(QStringLiteral(" ttyUSB3 "));   // saved as a port is opened: trimmed
        w->pcPort->cmbComBaud->setCurrentIndex(8);   // 9600
        w->pcPort->cmbComParity->setCurrentIndex(1);
        w->pcPort->cmbComData->setCurrentIndex(0);
        w->pcPort->cmbComStop->setCurrentIndex(1);
        w->pcPort->cmbTcpServerIP->setEditText(QStringLiteral("10.9.9.9"));   // not the page in front: not taken
        w->SavePortSettings();
        QCOMPARE(Stored("TYPE"), QStringLiteral("0"));
        QCOMPARE(Stored("ComPortName"), QStringLiteral("ttyUSB3"));
        QCOMPARE(Stored("ComBaudRate"), QStringLiteral("9600,O,7,2"));
        QCOMPARE(Stored("NetIP"), QStringLiteral("192.168.1.101"));
        QCOMPARE(Stored("NetPort"), QStringLiteral("5001"));

        w->pcPort->setCurrentWidget(w->pcPort->tsTcpServer);
        w->pcPort->cmbTcpServerIP->setEditText(QStringLiteral("10.1.2.3"));
        w->pcPort->edTcpServerPort->setText(QStringLiteral("6000"));
        w->pcPort->cmbComBaud->setCurrentIndex(14);   // not in front now: not taken
        w->SavePortSettings();
        QCOMPARE(Stored("TYPE"), QStringLiteral("1"));
        QCOMPARE(Stored("NetIP"), QStringLiteral("10.1.2.3"));
        QCOMPARE(Stored("NetPort"), QStringLiteral("6000"));
        QCOMPARE(Stored("ComBaudRate"), QStringLiteral("9600,O,7,2"));
        QCOMPARE(Stored("ComPortName"), QStringLiteral("ttyUSB3"));

        // The next start comes back to the same page and values.
        fx.Create();
        TfrmModule* again = fx.Window();
        QCOMPARE(again->pcPort->currentWidget(), again->pcPort->tsTcpServer);
        QCOMPARE(again->pcPort->cmbTcpServerIP->currentText(), QStringLiteral("10.1.2.3"));
        QCOMPARE(again->pcPort->edTcpServerPort->text(), QStringLiteral("6000"));
        QCOMPARE(again->pcPort->cmbComBaud->currentText(), QStringLiteral("9600"));
        QCOMPARE(again->pcPort->cmbComParity->currentIndex(), 1);
        QCOMPARE(again->pcPort->cmbComData->currentIndex(), 0);
        QCOMPARE(again->pcPort->cmbComStop->currentIndex(), 1);
        QCOMPARE(ComPortName, QStringLiteral("ttyUSB3"));
    }

    // A settings value that is not what it should be stops the reading at
    // that value; the window starts all the same.
    void damagedSettingsValue()
    {
        WindowFixture fx;
        Store({{"ComBaudRate", "115200,N,8,1"}});
        QFile file(TRegistry::KeyFile(kKey));
        QVERIFY(file.open(QIODevice::Append | QIODevice::Text));
        file.write("TYPE=not a number\n");
        file.close();
        TfrmModule* w = fx.Create();
        QCOMPARE(w->pcPort->currentWidget(), w->pcPort->tsCom);
        QCOMPARE(ComBaudRate, QStringLiteral("19200,E,8,1"));
        QCOMPARE(int(LanguageIndex), 0);
    }

    // The settings folder cannot hold the key: a directory stands where the
    // key's file belongs, or a plain file where the folder belongs. The start
    // uses the defaults and neither saver stops the program.
    void unusableSettingsFolder_data()
    {
        QTest::addColumn<bool>("folderIsFile");
        QTest::newRow("directory in place of the key") << false;
        QTest::newRow("file in place of the folder") << true;
    }
    void unusableSettingsFolder()
    {
        QFETCH(bool, folderIsFile);
        WindowFixture fx;
        QTemporaryDir scratch;
        if (folderIsFile) {
            const QString blocker = scratch.filePath(QStringLiteral("settings"));
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            TRegistry::SetRoot(blocker);
        } else {
            QVERIFY(QDir().mkpath(TRegistry::KeyFile(kKey)));
        }
        TfrmModule* w = fx.Create();
        QCOMPARE(NetPort, QStringLiteral("5001"));
        QCOMPARE(w->pcPort->currentWidget(), w->pcPort->tsCom);
        w->pcPort->setCurrentWidget(w->pcPort->tsTcpServer);
        w->pcPort->edTcpServerPort->setText(QStringLiteral("7000"));
        w->SavePortSettings();
        LanguageFlag = QStringLiteral("ChineseGB");
        w->SaveLanguageFlag();
        // Nothing was stored; the saver stopped before taking the page's
        // values, and the program goes on with the ones it has.
        QCOMPARE(Stored("NetPort"), QStringLiteral("<missing>"));
        QCOMPARE(NetPort, QStringLiteral("5001"));
        QVERIFY(w->isEnabled());
        TRegistry::SetRoot(fx.SettingsDir());
    }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
