/*
 * Connects the emulator to the outside through TCP, a pseudo-terminal, UDP search probes and
 * control lines on standard input, all driven by Qt's event loop. On the first two, received bytes
 * go through a LinkSession, which extracts requests, asks the Responder and hands each
 * Transmission to its PacedWriter for timed sending. Sessions have their own reader and writer but
 * share the service's Responder, so faults and one-shot settings act across its connections.
 */
#include "transport.h"

#include "bytes.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace emu {

// ---- PacedWriter ----

PacedWriter::PacedWriter(WriteFn write, std::function<void()> close, QObject* parent)
    : QObject(parent), write_(std::move(write)), close_(std::move(close))
{
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { Flush(); });
}

void PacedWriter::Schedule(const Transmission& t)
{
    constexpr qint64 NsPerMs = 1000000;
    // Starting no earlier than lastDueNs_ keeps replies in order. If one reply is due at 100 ms
    // and another with no delay is scheduled at 10 ms, the second also gets 100 ms; with three
    // pieces 5 ms apart the first would end at 110 ms, and the second would wait until then.
    qint64 due = std::max(clock_.nsecsElapsed() + t.delayMs * NsPerMs, lastDueNs_);
    for (const QByteArray& piece : t.pieces) {
        queue_.append({due, piece});
        lastDueNs_ = due;
        due += t.gapMs * NsPerMs;
    }
    // The close marker shares the last piece's due time and is queued behind it, so the link
    // closes only after that piece was written.
    if (t.closeAfter) queue_.append({lastDueNs_, {}, true});
    Flush();
}

// Sends what is due and sleeps until the next piece; a piece never leaves
// before its time, so a delay of n ms is at least n ms.
void PacedWriter::Flush()
{
    while (!queue_.isEmpty() && queue_.first().dueNs <= clock_.nsecsElapsed()) {
        const Piece piece = queue_.takeFirst();
        if (!piece.close) {
            write_(piece.bytes);
            continue;
        }
        queue_.clear();   // nothing goes out after the link closed
        close_();
        return;
    }
    // Rounds up to whole milliseconds, so 1.2 ms left becomes a 2 ms timer; rounding down would
    // wake too early. Starting the timer again replaces the earlier wait, so one timer serves the
    // whole queue.
    if (!queue_.isEmpty()) timer_.start(int((queue_.first().dueNs - clock_.nsecsElapsed() + 999999) / 1000000));
}

// ---- LinkSession ----

LinkSession::LinkSession(Responder& responder, WriteFn write, std::function<void()> close, QObject* parent)
    : QObject(parent), responder_(responder), writer_(std::move(write), std::move(close), this)
{
    clock_.start();
}

void LinkSession::Receive(const QByteArray& bytes)
{
    // One chunk can complete several requests; their replies queue in the same order. A request
    // without an answer schedules nothing.
    for (const wire::Request& request : reader_.Feed(bytes, clock_.elapsed()))
        if (const auto t = responder_.Answer(request)) writer_.Schedule(*t);
}

// ---- TcpService ----

TcpService::TcpService(Responder& responder, QObject* parent)
    : QObject(parent), responder_(responder), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, [this] { Accept(); });
}

bool TcpService::Listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (server_->listen(address, port)) return true;
    *error = QStringLiteral("TCP %1:%2: %3").arg(address.toString()).arg(port).arg(server_->errorString());
    return false;
}

// The port actually bound, which matters when Listen was given 0 and the system chose one.
quint16 TcpService::Port() const { return server_->serverPort(); }

void TcpService::Accept()
{
    // One newConnection signal may stand for several waiting clients, hence the loop.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Pieces of a split reply must leave one by one, not wait for each other.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The socket is the session's parent, so both go together and the callbacks cannot outlive
        // the socket they capture.
        auto* session = new LinkSession(
            responder_,
            [socket](const QByteArray& b) {
                socket->write(b);
                socket->flush();
            },
            [socket] { socket->disconnectFromHost(); }, socket);
        connect(socket, &QTcpSocket::readyRead, session, [socket, session] { session->Receive(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

int TcpService::DropClients()
{
    int n = 0;
    // Accepted sockets are children of the server. Those already disconnected may still be
    // awaiting deleteLater, so they are skipped and not counted.
    for (QTcpSocket* socket : server_->findChildren<QTcpSocket*>()) {
        if (socket->state() == QAbstractSocket::UnconnectedState) continue;
        socket->disconnectFromHost();
        ++n;
    }
    return n;
}

// ---- PtyService ----

PtyService::PtyService(Responder& responder, QObject* parent) : QObject(parent), responder_(responder) {}

PtyService::~PtyService()
{
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

bool PtyService::Open(QString* error)
{
    // Non-blocking, because ReadMaster and WriteMaster run in the event loop and must return when
    // the terminal has nothing to give or take.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    const char* name = master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0 ? ::ptsname(master_) : nullptr;
    // Keeping our own slave descriptor open means the master does not fail with an I/O error each
    // time a client program closes its end.
    if (name) slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) {
        *error = QStringLiteral("pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Raw: no echo, no line editing, no translation of CR/LF or flow-control bytes.
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(slave_, TCSANOW, &tio);
    slavePath_ = QString::fromLocal8Bit(name);

    session_ = new LinkSession(responder_, [this](const QByteArray& b) { Write(b); }, 
                                 // After the notifier's own handler: HangUp deletes it.
                                 [this] { QMetaObject::invokeMethod(this, [this] { HangUp(); }, Qt::QueuedConnection); },
                                 this);
    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, [this] { ReadMaster(); });
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    // The master is writable nearly all the time, so this notifier would fire constantly;
    // WriteMaster enables it only while bytes are left over.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { WriteMaster(); });
    return true;
}

// Returns false when there is nothing open, so a repeated call is harmless. The notifiers go
// before the descriptors they watch are closed, and bytes not yet written are discarded. The
// session stays, which is why Write tests master_.
bool PtyService::HangUp()
{
    if (master_ < 0) return false;
    delete readNotifier_;
    delete writeNotifier_;
    readNotifier_ = writeNotifier_ = nullptr;
    ::close(slave_);
    ::close(master_);
    slave_ = master_ = -1;
    pending_.clear();
    return true;
}

void PtyService::ReadMaster()
{
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    // EAGAIN and EINTR just mean trying again later. Any other error turns the notifier off, since
    // a failed descriptor can stay ready and wake the loop without end.
    if (n > 0) session_->Receive(QByteArray(buf, int(n)));
    else if (n < 0 && errno != EAGAIN && errno != EINTR) readNotifier_->setEnabled(false);
}

void PtyService::Write(const QByteArray& bytes)
{
    if (master_ < 0) return;   // hung up
    pending_.append(bytes);
    WriteMaster();
}

// Writes what the terminal takes now; the rest waits until it can take more.
void PtyService::WriteMaster()
{
    while (!pending_.isEmpty()) {
        const ssize_t n = ::write(master_, pending_.constData(), size_t(pending_.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // A write may be partial: if 60 of 100 bytes are taken, the other 40 stay at the front for
        // the next attempt.
        pending_.remove(0, n);
    }
    writeNotifier_->setEnabled(!pending_.isEmpty());
}

// ---- SearchService ----

SearchService::SearchService(const Device& device, const SearchSettings& settings, quint16 tcpPort, QObject* parent)
    : QObject(parent), device_(device), settings_(settings), tcpPort_(tcpPort), socket_(new QUdpSocket(this))
{
    connect(socket_, &QUdpSocket::readyRead, this, [this] { Read(); });
}

bool SearchService::Bind(const QHostAddress& address, quint16 port, QString* error)
{
    // Shared, so that a device on 127.0.0.2:988 can live beside a program on port 988.
    if (socket_->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) return true;
    *error = QStringLiteral("UDP %1:%2: %3").arg(address.toString()).arg(port).arg(socket_->errorString());
    return false;
}

quint16 SearchService::Port() const { return socket_->localPort(); }

// Model (2), serial number (4), device ID (2), IPv4 address (4), TCP port (2),
// firmware version (2).
QByteArray SearchService::Answer() const
{
    // The offsets are the running sums of the field widths: 0, 2, 6, 8, 12 and 14, ending at 16.
    QByteArray a(16, '\0');
    PutBe16(a, 0, device_.model);
    PutBe32(a, 2, device_.serial);
    PutBe16(a, 6, device_.deviceId);
    PutBe32(a, 8, socket_->localAddress().toIPv4Address());
    PutBe16(a, 12, tcpPort_);
    PutBe16(a, 14, device_.version);
    return a;
}

void SearchService::Read()
{
    while (socket_->hasPendingDatagrams()) {
        // Taken off the socket even when search is disabled, because Qt signals readyRead again
        // only after the waiting datagram has been read.
        const QNetworkDatagram probe = socket_->receiveDatagram();
        if (!settings_.enabled || probe.data() != "ZAV" || probe.senderAddress().isNull()) continue;
        const quint16 port = settings_.target988 ? DeviceSearchPort : quint16(probe.senderPort());
        socket_->writeDatagram(Answer(), probe.senderAddress(), port);
    }
}

// ---- ControlInput ----

ControlInput::ControlInput(ControlChannel& channel, QObject* parent)
    : QObject(parent), channel_(channel), notifier_(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
}

void ControlInput::WriteLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Standard output is buffered when it is a pipe, so without the flush a program waiting for
    // the answer would not see it.
    std::fflush(stdout);
}

void ControlInput::Read()
{
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        notifier_->setEnabled(false);
        struct stat st {};
        // End of input on a terminal, pipe or socket means the controlling side has gone, so the
        // emulator quits. A regular file or /dev/null simply runs out, and the emulator keeps
        // serving without control input.
        const bool fromPeer = ::isatty(STDIN_FILENO) || (::fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)));
        if (fromPeer) QCoreApplication::quit();
        return;
    }
    buf_.append(chunk, int(n));
    qsizetype end;
    // Lines are cut at the newline byte before decoding, so a UTF-8 character split between two
    // reads stays whole. After "get door\nset se" one command runs and "set se" waits for the
    // rest.
    while ((end = buf_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(buf_.left(end)).trimmed();
        buf_.remove(0, end + 1);
        WriteLine(channel_.Execute(line));
        // The answer is already written at this point. quit() only asks the event loop to end, so
        // the notifier is disabled and the remaining buffered lines are not executed.
        if (channel_.QuitRequested()) {
            notifier_->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
    }
}

} // namespace emu
