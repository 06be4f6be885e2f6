#pragma once
// The emulator's ways in and out: the TCP server, the pseudo-terminal, the UDP
// device search and the control channel on standard input and output. Each
// byte link gets its own LinkSession, which hands frames to the Responder.
#include "control.h"
#include "responder.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>

class QSocketNotifier;
class QTcpServer;
class QUdpSocket;

namespace emu {

using WriteFn = std::function<void(const QByteArray&)>;

// Sends the transmissions of one link in order, each after its delay and with
// its pieces spaced apart; a reply never overtakes an earlier one.
class PacedWriter : public QObject {
public:
    PacedWriter(WriteFn write, std::function<void()> close, QObject* parent);
    void Schedule(const Transmission& t);
private:
    void Flush();
    struct Piece { qint64 dueNs; QByteArray bytes; bool close = false; };
    WriteFn write_;
    std::function<void()> close_;
    QList<Piece> queue_;
    qint64 lastDueNs_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
};

// The device on one byte stream: received bytes in, replies out.
class LinkSession : public QObject {
public:
    // close ends the link (a transmission's closeAfter).
    LinkSession(Responder& responder, WriteFn write, std::function<void()> close, QObject* parent);
    void Receive(const QByteArray& bytes);
private:
    Responder& responder_;
    wire::RequestReader reader_;
    PacedWriter writer_;
    QElapsedTimer clock_;
};

// Any number of clients at a time, each with its own session.
class TcpService : public QObject {
public:
    TcpService(Responder& responder, QObject* parent);
    bool Listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 Port() const;
    // Closes every connection; returns how many there were.
    int DropClients();
private:
    void Accept();
    Responder& responder_;
    QTcpServer* server_;
};

// A pseudo-terminal pair in raw mode; the device sits on the master side and
// the program opens the slave path like a serial port. The emulator keeps the
// slave open itself so that the master stays usable while no client has it.
class PtyService : public QObject {
public:
    PtyService(Responder& responder, QObject* parent);
    ~PtyService() override;
    bool Open(QString* error);
    QString SlavePath() const { return slavePath_; }
    // Closes both sides the emulator holds: the program's side then reads an
    // error. False when no pseudo-terminal is served.
    bool HangUp();
private:
    void ReadMaster();
    void Write(const QByteArray& bytes);
    void WriteMaster();
    Responder& responder_;
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    QByteArray pending_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    LinkSession* session_ = nullptr;
};

// Answers the search probe "ZAV" with the device's identity.
class SearchService : public QObject {
public:
    SearchService(const Device& device, const SearchSettings& settings, quint16 tcpPort, QObject* parent);
    bool Bind(const QHostAddress& address, quint16 port, QString* error);
    quint16 Port() const;
    static constexpr quint16 DeviceSearchPort = 988;
private:
    void Read();
    QByteArray Answer() const;
    const Device& device_;
    const SearchSettings& settings_;
    quint16 tcpPort_;
    QUdpSocket* socket_;
};

// Control commands from standard input, answers on standard output. End of
// input from a pipe or terminal ends the emulator, so it never outlives the
// test that started it; input from /dev/null or a file is simply not read.
class ControlInput : public QObject {
public:
    ControlInput(ControlChannel& channel, QObject* parent);
    static void WriteLine(const QString& line);
private:
    void Read();
    ControlChannel& channel_;
    QSocketNotifier* notifier_;
    QByteArray buf_;
};

} // namespace emu
