// One device command: the exchange on the open link, the executor that every
// handler calls, and the outcome report.
#include "app/form_helpers.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "link/link_state.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProgressBar>
#include <QSerialPort>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>

using namespace delk;

quint8 ReplyData[FrameBufferSize];
quint16 ReplyDataLength = 0;
quint16 ReplyFlags = 0;
quint8 TcpConnected = 0;
quint8 ComOpen = 0;

namespace {

ReplyCollector g_rx;

// Pause after a request goes out on TCP, as the devices expect.
constexpr int TcpSendPauseMs = 5;

// Waits until the device has more bytes for us, the deadline passes or the
// next progress step is due, whichever comes first, handling window messages
// meanwhile. Nothing polls: the event loop sleeps until something happens.
void WaitForBytes(QIODevice* dev, int ms)
{
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(dev, &QIODevice::readyRead, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

} // namespace

void TfrmModule::ShowReceivedHex(const quint8* frame, int count)
{
    edResponse->setText(HexPairs(frame, count));
}

quint8 TfrmModule::Transact(quint16 command, const quint8* data, int length, int timeoutMs)
{
    edResponse->setText(QString());
    ProcessMessages();

    // A request must fit the frame buffer after its 7 header bytes.
    if (length < 0 || length > FrameBufferSize - 7) return 0;
    const QByteArray frame = BuildCommandFrame(command, data, length);
    ReplyDataLength = 0;
    g_rx.Reset();
    edRequest->setText(HexPairs(frame));

    QIODevice* dev = nullptr;
    const bool tcp = TcpConnected && TcpSocket;
    if (tcp) {
        dev = TcpSocket;
        TcpSocket->readAll();   // stale bytes of an earlier exchange
        TcpSocket->write(frame);
        TcpSocket->flush();
        WaitProcessing(TcpSendPauseMs);
    } else if (ComOpen && ComHandle) {
        dev = ComHandle;
        ComHandle->clear();
        ComHandle->write(frame);
        ComHandle->flush();
        ProcessMessages();
    } else {
        return 0;
    }

    const int limit = timeoutMs > 0 ? timeoutMs : DefaultReplyTimeout;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (!dev) break;   // the link went away during the wait
        const QByteArray chunk = dev->readAll();
        if (g_rx.Feed(chunk)) break;
        const qint64 elapsed = clock.elapsed();
        if (timeoutMs > 0) pbMain->setValue(int(elapsed / 100));
        if (elapsed > limit) {
            edResponse->setText(ModuleText(61));
            return 0;
        }
        // Wake at the deadline, at the next 100 ms step of the bar, or on data.
        const qint64 toDeadline = limit - elapsed + 1;
        const qint64 toStep = timeoutMs > 0 ? 100 - elapsed % 100 : toDeadline;
        WaitForBytes(dev, int(qMin(toDeadline, toStep)));
        dev = tcp ? static_cast<QIODevice*>(TcpSocket) : static_cast<QIODevice*>(ComHandle);
    }
    if (!dev) {
        edResponse->setText(ModuleText(61));
        return 0;
    }

    ReplyKeys keys;
    keys.aes = AesKey;
    keys.vrs = VrsRxKey;
    keys.tcpLink = tcp;
    const UnpackedReply reply = UnpackReply(g_rx.Frame(), g_rx.Count(), command, keys);
    ReplyFlags = reply.flags;
    switch (reply.status) {
    case ReplyStatus::WrongCommand:
        ReplyDataLength = quint16(qMax(0, reply.lengthField - 4));
        return 0;
    case ReplyStatus::BadLayout:
        ShowReceivedHex(g_rx.Frame(), g_rx.Count());
        edResponse->setText(edResponse->text() + QStringLiteral(" Frame length error!"));
        return 0;
    case ReplyStatus::EncryptCheck:
        ShowReceivedHex(g_rx.Frame(), g_rx.Count());
        edResponse->setText(edResponse->text() + QLatin1Char(' ') + ModuleText(63));
        return 0;
    case ReplyStatus::CrcError:
        ShowReceivedHex(g_rx.Frame(), g_rx.Count());
        edResponse->setText(edResponse->text() + QLatin1Char(' ') + ModuleText(62));
        return 0;
    case ReplyStatus::Ok:
    case ReplyStatus::DeviceError:
        break;
    }
    ShowReceivedHex(g_rx.Frame(), g_rx.Count());
    std::memcpy(ReplyData, reply.data.constData(), size_t(reply.data.size()));
    ReplyDataLength = quint16(reply.data.size());
    if (reply.status == ReplyStatus::DeviceError) {
        edResponse->setText(edResponse->text() + DeviceErrorText(reply.flags, tcp));
        return 0;
    }
    return 1;
}

quint8 TfrmModule::SendCommand(quint16 command, const quint8* data, int length, int timeoutMs)
{
    // One exchange at a time: a command asked for while another waits does not start.
    if (CommandWaiting) return 0;
    CommandWaiting = true;
    pcPort->setEnabled(false);
    if (timeoutMs > 0) {
        pbMain->show();
        pbMain->setValue(0);
        pbMain->setMaximum(timeoutMs / 100);
    }
    // The port page is unlocked and the next command allowed whatever happens.
    struct Unlock {
        TfrmModule* w;
        ~Unlock()
        {
            w->pcPort->setEnabled(true);
            w->CommandWaiting = false;
        }
    } unlock{this};
    const quint8 result = Transact(command, data, length, timeoutMs);
    if (timeoutMs > 100) pbMain->hide();
    return result;
}

quint8 TfrmModule::SendCommand(quint16 command, const QByteArray& data, int timeoutMs)
{
    return SendCommand(command, reinterpret_cast<const quint8*>(data.constData()), int(data.size()), timeoutMs);
}

// The outcome text for a failure: row 16 with the suffix of the error code
// when the flags word is exactly that code.
static QString FailureText(quint16 flags)
{
    QString suffix;
    switch (flags) {
    case 0x1000: suffix = QStringLiteral("(Error CRC)"); break;
    case 0x2000: suffix = QStringLiteral("(Error Not Support)"); break;
    case 0x3000: suffix = QStringLiteral("(Error Command)"); break;
    case 0x4000: suffix = QStringLiteral("(Error Data)"); break;
    case 0x5000: suffix = QStringLiteral("(Error PIN)"); break;
    case 0x6000: suffix = QStringLiteral("(Error Encrypt)"); break;
    default: break;
    }
    return ModuleText(16) + suffix;
}

void TfrmModule::ShowResult(int ok)
{
    tmrMsgClear->stop();
    QString text;
    if (ok == 1) {
        SetGroundColor(edMessage, BgrColor(0x008000));
        text = ModuleText(17);
    } else {
        SetGroundColor(edMessage, BgrColor(0x00FFFF));
        text = FailureText(ReplyFlags);
    }
    edMessage->setText(text);
    edCardMsg->setText(text);
    ProcessMessages();
    tmrMsgClear->start();
    unsetCursor();
}

void TfrmModule::ShowMessageText(int ok, const QString& text)
{
    tmrMsgClear->stop();
    SetGroundColor(edMessage, BgrColor(ok == 1 ? 0x008000 : 0x00FFFF));
    edMessage->setText(text);
    ProcessMessages();
    tmrMsgClear->start();
    unsetCursor();
}

void TfrmModule::tmrMsgClearTimer()
{
    tmrMsgClear->stop();
    SetGroundColor(edMessage, ButtonFaceColor());
    edMessage->setText(QString());
}
