#include "link/search_address.h"

#include <QNetworkInterface>

namespace delk {

SearchSettings& SearchConfig()
{
    static SearchSettings settings;
    return settings;
}

std::optional<QHostAddress> PickHostAddress(const QList<InterfaceInfo>& interfaces, const QString& onlyName)
{
    for (const InterfaceInfo& ifc : interfaces) {
        if (!onlyName.isEmpty() && ifc.name != onlyName) continue;
        if (!ifc.up || !ifc.running || ifc.loopback) continue;
        for (const QHostAddress& a : ifc.addresses)
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a;
    }
    return std::nullopt;
}

QList<InterfaceInfo> HostInterfaces()
{
    QList<InterfaceInfo> list;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        InterfaceInfo info;
        info.name = ni.name();
        const QNetworkInterface::InterfaceFlags f = ni.flags();
        info.up = f.testFlag(QNetworkInterface::IsUp);
        info.running = f.testFlag(QNetworkInterface::IsRunning);
        info.loopback = f.testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& e : ni.addressEntries()) info.addresses.append(e.ip());
        list.append(info);
    }
    return list;
}

QHostAddress SearchBroadcastAddress(const QHostAddress& host)
{
    // Built from the numbers, never from a text such as "192.168.001.255",
    // whose zero-padded octets a parser could take for octal.
    return QHostAddress((host.toIPv4Address() & 0xFFFFFF00u) | 0xFFu);
}

std::optional<QString> SearchAnswerAddress(const QHostAddress& sender, int senderPort, const QByteArray& answer,
                                           int devicePort)
{
    if (senderPort != devicePort || answer.size() < SearchMinAnswerBytes) return std::nullopt;
    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : sender.toString();
}

} // namespace delk
