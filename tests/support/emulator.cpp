/*
 * Runs the emulator as a child process and talks to it in text lines over its standard input and
 * output. Start takes the ports from the first line the child prints, so they hold nothing useful
 * before it succeeds. After that each command is answered by the next line read, one exchange at a
 * time.
 */
#include "support/emulator.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace {
constexpr int WaitMs = 5000;
}

bool Emulator::Start(const QStringList& extraArgs)
{
#ifdef DELK_EMULATOR_PATH
    Stop();
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(DELK_EMULATOR_PATH),
                   QStringList{"--tcp", "0", "--bind", "127.0.0.1", "--pty"} + extraArgs);
    if (!process_.waitForStarted(WaitMs)) return false;
    static const QRegularExpression listen(QStringLiteral("^LISTEN tcp=(\\S+) pty=(\\S+) udp=(\\S+)$"));
    const QRegularExpressionMatch m = listen.match(ReadLine(WaitMs));
    if (!m.hasMatch()) {
        Stop();
        return false;
    }
    // "LISTEN tcp=40001 pty=/dev/pts/3 udp=-" gives port 40001, that path and UDP port 0, since
    // "-" is no number.
    tcpPort_ = quint16(m.captured(1).toUInt());
    ptyPath_ = m.captured(2) == QLatin1String("-") ? QString() : m.captured(2);
    udpPort_ = quint16(m.captured(3).toUInt());
    return true;
#else
    Q_UNUSED(extraArgs);
    return false;
#endif
}

void Emulator::Stop()
{
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    process_.closeWriteChannel();
    // A child that ignores both the command and the end of its input is killed after 5 s.
    if (!process_.waitForFinished(WaitMs)) {
        process_.kill();
        process_.waitForFinished(WaitMs);
    }
}

QString Emulator::ReadLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Buffered lines are looked for first, so one printed just before the child ended is still
    // returned.
    while (!process_.canReadLine()) {
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return QStringLiteral("ERR timeout");
        process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromUtf8(process_.readLine()).chopped(1);
}

QString Emulator::Control(const QString& line)
{
    if (process_.state() != QProcess::Running) return QStringLiteral("ERR not running");
    process_.write(line.toUtf8() + '\n');
    return ReadLine(WaitMs);
}

QByteArray Emulator::LastRequest()
{
    const QString answer = Control(QStringLiteral("last request"));
    return answer.startsWith(QLatin1String("OK")) ? QByteArray::fromHex(answer.mid(2).trimmed().toLatin1()) : QByteArray();
}
