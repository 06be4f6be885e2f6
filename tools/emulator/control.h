#pragma once
// The control channel: one text command per line, one answer line each
// ("OK ..." or "ERR reason"). Tests and people use it to set the device's
// state, to read what the device received and to switch faults on and off.
// Pure text in, text out; the transports own the streams. Feature files add
// their own commands through the Registry (registry.h).
#include "device.h"
#include "registry.h"
#include "responder.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace emu {

struct SearchSettings {
    bool enabled = true;     // answer the search probe
    bool target988 = false;  // answer to port 988 of the sender instead of its own port
};

// What the emulator listens on, as the LISTEN line and "status" show it.
struct Endpoints {
    QString tcp = QStringLiteral("-");
    QString pty = QStringLiteral("-");
    QString udp = QStringLiteral("-");
};

class ControlChannel {
public:
    ControlChannel(Device& device, Responder& responder, SearchSettings& search, const Endpoints& endpoints);

    QString Execute(const QString& line);
    bool QuitRequested() const { return quit_; }

    // The device's own end of its links, set by the transports: closes every
    // TCP connection (answers how many), hangs up the pseudo-terminal (false:
    // none is served).
    std::function<int()> dropTcp;
    std::function<bool()> hangUpPty;

private:
    QString Status() const;
    QString Set(const QStringList& a, const QString& line);
    QString Get(const QStringList& a, const QString& line);
    QString Fault(const QStringList& a);
    QString Reply(const QStringList& a);
    QString Cipher(const QStringList& a);
    QString Search(const QStringList& a);
    QString Drop(const QStringList& a);

    ControlContext context_;
    Device& device_;
    Responder& responder_;
    SearchSettings& search_;
    const Endpoints& endpoints_;
    bool quit_ = false;
};

} // namespace emu
