#pragma once
// The device search's addresses and settings: which local address the search
// belongs to, where the "ZAV" probe goes, and which port the search listens on.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace delk {

// The network modules in the devices listen for the probe on this port and
// answer from it.
constexpr quint16 SearchDevicePort = 988;

// How the search is run. The defaults are the devices' port on both sides and
// the host's first usable interface; other values serve hosts with several
// interfaces and tests that must keep the probe off the real network.
struct SearchSettings {
    quint16 listenPort = SearchDevicePort;   // local port of the search socket
    quint16 probePort = SearchDevicePort;    // where the probe goes; answers must come from it
    QString interfaceName;                   // empty: the first usable interface
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
};

// The settings the search uses; change them before a search starts.
SearchSettings& SearchConfig();

// What the search needs to know of one network interface.
struct InterfaceInfo {
    QString name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    QList<QHostAddress> addresses;
};

// The host's own address for the search: the first IPv4 address of the first
// interface that is up, running and not the loopback, optionally only among
// interfaces of the given name. None when there is no such address.
std::optional<QHostAddress> PickHostAddress(const QList<InterfaceInfo>& interfaces, const QString& onlyName = {});

// The interfaces of this host, as QNetworkInterface lists them.
QList<InterfaceInfo> HostInterfaces();

// The search's broadcast address: the first three numbers of the host's IPv4
// address and 255 (the subnet is taken to be the host's /24).
QHostAddress SearchBroadcastAddress(const QHostAddress& host);

// A device answers the probe with at least this many bytes.
constexpr int SearchMinAnswerBytes = 8;

// The address of a device that answered the probe, as the address box shows
// it ("192.168.1.101", also when a dual-stack socket reports the sender
// IPv4-mapped); nothing when the datagram came from another port than
// devicePort or is too short to be an answer.
std::optional<QString> SearchAnswerAddress(const QHostAddress& sender, int senderPort, const QByteArray& answer,
                                           int devicePort);

} // namespace delk
