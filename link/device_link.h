#pragma once
// The device link: the one open connection to a device (serial port or TCP),
// the exchange of one command on it, the reply of the last command, and the
// busy state that keeps a second exchange, a port change or a language switch
// from running while a command or a long task is under way.
//
// The link knows no widget. What the window shows of it (the request and
// response fields, the progress bar, the disabled pages) it learns through the
// callbacks of LinkView, which the window installs once.
#include "link/cipher.h"
#include "link/frame.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>


namespace delk {

// What the window shows while the link works. Every callback may be empty.
struct LinkView {
    // The request frame (shown as hex pairs). Raw bytes: a window that shows
    // nothing of them during a long run need not format them each time.
    std::function<void(const QByteArray& frame)> showRequest;
    // The reply as received (hex pairs) followed by the note (an error text);
    // an empty frame and note clear the field, a note alone replaces it.
    std::function<void(const QByteArray& frame, const QString& note)> showResponse;
    std::function<void(int timeoutMs)> waitStarted;     // a command began waiting (timeoutMs as given)
    // A command outside a long task has waited HoldInputMs: the window locks
    // what must not be used meanwhile. A quicker exchange locks nothing; the
    // user's input that came during it is handled once it has ended.
    std::function<void()> waitLasting;
    std::function<void(int step)> waitProgress;         // 100 ms steps passed (only for a given time-out)
    std::function<void(int timeoutMs)> waitEnded;       // the command ended, however it ended
    // The device closed the link or the port reported an error: the link has
    // closed itself. Called once no command waits and no long task runs, with
    // whether it was the TCP link and the system's reason.
    std::function<void(bool tcp, const QString& reason)> linkLost;
    std::function<void()> longTaskEnded;                // the last long task ended
    // The wait cursor: on once a reply has been awaited SlowWaitMs (unless a
    // polling loop runs, whose Stop button the user is meant to use), off
    // when that exchange ends.
    std::function<void(bool on)> waitCursor;
};

// The text of the response field for a reply frame and a note.
QString ResponseText(const QByteArray& frame, const QString& note);

class DeviceLink : public QObject {
public:
    // At most this many bytes are taken from the port while a reply is
    // collected; bytes beyond a frame buffer can never belong to a reply.
    static constexpr qint64 ReadChunk = FrameBufferSize;
    // The most input kept waiting in the port's own buffer.
    static constexpr qint64 InputBufferLimit = 4 * FrameBufferSize;
    // Pause after a request goes out on TCP, as the devices expect.
    static constexpr int TcpSendPauseMs = 5;
    // A reply awaited this long is a wait the user sees (LinkView::waitCursor);
    // a quicker one passes without the cursor changing.
    static constexpr int SlowWaitMs = 200;
    // During a wait the window's events are handled whenever this much time
    // has passed since they were last handled; in between the wait sleeps on
    // the port itself. Handling them at every exchange cost more than the
    // exchange.
    static constexpr int EventSliceMs = 10;
    // A wait outside a long task that lasts this long locks the port and
    // command pages (LinkView::waitLasting); until then the user's input is
    // kept for later rather than handled.
    static constexpr int HoldInputMs = 50;

    explicit DeviceLink(QObject* parent = nullptr);
    ~DeviceLink() override;

    // ---- the port ----
    // Opening always closes first. OpenTcp waits at most timeoutMs for the
    // connection, handling window messages meanwhile, and counts as busy.
    bool OpenTcp(const QString& host, quint16 port, int timeoutMs);
    bool OpenSerial(const QString& name, const QString& modeText);
    void Close();
    // Why the last OpenTcp or OpenSerial failed (the system's reason).
    QString OpenError() const { return openError_; }
    bool TcpConnected() const { return tcp_ != nullptr; }
    bool ComOpen() const { return com_ != nullptr; }
    // 1 while a serial or TCP connection to a device is open.
    quint8 PortOpen = 0;

    // ---- one command ----
    // Builds the frame, sends it on the open port, collects the reply until it
    // is complete or the wait (DefaultReplyTimeout when timeoutMs <= 0) ends,
    // checks it and leaves its data in ReplyData. 1 on a valid reply.
    quint8 Transact(quint16 command, const quint8* data, int length, int timeoutMs);
    // Transact with the busy state and the window's wait display; refused (0)
    // while another command waits.
    quint8 SendCommand(quint16 command, const quint8* data, int length, int timeoutMs = 0);
    quint8 SendCommand(quint16 command, const QByteArray& data, int timeoutMs = 0)
    {
        return SendCommand(command, reinterpret_cast<const quint8*>(data.constData()), int(data.size()), timeoutMs);
    }

    // The data of the last reply (decrypted), its length and its flags word.
    // ReplyDataLength is 0 from the moment a request is built until a reply
    // has been unpacked; ReplyFlags keeps the flags of the last reply that
    // arrived. Bytes past ReplyDataLength are whatever an earlier reply left.
    quint8 ReplyData[FrameBufferSize] = {};
    quint16 ReplyDataLength = 0;
    quint16 ReplyFlags = 0;
    // True when a whole reply frame came back for the last command, whatever
    // it said; false after a time-out, a lost link or a command not sent. It
    // tells a device that is silent from one that answered with an error.
    bool ReplyArrived = false;
    // How long the last command would wait for its reply (its time-out, or
    // DefaultReplyTimeout), in milliseconds: the interval of its deadline.
    int ReplyLimitMs = 0;

    // ---- busy state ----
    // True while a command waits for its reply (or a connect is under way)
    // or a long task runs: nothing may then close
    // the port, switch the language, close the window or start other work on
    // what that task holds.
    bool Busy() const { return commandWaiting_ || longTasks_ > 0; }
    // Counted by the long-task guard (app/long_task.h).
    void BeginLongTask() { ++longTasks_; }
    void EndLongTask();
    bool LongTaskRunning() const { return longTasks_ > 0; }
    // Runs f once the link is idle (no command waits, no long task runs),
    // from the event loop: at once when it is idle now.
    void WhenIdle(std::function<void()> f);

    // ---- frame options ----
    // The PIN field every request carries while the PIN option is on (none:
    // no PIN field). RequestPinBad: the option is on but its text is no
    // 16-bit hexadecimal number, so commands are abandoned unsent.
    std::optional<quint16> RequestPin;
    bool RequestPinBad = false;

    // ---- polling loops ----
    // LoopRunning: a polling loop runs (the command pages stay enabled while
    // it waits). LoopStopFlag: the Stop button asked the loop to end.
    quint8 LoopRunning = 0;
    quint8 LoopStopFlag = 0;

    // ---- reply ciphers ----
    AesKeyBytes AesKey{};   // key of AES replies
    VrsBlock VrsRxKey{};    // working key of VRS replies, derived at start

    // Handles the window's events when EventSliceMs have passed since they
    // last were: for a run between its exchanges, which handle them as they
    // wait.
    void HandleEventsWhenDue()
    {
        if (eventsHandled_.elapsed() >= EventSliceMs) HandleEvents();
    }

    // Bytes that arrived while no command waited and were dropped.
    quint64 DiscardedBytes() const { return discarded_; }

    LinkView view;

private:
    QIODevice* Port() const;
    void Adopt(QIODevice* port);
    void DiscardUnasked();
    // The peer closed the connection or the port failed: closes the link,
    // ends a wait at once and tells the window once the link is idle.
    void PeerLost(const QString& reason);
    void ScheduleIdleWork();
    void RunIdleWork();
    void ShowRequest(const QByteArray& frame) const { if (view.showRequest) view.showRequest(frame); }
    void ShowResponse(const QByteArray& frame, const QString& note = {}) const
    {
        if (view.showResponse) view.showResponse(frame, note);
    }
    void ShowNote(const QString& note) const { ShowResponse({}, note); }
    // Waits until the port has new bytes, goes away, or ms pass (dev null:
    // only the time). The window's events are handled whenever EventSliceMs
    // have passed since they last were (HandleEvents); in between the wait
    // sleeps in poll(2) on the port's descriptor.
    void Wait(QIODevice* dev, int ms);
    void HandleEvents();

    QPointer<QTcpSocket> tcp_;
    QPointer<QSerialPort> com_;
    bool commandWaiting_ = false;
    bool collecting_ = false;
    int longTasks_ = 0;
    quint64 discarded_ = 0;
    ReplyCollector rx_;
    QString openError_;
    // Set while a lost link waits for the window to be told (cleared by any
    // open or close the window makes meanwhile).
    bool lostPending_ = false;
    bool lostTcp_ = false;
    QString lostReason_;
    // The reply was complete in what the port held when the link was lost.
    bool lostWithReply_ = false;
    QList<std::function<void()>> idleWork_;
    bool idleScheduled_ = false;
    bool bytesArrived_ = false;
    // Since the window's events were last handled during a wait.
    QElapsedTimer eventsHandled_;
    // The present wait keeps the user's input for later (a command outside a
    // long task that has not yet waited HoldInputMs).
    bool holdInput_ = false;
};

// Reads a serial line's mode text ("19200,E,8,1") and opens the port with it.
// A pseudo-terminal keeps no line settings; its refusal of them is ignored.
// On failure *error (when given) holds the reason.
bool OpenSerialPort(QSerialPort* port, const QString& name, const QString& modeText, QString* error = nullptr);

// A dotted address whose numbers carry leading zeros ("192.168.001.010") is
// meant as decimal; the resolver would read such numbers as octal.
QString DecimalHostText(const QString& text);

// The TCP page's port text as the C library's string-to-integer conversion
// reads it: its leading decimal digits after blanks and a sign ("5001x" is
// 5001); 0 for no number, a negative one or one above 65535.
int LeadingPortNumber(const QString& text);

} // namespace delk
