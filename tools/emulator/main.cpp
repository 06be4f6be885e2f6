// delk-emu: plays an RFID / fingerprint / door-controller device on TCP, on a
// pseudo-terminal and on UDP (device search), driven by a control channel on
// standard input. See README.md beside this file.
#include "bytes.h"
#include "control.h"
#include "device.h"
#include "responder.h"
#include "transport.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace emu;

namespace {

// Returns 2 so that main can report a problem and leave in one expression, return Fail(...). The
// text goes to stderr because stdout belongs to the control channel.
int Fail(const QString& message)
{
    std::fprintf(stderr, "delk-emu: %s\n", qPrintable(message));
    return 2;
}

// A port option: a number 0-65535 (0 picks a free port) or "-" for none.
bool ParsePort(const QString& text, std::optional<quint16>* port)
{
    // An empty optional means no port at all, which differs from 0, a real request for a free one.
    if (text == QLatin1String("-")) {
        port->reset();
        return true;
    }
    bool ok = false;
    const uint v = text.toUInt(&ok, 10);
    // The range is checked on the wider uint, before the cast: 70000 parses well but as a quint16
    // would become 4464. On failure *port keeps its old value.
    if (!ok || v > 0xFFFF) return false;
    *port = quint16(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("delk-emu"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Emulated DELK device with a control channel on stdin/stdout."));
    parser.addHelpOption();
    const QCommandLineOption tcpOpt(QStringLiteral("tcp"), QStringLiteral("TCP port (0: any free port, -: none)."), QStringLiteral("port"), QStringLiteral("5001"));
    const QCommandLineOption bindOpt(QStringLiteral("bind"), QStringLiteral("TCP address."), QStringLiteral("addr"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption ptyOpt(QStringLiteral("pty"), QStringLiteral("Serve the device on a pseudo-terminal too."));
    const QCommandLineOption udpOpt(QStringLiteral("udp"), QStringLiteral("UDP port of the device search (0: any free port)."), QStringLiteral("port"), QStringLiteral("-"));
    const QCommandLineOption udpBindOpt(QStringLiteral("udp-bind"), QStringLiteral("UDP address."), QStringLiteral("addr"), QStringLiteral("127.0.0.1"));
    // One row ties a hexadecimal option to its largest value and to the device field it sets. The
    // same table registers the options and later stores them, so a new option needs only a new
    // row.
    struct HexOption { QCommandLineOption option; quint32 max; std::function<void(Device&, quint32)> store; };
    const HexOption hexOptions[] = {
        {{QStringLiteral("model"), QStringLiteral("Model code (hex)."), QStringLiteral("hex")}, 0xFFFF, [](Device& d, quint32 v) { d.model = quint16(v); }},
        {{QStringLiteral("serial"), QStringLiteral("Serial number (hex)."), QStringLiteral("hex")}, 0xFFFFFFFF, [](Device& d, quint32 v) { d.serial = v; }},
        {{QStringLiteral("version"), QStringLiteral("Firmware version (hex)."), QStringLiteral("hex")}, 0xFFFF, [](Device& d, quint32 v) { d.version = quint16(v); }},
        {{QStringLiteral("fram"), QStringLiteral("FRAM figure (hex)."), QStringLiteral("hex")}, 0xFFFFFFFF, [](Device& d, quint32 v) { d.fram = v; }},
        {{QStringLiteral("flash"), QStringLiteral("FLASH figure (hex)."), QStringLiteral("hex")}, 0xFFFFFFFF, [](Device& d, quint32 v) { d.flash = v; }},
    };
    const QCommandLineOption idOpt(QStringLiteral("id"), QStringLiteral("Device ID (decimal)."), QStringLiteral("n"));
    parser.addOptions({tcpOpt, bindOpt, ptyOpt, udpOpt, udpBindOpt, idOpt});
    for (const HexOption& h : hexOptions) parser.addOption(h.option);
    // Ends the process itself on --help or an unknown option, so the code below sees only a
    // well-formed command line.
    parser.process(app);

    Device device;
    for (const HexOption& h : hexOptions) {
        // An option not given leaves the field as Device set it up.
        if (!parser.isSet(h.option)) continue;
        const auto v = ParseHexNumber(parser.value(h.option), h.max);
        if (!v) return Fail(QStringLiteral("--%1 needs a hexadecimal number").arg(h.option.names().first()));
        h.store(device, *v);
    }
    if (parser.isSet(idOpt)) {
        bool ok = false;
        const uint id = parser.value(idOpt).toUInt(&ok, 10);
        if (!ok || id > 0xFFFF) return Fail(QStringLiteral("--id needs a decimal number 0-65535"));
        device.deviceId = quint16(id);
    }
    std::optional<quint16> tcpPort, udpPort;
    // value() falls back on the option's default, so without arguments TCP gets 5001 and UDP, with
    // "-", stays off.
    if (!ParsePort(parser.value(tcpOpt), &tcpPort)) return Fail(QStringLiteral("--tcp needs a port number or -"));
    if (!ParsePort(parser.value(udpOpt), &udpPort)) return Fail(QStringLiteral("--udp needs a port number or -"));
    const QHostAddress bindAddress(parser.value(bindOpt));
    const QHostAddress udpAddress(parser.value(udpBindOpt));
    // QHostAddress takes only literal addresses, so a host name such as localhost is null and
    // refused here. Both are checked even when their service is off.
    if (bindAddress.isNull() || udpAddress.isNull()) return Fail(QStringLiteral("--bind and --udp-bind need an IP address"));

    // The objects from here on refer to device and to each other; locals are destroyed in reverse
    // order, so keep each one declared after those it uses.
    Responder responder(device);
    SearchSettings search;
    Endpoints endpoints;
    QString error;

    TcpService tcp(responder, &app);
    if (tcpPort) {
        if (!tcp.Listen(bindAddress, *tcpPort, &error)) return Fail(error);
        // The port is asked of the service, not copied from the option, since 0 would not tell a
        // client where to connect.
        endpoints.tcp = QString::number(tcp.Port());
    }
    PtyService pty(responder, &app);
    if (parser.isSet(ptyOpt)) {
        if (!pty.Open(&error)) return Fail(error);
        endpoints.pty = pty.SlavePath();
    }
    // Built after Listen because it is given the TCP port in use, or 0 when TCP is off.
    SearchService searchService(device, search, tcpPort ? tcp.Port() : 0, &app);
    if (udpPort) {
        if (!searchService.Bind(udpAddress, *udpPort, &error)) return Fail(error);
        endpoints.udp = QString::number(searchService.Port());
    }

    ControlChannel control(device, responder, search, endpoints);
    // Both callbacks capture locals by reference, which holds because tcp and pty are declared
    // before control and so outlive it.
    control.dropTcp = [&tcp] { return tcp.DropClients(); };
    control.hangUpPty = [&pty] { return pty.HangUp(); };
    ControlInput input(control, &app);
    // Written only once every requested endpoint is open, so whoever started the program can wait
    // for this line before connecting.
    ControlInput::WriteLine(QStringLiteral("LISTEN tcp=%1 pty=%2 udp=%3").arg(endpoints.tcp, endpoints.pty, endpoints.udp));
    return app.exec();
}
