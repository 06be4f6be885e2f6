#pragma once
// The limit of the program's CPU time per item: a minimal client, without
// Qt's event loop, that does the same exchanges with the same pauses against
// the same emulator, on a plain loopback socket or the pseudo-terminal, with
// the project's frame code. The program's run is recorded (ExchangeRecorder:
// every request frame its link sent) and the client sends the same requests
// again, one at a time: drops what is left over, builds the frame, writes it,
// on TCP pauses TcpSendPauseMs as the devices expect, sleeps in poll(2) until
// the reply frame is complete and unpacks it. Its CPU time is measured with
// the same process CPU clock as the program's (bench::CpuMs), in the same
// run, so the ratio holds at any load.
#include "bench_common.h"
#include "link/device_link.h"
#include "link/frame.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <arpa/inet.h>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace bench {

// The request frames the link sends while the recorder lives, in order.
class ExchangeRecorder {
public:
    explicit ExchangeRecorder(delk::DeviceLink& link) : link_(link), shown_(link.view.showRequest)
    {
        link_.view.showRequest = [this](const QByteArray& frame) {
            frames.push_back(frame);
            if (shown_) shown_(frame);
        };
    }
    ~ExchangeRecorder() { link_.view.showRequest = shown_; }
    ExchangeRecorder(const ExchangeRecorder&) = delete;
    ExchangeRecorder& operator=(const ExchangeRecorder&) = delete;

    std::vector<QByteArray> frames;

private:
    delk::DeviceLink& link_;
    std::function<void(const QByteArray&)> shown_;
};

class MinimalClient {
public:
    MinimalClient() = default;
    ~MinimalClient() { Close(); }
    MinimalClient(const MinimalClient&) = delete;
    MinimalClient& operator=(const MinimalClient&) = delete;

    bool OpenTcp(quint16 port)
    {
        Close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Close(), false;
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        tcp_ = true;
        return true;
    }

    bool OpenPty(const QString& path)
    {
        Close();
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios tio{};
        if (fd_ < 0 || ::tcgetattr(fd_, &tio) != 0) return Close(), false;
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(fd_, TCSANOW, &tio);
        tcp_ = false;
        return true;
    }

    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // One exchange of the request `frame` as the program sent it. True when
    // a whole reply frame came back within timeoutMs.
    bool Exchange(const QByteArray& sent, int timeoutMs = 1000)
    {
        if (fd_ < 0 || sent.size() < 7) return false;
        const auto* s = reinterpret_cast<const quint8*>(sent.constData());
        const quint16 command = quint16((s[5] << 8) | s[6]);
        const QByteArray frame = delk::BuildCommandFrame(command, s + 7, int(sent.size()) - 7);
        char scratch[4096];
        while (::read(fd_, scratch, sizeof scratch) > 0) {
        }
        if (::write(fd_, frame.constData(), size_t(frame.size())) != frame.size()) return false;
        if (tcp_) {
            timespec pause{0, long(delk::DeviceLink::TcpSendPauseMs) * 1000000L};
            nanosleep(&pause, nullptr);
        }
        rx_.Reset();
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const ssize_t n = ::read(fd_, scratch, sizeof scratch);
            if (n > 0) {
                if (rx_.Feed(reinterpret_cast<const quint8*>(scratch), int(n))) break;
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, int(left));
        }
        delk::ReplyKeys keys;
        keys.tcpLink = tcp_;
        const delk::UnpackedReply reply = delk::UnpackReply(rx_.Frame(), rx_.Count(), command, keys);
        return reply.status == delk::ReplyStatus::Ok || reply.status == delk::ReplyStatus::DeviceError;
    }

    // Sends every frame once; the CPU time it took, in ms, and in *answered
    // how many got a reply.
    double Replay(const std::vector<QByteArray>& frames, int* answered = nullptr)
    {
        int n = 0;
        const CpuClock cpu;
        for (const QByteArray& f : frames) n += Exchange(f) ? 1 : 0;
        const double ms = cpu.Ms();
        if (answered) *answered = n;
        return ms;
    }

private:
    int fd_ = -1;
    bool tcp_ = false;
    delk::ReplyCollector rx_;
};

// The run's requests (frames) again from the minimal client, on the link the
// window had open: the window's port is closed meanwhile (a serial port is
// one program's) and opened again after it. The client's CPU time in ms and,
// in *answered, how many got a reply.
inline double ReplayOnClient(WindowFixture& fx, Emulator& emu, bool tcp, const std::vector<QByteArray>& frames,
                             int* answered)
{
    fx.ClosePort();
    MinimalClient client;
    const double ms = (tcp ? client.OpenTcp(emu.TcpPort()) : client.OpenPty(emu.PtyPath())) ? client.Replay(frames, answered)
                                                                                            : 0;
    client.Close();
    if (!(tcp ? fx.ConnectTcp(emu.TcpPort()) : fx.OpenSerial(emu.PtyPath()))) {
        std::fprintf(stderr, "the window's link did not open again\n");
        std::exit(1);
    }
    return ms;
}

// The program's whole CPU time per item against the minimal client's for the
// same exchanges: printed, and checked against ClientFactor times the client's.
constexpr double ClientFactor = 2.0;

inline void CheckAgainstClient(Verdict& verdict, const QByteArray& what, int items, double programMs, double clientMs,
                               int answered, int exchanges)
{
    const double n = double(qMax(1, items));
    std::printf("%s: program %.0f ms CPU, minimal client %.0f ms CPU for the same %d exchanges (%d answered); "
                "per item %.4f against %.4f ms\n",
                what.constData(), programMs, clientMs, exchanges, answered, programMs / n, clientMs / n);
    verdict.Check((what + ": CPU per item, limit 2x the client's").constData(), programMs / n, ClientFactor * clientMs / n,
                  "ms");
}

} // namespace bench
