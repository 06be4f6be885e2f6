// The device search: the host address and broadcast address it uses, how it
// ends when it cannot search, and a real search across a private network of
// namespaces (program host, two emulated devices, a host that sends crafted
// answers) that never touches this machine's own network.
#include "app/module.h"
#include "link/port_pages.h"
#include "link/search_address.h"
#include "support/netns.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <unistd.h>
#include <memory>

using namespace delk;

Q_DECLARE_METATYPE(QList<delk::InterfaceInfo>)

namespace {

const QString ProgAddress = QStringLiteral("10.213.77.1");
const QString Dev1Address = QStringLiteral("10.213.77.11");
const QString Dev2Address = QStringLiteral("10.213.77.12");
// Addresses of the host that sends crafted answers, one per case.
const QString RepeatAddress = QStringLiteral("10.213.77.13");
const QString ShortAddress = QStringLiteral("10.213.77.14");
const QString OtherPortAddress = QStringLiteral("10.213.77.15");
const QString LateAddress = QStringLiteral("10.213.77.16");

InterfaceInfo Ifc(const QString& name, bool up, bool running, bool loopback, const QStringList& addresses)
{
    InterfaceInfo i{name, up, running, loopback, {}};
    for (const QString& a : addresses) i.addresses.append(QHostAddress(a));
    return i;
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// Search sockets stay with the application until it ends; between tests they
// go, so that each test's window opens its own.
void DropSearchSockets()
{
    qDeleteAll(qApp->findChildren<QUdpSocket*>(QStringLiteral("SearchServer"), Qt::FindDirectChildrenOnly));
}

// Starts the search and waits until the probe has gone out.
bool SearchOnce(TfrmModule* w)
{
    w->pcPort->btnSearch->click();
    if (w->isEnabled() || w->pcPort->cmbTcpServerIP->count() != 0 || !w->pcPort->SearchIPList.isEmpty()) return false;
    return QTest::qWaitFor([w] { return w->isEnabled(); }, 3000);
}

// A window on the program's host: its thread works in that namespace while
// this lives, so the search socket is made there and the host's interfaces
// are that namespace's.
struct ProgramHost {
    explicit ProgramHost(const QString& ns) : in(ns) {}
    // Searches and waits until both emulated devices are listed.
    bool SearchFindsBothDevices()
    {
        return in.Ok() && SearchOnce(w) && QTest::qWaitFor([this] { return w->pcPort->cmbTcpServerIP->count() == 2; }, 5000);
    }
    NetNsScope in;
    WindowFixture fx;
    TfrmModule* w = fx.Create();
};

} // namespace

// The tests on the private network need it built; where this run may not make
// namespaces they are skipped, and any other fault in building it fails them.
#define REQUIRE_LAB()                                          \
    do {                                                       \
        if (!labReady) {                                       \
            if (labUnsupported) QSKIP(qPrintable(labWhy));     \
            QFAIL(qPrintable(labWhy));                         \
        }                                                      \
    } while (false)

class TestSearch : public QObject {
    Q_OBJECT

    NetLab lab{QStringLiteral("search")};
    bool labReady = false;
    bool labUnsupported = false;   // this run, not being root, cannot make namespaces: skip, not fail
    QString labWhy;
    std::vector<std::unique_ptr<QProcess>> devices;

    bool BuildLab()
    {
        // prog: the program's host, only p0 and loopback. dev1 holds the
        // switch (a bridge, with its own address) and one device; dev2 the
        // other device; crafted: the host of the crafted answers.
        if (!lab.Create({"prog", "dev1", "dev2", "crafted"}, &labWhy)) {
            // Only a run without root may not make namespaces; as root a
            // failure to make them is a fault of the set-up, not "unsupported".
            labUnsupported = geteuid() != 0;
            return false;
        }
        const QString br = QStringLiteral("br0");
        if (!lab.Ip("dev1", {"link", "add", br, "type", "bridge"}, &labWhy) ||
            !lab.Ip("dev1", {"link", "set", br, "up"}, &labWhy) ||
            !lab.Address("dev1", br, Dev1Address + "/24", &labWhy))
            return false;
        const QList<std::pair<QString, QString>> hosts = {{"prog", "p0"}, {"dev2", "d0"}, {"crafted", "c0"}};
        int port = 0;
        for (const auto& [role, ifName] : hosts) {
            const QString bridgePort = QStringLiteral("s%1").arg(port++);
            if (!lab.Veth(role, ifName, "dev1", bridgePort, &labWhy) ||
                !lab.Ip("dev1", {"link", "set", bridgePort, "master", br}, &labWhy))
                return false;
        }
        if (!lab.Address("prog", "p0", ProgAddress + "/24", &labWhy) ||
            !lab.Address("dev2", "d0", Dev2Address + "/24", &labWhy))
            return false;
        for (const QString& a : {RepeatAddress, ShortAddress, OtherPortAddress, LateAddress})
            if (!lab.Address("crafted", "c0", a + "/24", &labWhy)) return false;
        return StartDevice("dev1") && StartDevice("dev2");
    }

    // A device is the emulator answering the probe inside its namespace. It
    // listens on every address there: a socket bound to one unicast address
    // never receives broadcasts.
    bool StartDevice(const QString& role)
    {
#ifdef DELK_EMULATOR_PATH
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList cmd = lab.ExecPrefix(role);
        cmd << QStringLiteral(DELK_EMULATOR_PATH) << "--tcp" << "-" << "--udp" << "988" << "--udp-bind" << "0.0.0.0";
        p->start(cmd.takeFirst(), cmd);
        // It is ready once it prints its LISTEN line.
        const auto lineOrEnd = [&] { return p->canReadLine() || p->state() != QProcess::Running; };
        const bool ready = p->waitForStarted(5000) && QTest::qWaitFor(lineOrEnd, 10000) &&
                           p->readLine().startsWith("LISTEN");
        devices.push_back(std::move(p));
        if (!ready) labWhy = QStringLiteral("the device emulator did not start in namespace ") + lab.Ns(role);
        return ready;
#else
        Q_UNUSED(role);
        labWhy = QStringLiteral("the device emulator is not built");
        return false;
#endif
    }

    // Sends one datagram from the crafted-answers host, from address:port to
    // the program host's search socket.
    void SendAnswer(const QString& from, quint16 fromPort, const QByteArray& data, quint16 toPort)
    {
        NetNsScope in(lab.Ns("crafted"));
        QVERIFY(in.Ok());
        QUdpSocket s;
        QVERIFY2(s.bind(QHostAddress(from), fromPort), qPrintable(s.errorString()));
        QCOMPARE(s.writeDatagram(data, QHostAddress(ProgAddress), toPort), qint64(data.size()));
    }

private slots:
    void initTestCase() { labReady = BuildLab(); }

    void cleanupTestCase()
    {
        for (auto& p : devices) {
            p->kill();
            p->waitForFinished(3000);
        }
        devices.clear();
        lab.Remove();
    }

    void init() { SearchConfig() = SearchSettings{}; }

    void cleanup()
    {
        DropSearchSockets();
        SearchConfig() = SearchSettings{};
    }

    void hostAddressChoice_data()
    {
        QTest::addColumn<QList<InterfaceInfo>>("interfaces");
        QTest::addColumn<QString>("onlyName");
        QTest::addColumn<QString>("expected");   // empty: none
        const InterfaceInfo lo = Ifc("lo", true, true, true, {"127.0.0.1", "::1"});
        const InterfaceInfo down = Ifc("eth0", false, false, false, {"192.168.5.5"});
        const InterfaceInfo noCarrier = Ifc("eth1", true, false, false, {"192.168.6.6"});
        const InterfaceInfo v6First = Ifc("eth2", true, true, false, {"fe80::1", "10.1.2.3", "10.9.9.9"});
        const InterfaceInfo other = Ifc("wlan0", true, true, false, {"172.20.0.7"});
        QTest::newRow("first usable, first IPv4") << QList<InterfaceInfo>{lo, down, noCarrier, v6First, other} << ""
                                                  << "10.1.2.3";
        QTest::newRow("nothing usable") << QList<InterfaceInfo>{lo, down, noCarrier} << "" << "";
        QTest::newRow("IPv6 only") << QList<InterfaceInfo>{Ifc("eth3", true, true, false, {"fd00::5"})} << ""
                                   << "";
        QTest::newRow("named interface") << QList<InterfaceInfo>{v6First, other} << "wlan0" << "172.20.0.7";
        QTest::newRow("named loopback") << QList<InterfaceInfo>{lo, v6First} << "lo" << "";
        QTest::newRow("named but down") << QList<InterfaceInfo>{down, v6First} << "eth0" << "";
    }
    void hostAddressChoice()
    {
        QFETCH(QList<InterfaceInfo>, interfaces);
        QFETCH(QString, onlyName);
        QFETCH(QString, expected);
        const std::optional<QHostAddress> got = PickHostAddress(interfaces, onlyName);
        QCOMPARE(got ? got->toString() : QString(), expected);
    }

    void broadcastAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("broadcast");
        QTest::newRow("common") << "192.168.1.20" << "192.168.1.255";
        // Zero-padded as text these would be "010.008.009.255", octal to some parsers.
        QTest::newRow("small octets") << "10.8.9.10" << "10.8.9.255";
        QTest::newRow("already broadcast") << "172.16.0.255" << "172.16.0.255";
    }
    void broadcastAddress()
    {
        QFETCH(QString, host);
        QFETCH(QString, broadcast);
        QCOMPARE(SearchBroadcastAddress(QHostAddress(host)).toString(), broadcast);
    }

    // Neither case sends anything: no address means no probe, and a socket
    // that cannot be opened sends nothing.
    void searchEndsWhenItCannotSearch_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("bindAddress");
        QTest::addColumn<QString>("status");
        QTest::newRow("no usable interface") << "lo" << "0.0.0.0" << "Search: no network address found.";
        // An address this host does not have: no port can be bound on it.
        QTest::newRow("socket cannot be bound") << "lo" << "203.0.113.9" << "Search: cannot open the search socket";
    }
    void searchEndsWhenItCannotSearch()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, bindAddress);
        QFETCH(QString, status);
        SearchConfig().interfaceName = interfaceName;
        SearchConfig().bindAddress = QHostAddress(bindAddress);
        SearchConfig().listenPort = 0;   // leave the devices' port of this host alone
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->pcPort->cmbTcpServerIP->addItem("192.168.1.101");
        w->pcPort->btnSearch->click();
        QTRY_VERIFY(w->isEnabled());
        QTRY_VERIFY(!w->pcPort->tmeSearch->isActive());
        QVERIFY2(w->edStatus->text().startsWith(status), qPrintable(w->edStatus->text()));
        QCOMPARE(w->pcPort->cmbTcpServerIP->count(), 0);
        // A later search tries again rather than staying stuck.
        w->pcPort->btnSearch->click();
        QTRY_VERIFY(w->isEnabled());
    }

    void findsDevicesOnTheLan()
    {
        REQUIRE_LAB();
        ProgramHost host(lab.Ns("prog"));
        host.w->edStatus->setText("Search: no network address found.");   // an earlier search's notice
        QVERIFY(host.SearchFindsBothDevices());
        TfrmModule* w = host.w;
        QCOMPARE(w->pcPort->SearchServer->localPort(), quint16(988));
        const QStringList found = Items(w->pcPort->cmbTcpServerIP);
        QCOMPARE(QSet<QString>(found.begin(), found.end()), (QSet<QString>{Dev1Address, Dev2Address}));
        QCOMPARE(w->pcPort->SearchIPList, found);
        // The first device found is the one shown.
        QCOMPARE(w->pcPort->cmbTcpServerIP->currentIndex(), 0);
        QCOMPARE(w->pcPort->cmbTcpServerIP->currentText(), found.first());
        QVERIFY(!w->edStatus->text().startsWith("Search:"));
    }

    void answersAreCheckedAndListedOnce()
    {
        REQUIRE_LAB();
        ProgramHost host(lab.Ns("prog"));
        QVERIFY(host.SearchFindsBothDevices());
        TfrmModule* w = host.w;
        const QString first = w->pcPort->cmbTcpServerIP->itemText(0);
        const quint16 port = w->pcPort->SearchServer->localPort();
        const QByteArray answer(8, 'A');
        SendAnswer(RepeatAddress, 988, answer, port);
        SendAnswer(RepeatAddress, 988, answer + "more", port);
        SendAnswer(ShortAddress, 988, answer.left(7), port);
        SendAnswer(OtherPortAddress, 5000, answer, port);
        // Answers are handled in order of arrival: once this one is listed,
        // the ones before it have been judged. It also comes long after the
        // search ended, and is still heard.
        SendAnswer(LateAddress, 988, answer, port);
        QTRY_VERIFY(w->pcPort->SearchIPList.contains(LateAddress));
        QCOMPARE(w->pcPort->SearchIPList.mid(2), (QStringList{RepeatAddress, LateAddress}));
        QCOMPARE(Items(w->pcPort->cmbTcpServerIP), w->pcPort->SearchIPList);
        QCOMPARE(w->pcPort->cmbTcpServerIP->currentIndex(), 0);
        QCOMPARE(w->pcPort->cmbTcpServerIP->currentText(), first);
    }

    void secondSearchClearsAndReusesTheSocket()
    {
        REQUIRE_LAB();
        ProgramHost host(lab.Ns("prog"));
        QVERIFY(host.SearchFindsBothDevices());
        TfrmModule* w = host.w;
        QUdpSocket* server = w->pcPort->SearchServer;
        SendAnswer(LateAddress, 988, QByteArray(8, 'A'), server->localPort());
        QTRY_COMPARE(w->pcPort->cmbTcpServerIP->count(), 3);

        QVERIFY(host.SearchFindsBothDevices());   // checks the list and box are cleared at the click
        QCOMPARE(w->pcPort->SearchServer, server);
        QCOMPARE(qApp->findChildren<QUdpSocket*>("SearchServer", Qt::FindDirectChildrenOnly).size(), 1);
        QVERIFY(!w->pcPort->SearchIPList.contains(LateAddress));
    }

    void busyDevicePortStillSearches()
    {
        REQUIRE_LAB();
        ProgramHost host(lab.Ns("prog"));
        QVERIFY(host.in.Ok());
        // Another program holds 988 (the same happens without the capability
        // to bind ports below 1024).
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 988, QAbstractSocket::DontShareAddress));
        // The emulated devices answer the sender's port, so they are heard.
        QVERIFY(host.SearchFindsBothDevices());
        TfrmModule* w = host.w;
        QVERIFY(w->pcPort->SearchServer->localPort() != 988);
        QCOMPARE(w->edStatus->text(),
                 QString("Search: port 988 unavailable; devices that answer to port 988 will not be heard."));
    }
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
