#pragma once
// Runs the device emulator (delk-emu) for a test: TCP on a free loopback port
// and a pseudo-terminal, plus whatever extra arguments the test gives, and
// talks to its control channel. See tools/emulator/README.md for the commands.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class Emulator {
public:
    Emulator() = default;
    ~Emulator() { Stop(); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Starts the emulator and waits up to 5 s for its LISTEN line.
    bool Start(const QStringList& extraArgs = {});
    void Stop();

    quint16 TcpPort() const { return tcpPort_; }
    QString PtyPath() const { return ptyPath_; }
    quint16 UdpPort() const { return udpPort_; }

    // Sends one control command and returns its answer line ("OK ..." or
    // "ERR ..."); "ERR timeout" when none comes within 5 s.
    QString Control(const QString& line);
    // The last complete request frame the emulator received (empty if none).
    QByteArray LastRequest();

private:
    QString ReadLine(int timeoutMs);
    QProcess process_;
    quint16 tcpPort_ = 0;
    quint16 udpPort_ = 0;
    QString ptyPath_;
};
