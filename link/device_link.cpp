// The device link: ports, the exchange of one command, the reply state and
// the busy state.
#include "link/device_link.h"

#include "app/module_texts.h"
#include "link/mode_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace delk {

namespace {

// True when fd is the slave side of a pseudo-terminal (a device emulator or a
// terminal program), recognised by its device number.
bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

} // namespace

bool OpenSerialPort(QSerialPort* port, const QString& name, const QString& modeText, QString* error)
{
    SerialMode mode;
    // The mode text comes from the page's lists; one they cannot make has no reason to show.
    if (!ParseModeText(modeText, &mode, nullptr)) return false;
    port->setPortName(name);
    if (!port->open(QIODevice::ReadWrite)) {
        if (error) *error = port->errorString();
        return false;
    }
    const QSerialPort::Parity parity = mode.parity == 'N' ? QSerialPort::NoParity
                                     : mode.parity == 'O' ? QSerialPort::OddParity
                                     : mode.parity == 'E' ? QSerialPort::EvenParity
                                     : mode.parity == 'M' ? QSerialPort::MarkParity : QSerialPort::SpaceParity;
    const bool ok = port->setBaudRate(mode.baud) && port->setParity(parity) &&
                    port->setDataBits(QSerialPort::DataBits(mode.dataBits)) &&
                    port->setStopBits(mode.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                    port->setFlowControl(QSerialPort::NoFlowControl);
    // A pseudo-terminal has no line: it keeps none of the line settings, and
    // that is no reason to refuse it.
    if (!ok && !IsPseudoTerminal(int(port->handle()))) {
        if (error) *error = port->errorString();
        port->close();
        return false;
    }
    port->clear(QSerialPort::Output);
    port->clear(QSerialPort::Input);
    return true;
}

QString DecimalHostText(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = dotted.match(t);
    if (!m.hasMatch()) return t;
    QStringList parts;
    for (int i = 1; i <= 4; ++i) parts << QString::number(m.captured(i).toInt());
    return parts.join(QLatin1Char('.'));
}

int LeadingPortNumber(const QString& text)
{
    const QByteArray t = text.toLatin1();
    int i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    long long v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 1000000) v = v * 10 + (t[i++] - '0');
    if (negative || v > 65535) return 0;
    return int(v);
}


QString ResponseText(const QByteArray& frame, const QString& note)
{
    return frame.isEmpty() ? note : HexPairs(frame) + note;
}

DeviceLink::DeviceLink(QObject* parent) : QObject(parent) { eventsHandled_.start(); }

void DeviceLink::HandleEvents()
{
    QCoreApplication::processEvents(holdInput_ ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    eventsHandled_.restart();
}

void DeviceLink::Wait(QIODevice* dev, int ms)
{
    if (ms <= 0) return;
    QElapsedTimer clock;
    clock.start();
    bytesArrived_ = false;
    for (;;) {
        if (eventsHandled_.elapsed() >= EventSliceMs) HandleEvents();
        if (dev && (bytesArrived_ || Port() != dev || dev->bytesAvailable() > 0)) return;
        const qint64 left = ms - clock.elapsed();
        if (left <= 0) return;
        const int slice = int(qBound<qint64>(1, qMin<qint64>(left, EventSliceMs - eventsHandled_.elapsed()), left));
        if (!dev) {
            timespec pause{slice / 1000, long(slice % 1000) * 1000000L};
            nanosleep(&pause, nullptr);
            continue;
        }
        // The port's own wait sleeps in poll(2) and takes the bytes in
        // (readyRead) or finds the link gone (PeerLost), as its notifier
        // would; the time-out it reports is no fault (Adopt).
        if (dev == tcp_.data()) tcp_->waitForReadyRead(slice);
        else com_->waitForReadyRead(slice);
    }
}

DeviceLink::~DeviceLink() { Close(); }

QIODevice* DeviceLink::Port() const
{
    if (tcp_) return tcp_.data();
    if (com_) return com_.data();
    return nullptr;
}

// The port's own buffer is bounded, and input that arrives while no command
// waits for it is dropped as it arrives: a peer that streams data nobody
// asked for can neither grow the program nor feed a later command's reply.
void DeviceLink::Adopt(QIODevice* port)
{
    if (auto* s = qobject_cast<QTcpSocket*>(port)) s->setReadBufferSize(InputBufferLimit);
    if (auto* s = qobject_cast<QSerialPort*>(port)) s->setReadBufferSize(InputBufferLimit);
    connect(port, &QIODevice::readyRead, this, [this] {
        if (collecting_) bytesArrived_ = true;
        else DiscardUnasked();
    });
    // The device closing the connection, or a port that fails, ends the link.
    if (auto* s = qobject_cast<QTcpSocket*>(port)) {
        connect(s, &QTcpSocket::disconnected, this, [this, s] { PeerLost(s->errorString()); });
        // A wait for bytes that timed out is no fault of the link.
        connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::SocketTimeoutError) PeerLost(s->errorString());
        });
    }
    if (auto* s = qobject_cast<QSerialPort*>(port)) {
        connect(s, &QSerialPort::errorOccurred, this, [this, s](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::WriteError)
                PeerLost(s->errorString());
        });
    }
    connect(port, &QIODevice::aboutToClose, this, [this] { bytesArrived_ = true; });
    PortOpen = 1;
}

void DeviceLink::PeerLost(const QString& reason)
{
    QIODevice* dev = Port();
    if (!dev) return;
    const bool tcp = TcpConnected();
    // A reply that came just before the end still counts.
    lostWithReply_ = false;
    if (collecting_) {
        while (dev->bytesAvailable() > 0) {
            const QByteArray chunk = dev->read(ReadChunk);
            if (chunk.isEmpty()) break;
            if (rx_.Feed(chunk)) {
                lostWithReply_ = true;
                break;
            }
        }
    }
    Close();
    // A polling loop has nothing left to poll.
    if (LoopRunning) LoopStopFlag = 1;
    lostPending_ = true;
    lostTcp_ = tcp;
    lostReason_ = reason;
    WhenIdle([this] {
        if (!lostPending_) return;   // the window opened or closed a port meanwhile
        lostPending_ = false;
        if (view.linkLost) view.linkLost(lostTcp_, lostReason_);
    });
}

void DeviceLink::EndLongTask()
{
    if (longTasks_ > 0 && --longTasks_ == 0 && view.longTaskEnded) view.longTaskEnded();
    ScheduleIdleWork();
}

void DeviceLink::WhenIdle(std::function<void()> f)
{
    idleWork_.append(std::move(f));
    ScheduleIdleWork();
}

void DeviceLink::ScheduleIdleWork()
{
    if (idleWork_.isEmpty() || idleScheduled_ || Busy()) return;
    idleScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        idleScheduled_ = false;
        RunIdleWork();
    });
}

void DeviceLink::RunIdleWork()
{
    // Work that makes the link busy again leaves the rest for the next idle moment.
    while (!idleWork_.isEmpty() && !Busy()) idleWork_.takeFirst()();
}

void DeviceLink::DiscardUnasked()
{
    QIODevice* dev = Port();
    if (!dev) return;
    char scratch[4096];
    qint64 n;
    while ((n = dev->read(scratch, sizeof scratch)) > 0) discarded_ += quint64(n);
}

bool DeviceLink::OpenTcp(const QString& host, quint16 port, int timeoutMs)
{
    Close();
    openError_.clear();
    if (port == 0) return false;
    auto* socket = new QTcpSocket(this);
    socket->setObjectName(QStringLiteral("TcpSocket"));
    // Connect without freezing the window, and never longer than the limit.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    commandWaiting_ = true;
    socket->connectToHost(DecimalHostText(host), port);
    limit.start(timeoutMs);
    if (socket->state() != QAbstractSocket::ConnectedState && socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    commandWaiting_ = false;
    if (socket->state() != QAbstractSocket::ConnectedState) {
        openError_ = socket->error() == QAbstractSocket::UnknownSocketError ? QString() : socket->errorString();
        socket->abort();
        socket->deleteLater();
        return false;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    tcp_ = socket;
    Adopt(socket);
    return true;
}

bool DeviceLink::OpenSerial(const QString& name, const QString& modeText)
{
    Close();
    openError_.clear();
    auto* port = new QSerialPort(this);
    port->setObjectName(QStringLiteral("ComHandle"));
    if (!OpenSerialPort(port, name, modeText, &openError_)) {
        delete port;
        return false;
    }
    com_ = port;
    Adopt(port);
    return true;
}

void DeviceLink::Close()
{
    if (tcp_) {
        QTcpSocket* s = tcp_.data();
        tcp_.clear();
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    if (com_) {
        QSerialPort* p = com_.data();
        com_.clear();
        p->disconnect(this);
        p->clear();
        p->close();
        p->deleteLater();
    }
    PortOpen = 0;
    lostPending_ = false;
}

quint8 DeviceLink::Transact(quint16 command, const quint8* data, int length, int timeoutMs)
{
    ShowResponse({});
    ReplyArrived = false;

    // A request must fit the frame buffer after its 7 header bytes.
    // A PIN option whose text does not convert abandons the command.
    if (RequestPinBad) return 0;
    if (length < 0 || length > FrameBufferSize - 7 - (RequestPin ? 2 : 0)) return 0;
    const QByteArray frame = BuildCommandFrame(command, data, length, RequestPin);
    ReplyDataLength = 0;
    rx_.Reset();
    ShowRequest(frame);

    QIODevice* dev = Port();
    if (!dev) return 0;
    const bool tcp = TcpConnected();
    lostWithReply_ = false;
    // Input left over from an earlier exchange belongs to no reply of ours:
    // what the system already holds for the socket is taken in and dropped
    // too, since no event may have run since it arrived.
    DiscardUnasked();
    if (tcp_) {
        const qintptr fd = tcp_->socketDescriptor();
        char scratch[4096];
        ssize_t n;
        while (fd >= 0 && (n = ::recv(int(fd), scratch, sizeof scratch, MSG_DONTWAIT)) > 0) discarded_ += quint64(n);
    }
    if (com_) com_->clear(QSerialPort::Input);

    collecting_ = true;
    // Outside a long task the user's input waits until the exchange has
    // ended, or has lasted HoldInputMs and the window has locked its pages.
    holdInput_ = !LongTaskRunning();
    struct Collecting {
        bool& flag;
        bool& hold;
        ~Collecting() { flag = hold = false; }
    } collecting{collecting_, holdInput_};

    // The frame goes straight to the descriptor while the port holds nothing
    // unwritten (what it does not take goes through the port), so a request
    // does not switch the port's write notifier on and off.
    const int fd = tcp ? int(tcp_->socketDescriptor()) : int(com_->handle());
    qint64 sent = 0;
    if (fd >= 0 && dev->bytesToWrite() == 0) {
        const ssize_t n = tcp ? ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL)
                              : ::write(fd, frame.constData(), size_t(frame.size()));
        if (n > 0) sent = n;
    }
    if (sent < frame.size()) {
        dev->write(frame.constData() + sent, frame.size() - sent);
        if (tcp) tcp_->flush();
        else com_->flush();
    }
    if (tcp) Wait(nullptr, TcpSendPauseMs);

    const int limit = timeoutMs > 0 ? timeoutMs : DefaultReplyTimeout;
    ReplyLimitMs = limit;
    QElapsedTimer clock;
    clock.start();
    bool complete = false;
    // A slow reply shows the wait cursor until the exchange ends, however it ends.
    struct SlowWait {
        const LinkView& view;
        bool shown = false;
        ~SlowWait()
        {
            if (shown && view.waitCursor) view.waitCursor(false);
        }
    } slow{view};
    for (;;) {
        dev = Port();
        if (!dev) {
            // The link went away during the wait: the device closed it (with
            // or without the reply just before) or the window closed the port.
            complete = lostWithReply_;
            break;
        }
        // Take in what has arrived, a bounded piece at a time, and stop as
        // soon as a frame is complete or the time is up.
        while (dev->bytesAvailable() > 0) {
            char chunk[ReadChunk];
            const qint64 n = dev->read(chunk, ReadChunk);
            if (n <= 0) break;
            if (rx_.Feed(reinterpret_cast<const quint8*>(chunk), int(n))) {
                complete = true;
                break;
            }
            if (clock.elapsed() > limit) break;
        }
        if (complete) break;
        const qint64 elapsed = clock.elapsed();
        if (!slow.shown && elapsed >= SlowWaitMs && !LoopRunning && view.waitCursor) {
            slow.shown = true;
            view.waitCursor(true);
        }
        if (holdInput_ && elapsed >= HoldInputMs) {
            holdInput_ = false;
            if (view.waitLasting) view.waitLasting();
        }
        if (timeoutMs > 0 && view.waitProgress) view.waitProgress(int(elapsed / 100));
        if (elapsed > limit) {
            ShowNote(ModuleText(61));
            return 0;
        }
        // Wake at the deadline, at the next 100 ms step of the bar, or on data.
        const qint64 toDeadline = limit - elapsed + 1;
        qint64 toStep = timeoutMs > 0 ? 100 - elapsed % 100 : toDeadline;
        if (!slow.shown && elapsed < SlowWaitMs) toStep = qMin(toStep, SlowWaitMs - elapsed);
        if (holdInput_) toStep = qMin(toStep, HoldInputMs - elapsed);
        Wait(dev, int(qMin(toDeadline, toStep)));
    }
    if (!complete) {
        ShowNote(lostPending_ ? ModuleText(RowLinkLost) + QLatin1Char(' ') + lostReason_ : ModuleText(61));
        return 0;
    }
    // Whatever followed the reply in the same burst belongs to no command.
    if (dev) DiscardUnasked();
    ReplyArrived = true;

    ReplyKeys keys;
    keys.aes = AesKey;
    keys.vrs = VrsRxKey;
    keys.tcpLink = tcp;
    const UnpackedReply reply = UnpackReply(rx_.Frame(), rx_.Count(), command, keys);
    ReplyFlags = reply.flags;
    const QByteArray received(reinterpret_cast<const char*>(rx_.Frame()), rx_.Count());
    switch (reply.status) {
    case ReplyStatus::WrongCommand:
        ReplyDataLength = quint16(qMax(0, reply.lengthField - 4));
        return 0;
    case ReplyStatus::BadLayout:
        ShowResponse(received, QStringLiteral(" Frame length error!"));
        return 0;
    case ReplyStatus::EncryptCheck:
        ShowResponse(received, QLatin1Char(' ') + ModuleText(63));
        return 0;
    case ReplyStatus::CrcError:
        ShowResponse(received, QLatin1Char(' ') + ModuleText(62));
        return 0;
    case ReplyStatus::Ok:
    case ReplyStatus::DeviceError:
        break;
    }
    std::memcpy(ReplyData, reply.data.constData(), size_t(reply.data.size()));
    ReplyDataLength = quint16(reply.data.size());
    if (reply.status == ReplyStatus::DeviceError) {
        ShowResponse(received, DeviceErrorText(reply.flags, tcp));
        return 0;
    }
    ShowResponse(received);
    return 1;
}

quint8 DeviceLink::SendCommand(quint16 command, const quint8* data, int length, int timeoutMs)
{
    // One exchange at a time: a command asked for while another waits does not start.
    if (commandWaiting_) return 0;
    commandWaiting_ = true;
    if (view.waitStarted) view.waitStarted(timeoutMs);
    // The busy state ends and the window is unlocked whatever happens.
    struct Unlock {
        DeviceLink* link;
        int timeoutMs;
        ~Unlock()
        {
            link->commandWaiting_ = false;
            if (link->view.waitEnded) link->view.waitEnded(timeoutMs);
            link->ScheduleIdleWork();
        }
    } unlock{this, timeoutMs};
    return Transact(command, data, length, timeoutMs);
}

} // namespace delk
