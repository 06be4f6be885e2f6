// Datagrams that reach the device search: any sender address (IPv4, IPv6,
// IPv4-mapped), any port, any length. An answer is taken only from the
// devices' port and at its least length, and the address it lists must be
// one the TCP page can connect to: an address whose text reads back as itself.
// Input: a selector byte (address family, port), 16 address bytes, the datagram.
#include "link/search_address.h"

#include <QByteArray>
#include <QHostAddress>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 17 || size > 4096) return 0;
    const quint8 selector = data[0];
    QHostAddress sender;
    if (selector & 1) {
        Q_IPV6ADDR v6;
        std::memcpy(v6.c, data + 1, 16);
        sender = QHostAddress(v6);
    } else {
        sender = QHostAddress(quint32(data[1]) << 24 | quint32(data[2]) << 16 | quint32(data[3]) << 8 | data[4]);
    }
    const int senderPort = (selector & 2) ? SearchDevicePort : int(data[5]) << 8 | data[6];
    const QByteArray answer(reinterpret_cast<const char*>(data + 17), qsizetype(size - 17));

    const std::optional<QString> listed = SearchAnswerAddress(sender, senderPort, answer, SearchDevicePort);
    const bool isAnswer = senderPort == SearchDevicePort && answer.size() >= SearchMinAnswerBytes;
    if (bool(listed) != isAnswer) __builtin_trap();
    if (!listed) return 0;
    // The listed text names an address that lists as itself; an IPv4 sender
    // is listed as exactly its address.
    const QHostAddress back(*listed);
    if (back.isNull() || SearchAnswerAddress(back, senderPort, answer, SearchDevicePort) != listed) __builtin_trap();
    if (sender.protocol() == QAbstractSocket::IPv4Protocol && back != sender) __builtin_trap();
    return 0;
}
