// The device emulator itself, over a raw TCP socket and over its
// pseudo-terminal: reply frames at the byte level, faults as configured,
// card, log and sensor state, the search answer, and its control channel.
#include "devices/controller/controller_protocol.h"
#include "link/frame.h"
#include "app/setting_defaults.h"
#include "support/emulator.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

using namespace delk;

namespace {

// These are the eight data bytes inside IdentityFrame. Replies that add a cipher or optional
// fields are still expected to unpack to exactly this, so replyOptions compares against it instead
// of the whole frame.
const QByteArray IdentityData = QByteArray::fromHex("01010012ABCD0001");
// The default device's answer to 0x0001: 06, length 14, flags CRC, echo, data, CRC-16.
const QByteArray IdentityFrame = QByteArray::fromHex("06000E0001000101010012ABCD0001120C");

// One byte link to the emulator.
class Link {
public:
    // OpenLink hands links out as unique_ptr<Link>, so the destructor must be virtual for PtyLink
    // to close its descriptor and for TcpLink to destroy its socket.
    virtual ~Link() = default;
    virtual void Write(const QByteArray& bytes) = 0;
    virtual QByteArray Read(int waitMs) = 0;   // what arrives within waitMs, possibly nothing
};

class TcpLink : public Link {
public:
    bool Open(quint16 port)
    {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        return socket_.waitForConnected(3000);
    }
    void Write(const QByteArray& bytes) override
    {
        // write() only queues the bytes. The wait pushes them out here, because no event loop runs
        // while a test is inside Exchange.
        socket_.write(bytes);
        socket_.waitForBytesWritten(1000);
    }
    QByteArray Read(int waitMs) override
    {
        // Waits only when nothing is buffered. waitForReadyRead waits for new data, so calling it
        // with bytes already held could sit out the whole timeout for nothing.
        if (socket_.bytesAvailable() == 0) socket_.waitForReadyRead(waitMs);
        return socket_.readAll();
    }
private:
    QTcpSocket socket_;
};

// The slave side of the emulator's pseudo-terminal, opened as a program opens a serial port.
class PtyLink : public Link {
public:
    ~PtyLink() override
    {
        // fd_ is still negative when open failed or was never called. When Open fails after the
        // descriptor was obtained, this is the place that closes it.
        if (fd_ >= 0) ::close(fd_);
    }
    bool Open(const QString& path)
    {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        // O_NONBLOCK leaves all waiting to the poll in Read.
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (fd_ < 0 || ::tcgetattr(fd_, &tio) != 0) return false;
        ::cfmakeraw(&tio);
        // Raw mode has to be in force before the first byte. Otherwise the line discipline could
        // echo input, hold it back until a newline, translate line ends or act on control bytes
        // such as the 13 in the noise row.
        return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
    }
    void Write(const QByteArray& bytes) override
    {
        // A partial write counts as a failure. QVERIFY returns from Write only, so the test is
        // marked failed but its caller carries on.
        QVERIFY(::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size());
    }
    QByteArray Read(int waitMs) override
    {
        pollfd p{fd_, POLLIN, 0};
        // Zero means the time ran out and a negative value means an error. Both come back as an
        // empty array, so the caller simply polls again until its own limit.
        if (::poll(&p, 1, waitMs) <= 0) return {};
        char buf[4096];
        // Takes at most one buffer full. Anything beyond it stays queued in the terminal for the
        // next Read.
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }
private:
    int fd_ = -1;
};

// Outcome of one Exchange. Tests compare bytes with frame to show that nothing came before or
// along with the reply, and use bytes alone where noise or a silent device is expected.
struct Received {
    QByteArray bytes;    // everything that arrived, noise included
    QByteArray frame;    // the reply frame from its 0x06 on; empty when none completed
    qint64 elapsedMs = 0;
};

// Sends a request and collects bytes until a reply frame completes or waitMs pass.
Received Exchange(Link& link, const QByteArray& request, int waitMs = 3000)
{
    Received r;
    ReplyCollector collector;
    QElapsedTimer clock;
    clock.start();
    // The clock already runs before the write, so elapsedMs covers sending the request as well as
    // waiting for the reply.
    link.Write(request);
    // Reads in slices of 50 ms, so a silent device overruns waitMs by about one slice at most. The
    // loop ends with the first complete frame, and bytes arriving after that stay in the link and
    // would show up in the next Exchange.
    while (clock.elapsed() < waitMs) {
        const QByteArray chunk = link.Read(50);
        r.bytes += chunk;
        if (collector.Feed(chunk)) {
            // This constructor copies the bytes, which is needed because the collector goes away
            // when the function returns.
            r.frame = QByteArray(reinterpret_cast<const char*>(collector.Frame()), collector.Count());
            break;
        }
    }
    r.elapsedMs = clock.elapsed();
    return r;
}

// Fills in the keys for both ciphers, so one set serves plain, VRS and AES replies. replyOptions
// replaces only the AES part.
ReplyKeys DefaultKeys()
{
    ReplyKeys k;
    ParseAesKeyHex(QString::fromLatin1(DefaultAesKeyHex), &k.aes);
    k.vrs = VrsDeriveRxKey();
    return k;
}

// command is the request the reply should belong to. A frame that echoes another one unpacks as
// WrongCommand, as the "wrong echo" row shows.
UnpackedReply Unpack(const QByteArray& frame, quint16 command, const ReplyKeys& keys = DefaultKeys())
{
    return UnpackReply(reinterpret_cast<const quint8*>(frame.constData()), int(frame.size()), command, keys);
}

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// A card record of the given size with the given number, a UID and recognisable bytes elsewhere.
QByteArray CardRecord(int size, quint32 number, const QByteArray& uid)
{
    QByteArray r(size, '\0');
    // The pattern makes shifted or dropped bytes visible. It wraps at 256: byte 12 is 87 (57 hex),
    // while byte 37 is 262 and becomes 06.
    for (int i = 0; i < size; ++i) r[i] = char(i * 7 + 3);
    // The number goes in high byte first, so 10001 becomes 00 00 27 11. The UID then takes bytes 4
    // to 11 and must be exactly 8 bytes long, or the replacement would change the size of the
    // record.
    r[0] = char(number >> 24); r[1] = char(number >> 16); r[2] = char(number >> 8); r[3] = char(number);
    r.replace(4, 8, uid);
    return r;
}

// Selects a card by number: a leading 1, the number high byte first in bytes 1 to 4, then zeros.
// Other tests also cut out mid(1, 4) as a plain way to encode a 32-bit value, so those positions
// must stay put.
QByteArray NumberSelector(quint32 number)
{
    QByteArray s(CardSelectorSize, '\0');
    s[0] = 1; s[1] = char(number >> 24); s[2] = char(number >> 16); s[3] = char(number >> 8); s[4] = char(number);
    return s;
}

} // namespace

// Each test drives the emulator over a link the way a program would, and uses the control channel
// to set up state or to check it from the other side. Most tests are table driven: the function
// ending in _data supplies the rows and the one of the same name runs once per row.
class TestEmulator : public QObject {
    Q_OBJECT
private:
    // Shared by all tests but restarted by init for each row. Tests that need command-line options
    // call Start a second time with their own arguments, so links must be opened and ports read
    // after that call.
    Emulator emu_;

    // Any kind other than "pty" gives TCP. The result is null when the link cannot be opened, so
    // callers check it before use.
    std::unique_ptr<Link> OpenLink(const QString& kind)
    {
        if (kind == QLatin1String("pty")) {
            auto pty = std::make_unique<PtyLink>();
            return pty->Open(emu_.PtyPath()) ? std::move(pty) : nullptr;
        }
        auto tcp = std::make_unique<TcpLink>();
        return tcp->Open(emu_.TcpPort()) ? std::move(tcp) : nullptr;
    }

    // Sends one command and returns its unpacked reply, failing the test when none comes.
    UnpackedReply Call(Link& link, quint16 command, const QByteArray& data = {})
    {
        const Received r = Exchange(link, BuildCommandFrame(command, data));
        // QVERIFY2 contains a plain return, which does not fit a function that returns a value, so
        // it sits in a lambda. It therefore records the failure without leaving Call, and the
        // empty frame still goes on to Unpack.
        [&] { QVERIFY2(!r.frame.isEmpty(), "no reply frame"); }();
        return Unpack(r.frame, command);
    }

    // Adds the same case once per link, named for example "tcp identity" and "pty identity". The
    // link name is streamed first, so "link" must be the first column of the table and fill must
    // stream the others in their declared order.
    void AddLinkRows(const char* name, const std::function<void(QTestData&)>& fill)
    {
        for (const char* kind : {"tcp", "pty"}) {
            QTestData& row = QTest::addRow("%s %s", kind, name) << QString::fromLatin1(kind);
            fill(row);
        }
    }

private slots:
    // Qt Test calls this before each data row and cleanup after it, even when the row failed.
    // Cards, log, faults and the request count therefore start afresh, which checks such as "OK 4"
    // for the number of requests rely on.
    void init() { QVERIFY(emu_.Start()); }
    void cleanup() { emu_.Stop(); }

    // Every command's answer: frame layout, error flags and data.
    void replies_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("data");
        auto add = [this](const char* name, int command, const QByteArray& request, int error, const QByteArray& data) {
            AddLinkRows(name, [&](QTestData& row) { row << command << request << error << data; });
        };
        const QByteArray none;
        add("identity", 0x0001, none, 0, IdentityData);
        // The length 12 is given because the name is padded with zero bytes, and without it the
        // array would end at the first of them.
        add("version", 0x0003, none, 0, QByteArray("DELK-EMU\0\0\0\0", 12) + Hex("01090000"));
        add("memory", 0x001F, none, 0, Hex("0002400000102000"));
        add("get id", 0x0002, none, 0, Hex("0012ABCD00010000"));
        // The request leads with the serial number 0012ABCD, the same bytes as in IdentityData,
        // followed by the new ID 0102. The next row sends serial 0 instead and is refused with
        // 0x4000.
        add("set id", 0x0002, Hex("0012ABCD01020000"), 0, Hex("0012ABCD01020000"));
        add("set id of another serial", 0x0002, Hex("0000000001020000"), 0x4000, none);
        add("warm start", 0x000F, Hex("0012ABCD00000001"), 0, none);
        add("action sub-code 6", 0x000F, Hex("0012ABCD00000006"), 0x4000, none);
        // The bytes are year 07E2 (2018), month 8, day 10, then 14:05:09 and the weekday. The
        // request leaves the weekday 0 and the reply carries 5, because the device works it out
        // from the date: 10 August 2018 was a Friday.
        add("set clock", 0x0501, Hex("07E2080A0E050900"), 0, Hex("07E2080A0E050905"));
        add("set clock to 31 June", 0x0501, Hex("07E2061F0E050900"), 0x4000, none);
        add("clock with 3 bytes", 0x0501, Hex("07E208"), 0x4000, none);
        add("sensor read", CmdSensorBlock, none, 0, QByteArray(16, '\0'));
        // An empty slot is not an error: the reply has no error flag and carries eight zero bytes
        // in place of a card record.
        add("empty card slot", CmdCardRead, NumberSelector(7), 0, QByteArray(8, '\0'));
        // Number 10001 is 2711 hex, one past the highest slot. The refusal is in the data, not in
        // the flags: the first byte is 0 and the number is repeated after it.
        add("card beyond the slots", CmdCardWrite, Hex("0100000000000000") + CardRecord(88, 10001, Hex("0000000000000000")),
            0, Hex("0000002711000000"));
        // One byte short of the smallest valid write, which is 8 leading bytes plus an 88-byte
        // record, 96 in all.
        add("card write of 95 bytes", CmdCardWrite, QByteArray(95, '\1'), 0x4000, none);
        add("card read with 7 bytes", CmdCardRead, Hex("01000000010000"), 0x4000, none);
        add("card delete with 9 bytes", CmdCardDelete, Hex("010000000100000000"), 0x4000, none);
        add("auto add", CmdCardAutoAdd, Hex("0200000000000000"), 0, Hex("01") + QByteArray(23, '\0'));
        add("log sub-code 1", CmdLogRead, Hex("0101000000010000"), 0x4000, none);
        add("identity with data", 0x0001, Hex("00"), 0x4000, none);
        // An unknown command has an error code of its own, 0x2000, while a known command with
        // unusable data gets 0x4000.
        add("unknown command", 0x7777, none, 0x2000, none);
    }
    void replies()
    {
        QFETCH(QString, link);
        QFETCH(int, command);
        QFETCH(QByteArray, request);
        QFETCH(int, error);
        QFETCH(QByteArray, data);
        const auto l = OpenLink(link);
        QVERIFY(l);
        const Received r = Exchange(*l, BuildCommandFrame(quint16(command), request));
        // The nine bytes around the data are start 1, length 2, flags 2, echo 2 and CRC 2.
        // Identity gives 9 + 8 = 17, and an error reply without data is 9.
        QCOMPARE(r.frame.size(), 9 + data.size());
        QCOMPARE(r.bytes, r.frame);
        QCOMPARE(quint8(r.frame[0]), ReplyStart);
        // The flags are the big-endian word at offset 3. They are compared whole, so a stray
        // cipher or field bit fails the row too.
        QCOMPARE(int((quint8(r.frame[3]) << 8) | quint8(r.frame[4])), error | FlagCrc);
        const UnpackedReply u = Unpack(r.frame, quint16(command));
        QCOMPARE(u.status, error ? ReplyStatus::DeviceError : ReplyStatus::Ok);
        QCOMPARE(u.data.toHex(), data.toHex());
        QCOMPARE(emu_.LastRequest().toHex(), BuildCommandFrame(quint16(command), request).toHex());
    }

    void identityFrameBytes()
    {
        const auto l = OpenLink(QStringLiteral("tcp"));
        QVERIFY(l);
        // The request is spelled out instead of built with BuildCommandFrame, so a mistake shared
        // by the builder and the emulator cannot hide here. Its length 4 counts the flags 8000 and
        // the command 0001.
        QCOMPARE(Exchange(*l, Hex("05000480000001")).bytes.toHex(), IdentityFrame.toHex());
    }

    // "reply data" and "reply raw" change the next reply only.
    void oneShotReplies()
    {
        const auto l = OpenLink(QStringLiteral("tcp"));
        QVERIFY(l);
        QCOMPARE(emu_.Control("reply data 0001"), QStringLiteral("OK"));
        // The emulator still builds the frame around the given bytes: length 6 counts the flags
        // 0001, the two bytes 0001 and the CRC 70CD.
        QCOMPARE(Exchange(*l, BuildCommandFrame(0x0001)).bytes.toHex(), QByteArray("06000600010001" "70cd"));
        QCOMPARE(Exchange(*l, BuildCommandFrame(0x0001)).bytes.toHex(), IdentityFrame.toHex());
        QCOMPARE(emu_.Control("reply raw 06 00 04 00 00 00 01"), QStringLiteral("OK"));
        // A raw reply goes out exactly as given. This one has flags 0000 and no CRC, and nothing
        // is added to it.
        QCOMPARE(Exchange(*l, BuildCommandFrame(0x0001)).bytes.toHex(), QByteArray("06000400000001"));
        QCOMPARE(Exchange(*l, BuildCommandFrame(0x0001)).bytes.toHex(), IdentityFrame.toHex());
        // Only the four frames sent over the link count as requests; the control lines in between
        // do not.
        QCOMPARE(emu_.Control("requests"), QStringLiteral("OK 4"));
    }

    // Delay, split and noise shape when and how the reply arrives; the bytes stay exact.
    void transportFaults_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QByteArray>("noise");
        QTest::addColumn<int>("minMs");
        // The identity frame is 17 bytes: split 4 sends 5 pieces, split 5 sends 4.
        auto add = [this](const char* name, const QStringList& faults, const QByteArray& noise, int minMs) {
            AddLinkRows(name, [&](QTestData& row) { row << faults << noise << minMs; });
        };
        // Five pieces have four gaps between them, so the reply takes at least 4 * 20 = 80 ms.
        add("split 4 bytes 20 ms apart", {"fault split 4 20"}, {}, 4 * 20);
        add("noise", {"fault noise 00 FF 05 13"}, Hex("00FF0513"), 0);
        add("delay 300 ms", {"fault delay 300"}, {}, 300);
        // The noise byte and the frame make 18 bytes, which in pieces of 5 is four pieces with
        // three gaps. With the delay in front the minimum is 200 + 3 * 10 = 230 ms.
        add("delay, noise and split", {"fault delay 200", "fault noise AA", "fault split 5 10"}, Hex("AA"), 200 + 3 * 10);
    }
    void transportFaults()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, faults);
        QFETCH(QByteArray, noise);
        QFETCH(int, minMs);
        const auto l = OpenLink(link);
        QVERIFY(l);
        for (const QString& f : faults) QCOMPARE(emu_.Control(f), QStringLiteral("OK"));
        const Received r = Exchange(*l, BuildCommandFrame(0x0001));
        QCOMPARE(r.bytes.toHex(), (noise + IdentityFrame).toHex());
        // Only the lower bound is checked, since a busy machine may deliver later. The upper limit
        // is the waiting time of Exchange.
        QVERIFY2(r.elapsedMs >= minMs, qPrintable(QStringLiteral("reply after %1 ms").arg(r.elapsedMs)));
        QCOMPARE(emu_.Control("fault clear"), QStringLiteral("OK"));
        QCOMPARE(Exchange(*l, BuildCommandFrame(0x0001)).bytes.toHex(), IdentityFrame.toHex());
    }

    void noReply()
    {
        const auto l = OpenLink(QStringLiteral("tcp"));
        QVERIFY(l);
        QCOMPARE(emu_.Control("fault noreply on"), QStringLiteral("OK"));
        // The unanswered request sets the ID to 0007, a change that can be read back once replies
        // are on again. With no reply to end it early, the exchange runs the full 500 ms.
        QVERIFY(Exchange(*l, BuildCommandFrame(0x0002, Hex("0012ABCD00070000")), 500).bytes.isEmpty());
        QCOMPARE(emu_.Control("fault noreply off"), QStringLiteral("OK"));
        // The device handled the request all the same.
        QCOMPARE(Call(*l, 0x0002).data.toHex(), QByteArray("0012abcd00070000"));
    }

    // Cipher and frame-field options as the program's own unpacking sees them.
    void replyOptions_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("aesKey");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("flagsMask");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("frameSize");
        const QString defaultKey = QString::fromLatin1(DefaultAesKeyHex);
        const QString otherKey = QStringLiteral("000102030405060708090A0B0C0D0E0F");
        auto add = [](const char* name, const QStringList& setup, const QString& key, ReplyStatus status, int mask,
                      int flags, int frameSize) {
            QTest::newRow(name) << setup << key << int(status) << mask << flags << frameSize;
        };
        // The mask 00F1 keeps the cipher bits and the CRC bit: 0011 is VRS with CRC, and 0021 in
        // the next row is AES with CRC. VRS leaves the frame at 17 bytes.
        add("VRS", {"cipher vrs"}, defaultKey, ReplyStatus::Ok, 0x00F1, 0x0011, 17);
        // The AES frame has 7 bytes of start, length, flags and echo, then two 16-byte blocks and
        // the CRC, 41 in all.
        add("AES default key", {"cipher aes"}, defaultKey, ReplyStatus::Ok, 0x00F1, 0x0021, 7 + 16 + 16 + 2);
        add("AES other key", {"cipher aes " + otherKey}, otherKey, ReplyStatus::Ok, 0x00F1, 0x0021, 41);
        // The emulator encrypts with one key and the test unpacks with another. The frame arrives
        // whole at its normal size, and the mismatch shows only as EncryptCheck.
        add("AES key mismatch", {"cipher aes " + otherKey}, defaultKey, ReplyStatus::EncryptCheck, 0x00F0, 0x0020, 41);
        add("AES marker bad", {"cipher aes", "cipher aesmarker bad"}, defaultKey, ReplyStatus::EncryptCheck, 0x00F0, 0x0020, 41);
        add("bad CRC", {"fault badcrc on"}, defaultKey, ReplyStatus::CrcError, 0x0001, 0x0001, 17);
        add("no CRC", {"fault crc off"}, defaultKey, ReplyStatus::Ok, 0x0001, 0x0000, 15);
        // The three field bits together add 8 bytes. The next row sets 0800 alone and adds 2, so
        // the other two account for 6. Unpacking must strip them all to get back to the identity
        // data.
        add("all fields", {"fault fields 0E00"}, defaultKey, ReplyStatus::Ok, 0x0E01, 0x0E01, 17 + 8);
        add("device ID field", {"fault fields 0800"}, defaultKey, ReplyStatus::Ok, 0x0E01, 0x0801, 19);
        // The error code sits in bits 12 to 14, so 5 becomes 5000 hex. Unlike the errors in
        // replies(), this fault keeps the data, hence 17 bytes.
        add("error code 5", {"fault error 5"}, defaultKey, ReplyStatus::DeviceError, 0x7000, 0x5000, 17);
        // A mask of 0 switches the flag check off for this row, leaving the status and the frame
        // size.
        add("wrong echo", {"fault echo 0002"}, defaultKey, ReplyStatus::WrongCommand, 0, 0, 17);
    }
    void replyOptions()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, aesKey);
        QFETCH(int, status);
        QFETCH(int, flagsMask);
        QFETCH(int, flags);
        QFETCH(int, frameSize);
        const auto l = OpenLink(QStringLiteral("tcp"));
        QVERIFY(l);
        for (const QString& s : setup) QCOMPARE(emu_.Control(s), QStringLiteral("OK"));
        ReplyKeys keys = DefaultKeys();
        // Only the key used for unpacking changes here. The emulator got its own key from the
        // setup lines, and that is how the mismatch row makes the two differ.
        QVERIFY(ParseAesKeyHex(aesKey, &keys.aes));
        const Received r = Exchange(*l, BuildCommandFrame(0x0001));
        QCOMPARE(r.frame.size(), frameSize);
        const UnpackedReply u = Unpack(r.frame, 0x0001, keys);
        QCOMPARE(int(u.status), status);
        QCOMPARE(u.flags & flagsMask, flags);
        // A DeviceError row is included because the fault leaves the data in place. After the
        // other statuses the data is not looked at.
        if (u.status == ReplyStatus::Ok || u.status == ReplyStatus::DeviceError) QCOMPARE(u.data.toHex(), IdentityData.toHex());
    }

    // Write, read and delete one card at the byte level.
    void cardRoundTrip_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("size");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<quint32>("slot");
        QTest::addColumn<bool>("byUid");
        QTest::newRow("tcp 88 bytes, slot 5, delete by number") << "tcp" << 88 << 5u << 5u << false;
        // 10000 is the highest slot that takes a card; replies() shows 10001 being refused.
        QTest::newRow("tcp 104 bytes, slot 10000, delete by UID") << "tcp" << 104 << 10000u << 10000u << true;
        QTest::newRow("tcp number 0 takes the first free slot") << "tcp" << 88 << 0u << 2u << false;
        QTest::newRow("pty 104 bytes, slot 9, delete by UID") << "pty" << 104 << 9u << 9u << true;
    }
    void cardRoundTrip()
    {
        QFETCH(QString, link);
        QFETCH(int, size);
        QFETCH(quint32, number);
        QFETCH(quint32, slot);
        QFETCH(bool, byUid);
        const auto l = OpenLink(link);
        QVERIFY(l);
        // Slot 1 is taken, so a card without a number goes to slot 2.
        QCOMPARE(emu_.Control("card put 1 " + CardRecord(88, 1, Hex("1111111111111111")).toHex()), QStringLiteral("OK"));
        const QByteArray uid = Hex("34B3B79900000000");
        const QByteArray record = CardRecord(size, number, uid);

        QByteArray verdict = Hex("0100000000000000");
        // The verdict is 1 for accepted, then the slot used, high byte first: slot 10000 gives 01
        // 00002710 000000. For number 0 this is how the sender learns which slot was picked.
        verdict.replace(1, 4, NumberSelector(slot).mid(1, 4));
        QCOMPARE(Call(*l, CmdCardWrite, Hex("0100000000000000") + record).data.toHex(), verdict.toHex());
        // The stored record starts with the slot number and not with the number sent. In the row
        // with number 0 it begins 00000002, and the rest is unchanged.
        const QByteArray stored = NumberSelector(slot).mid(1, 4) + record.mid(4);
        QCOMPARE(Call(*l, CmdCardRead, NumberSelector(slot)).data.toHex(), stored.toHex());
        QCOMPARE(emu_.Control(QStringLiteral("card get %1").arg(slot)), "OK " + stored.toHex().toUpper());
        QCOMPARE(emu_.Control("card count"), QStringLiteral("OK 2"));

        // Deleting by UID leaves the number at 0 and appends the 8-byte UID to the selector.
        // Deleting by number sends the selector alone.
        const QByteArray selector = byUid ? Hex("0100000000000000") + uid : NumberSelector(slot);
        QCOMPARE(quint8(Call(*l, CmdCardDelete, selector).data.at(0)), quint8(1));
        QCOMPARE(Call(*l, CmdCardRead, NumberSelector(slot)).data.toHex(), QByteArray(8, '\0').toHex());
        // Repeating the delete finds nothing and answers 0 in the first byte. This also proves
        // that the first delete removed the card, and the count below shows that slot 1 was left
        // alone.
        QCOMPARE(quint8(Call(*l, CmdCardDelete, selector).data.at(0)), quint8(0));
        QCOMPARE(emu_.Control("card count"), QStringLiteral("OK 1"));
    }

    void clearAllCards_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("countAfter");
        QByteArray good(8, '\0');
        // The selector has number 0 and the two guard bytes at offsets 5 and 6. Without them in
        // the right order the request is refused and both cards stay, so a selector of plain zeros
        // cannot empty the device.
        good[5] = char(ClearAllCardsGuard[0]);
        good[6] = char(ClearAllCardsGuard[1]);
        QByteArray swapped = good;
        std::swap(swapped[5], swapped[6]);
        QTest::newRow("guard") << good << 0 << "OK 0";
        QTest::newRow("guard swapped") << swapped << 0x4000 << "OK 2";
        QTest::newRow("no guard") << QByteArray(8, '\0') << 0x4000 << "OK 2";
    }
    void clearAllCards()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, error);
        QFETCH(QString, countAfter);
        const auto l = OpenLink(QStringLiteral("tcp"));
        QVERIFY(l);
        for (int n : {3, 4000})
            QCOMPARE(emu_.Control(QStringLiteral("card put %1 ").arg(n) + CardRecord(104, n, QByteArray(8, '\1')).toHex()),
                     QStringLiteral("OK"));
        const UnpackedReply u = Call(*l, CmdCardDelete, request);
        QCOMPARE(u.flags & FlagErrorMask, error);
        QCOMPARE(u.data.size(), error ? 0 : 8);
        QCOMPARE(emu_.Control("card count"), countAfter);
    }

    void logByIndex_data()
    {
        QTest::addColumn<quint32>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("records");   // which added records come back, 1-based
        QTest::newRow("first") << 1u << 1 << QList<int>{1};
        QTest::newRow("last") << 3u << 1 << QList<int>{3};
        QTest::newRow("two from the second") << 2u << 2 << QList<int>{2, 3};
        // A count that runs past the end is cut down: two records from index 3 of 3 give just one.
        QTest::newRow("two from the last") << 3u << 2 << QList<int>{3};
        QTest::newRow("beyond the total") << 4u << 1 << QList<int>{};
        QTest::newRow("index 0") << 0u << 1 << QList<int>{};
        // The largest index would wrap to 0 if a count were added to it in 32 bits. Like index 0,
        // it must bring back no records.
        QTest::newRow("index FFFFFFFF") << 0xFFFFFFFFu << 1 << QList<int>{};
    }
    void logByIndex()
    {
        QFETCH(quint32, index);
        QFETCH(int, count);
        QFETCH(QList<int>, records);
        const auto l = OpenLink(QStringLiteral("tcp"));
        QVERIFY(l);
        QList<QByteArray> log;
        for (int i = 1; i <= 3; ++i) {
            // Each record has 24 bytes, and the eight in the middle repeat its number, so a wrong
            // or misplaced record shows up in the comparison.
            log.append(Hex("0107E2080A090503") + QByteArray(8, char(i)) + Hex("0102C0DE00000000"));
            QCOMPARE(emu_.Control("log add " + log.last().toHex()), QStringLiteral("OK %1").arg(i));
        }
        QCOMPARE(emu_.Control("set doorstate 0102 0304 0506"), QStringLiteral("OK"));

        QByteArray request = Hex("0300000000000000");
        request[1] = char(count);
        request.replace(2, 4, NumberSelector(index).mid(1, 4));
        // The 24-byte header holds 03, the number of records returned, the index as requested, the
        // total 0003, eight zeros, the three door state words and two zeros. The second byte
        // counts what came back, not what was asked for, and the total stays 3 even when no record
        // matches.
        QByteArray expected = Hex("03") + QByteArray(1, char(records.size())) + request.mid(2, 4) + Hex("0003")
                              + QByteArray(8, '\0') + Hex("010203040506") + QByteArray(2, '\0');
        for (int n : records) expected += log[n - 1];
        QCOMPARE(Call(*l, CmdLogRead, request).data.toHex(), expected.toHex());
    }

    void sensorBlock()
    {
        const auto l = OpenLink(QStringLiteral("pty"));
        QVERIFY(l);
        const QByteArray block = Hex("00000000000000000103000000000000");
        // Sixteen bytes write the block and are echoed back; a request without data reads it. One
        // byte fewer, as in the last check, is an error.
        QCOMPARE(Call(*l, CmdSensorBlock, block).data.toHex(), block.toHex());
        QCOMPARE(Call(*l, CmdSensorBlock).data.toHex(), block.toHex());
        QCOMPARE(emu_.Control("get sensor"), QStringLiteral("OK 00000000000000000103000000000000"));
        QCOMPARE(emu_.Control("set sensor 04000000 00000000 02000000 00000000"), QStringLiteral("OK"));
        QCOMPARE(Call(*l, CmdSensorBlock).data.toHex(), QByteArray("04000000000000000200000000000000"));
        QCOMPARE(Call(*l, CmdSensorBlock, block.left(15)).flags & FlagErrorMask, 0x4000);
    }

    // The clock set over the control channel keeps running and carries the given weekday.
    void clock()
    {
        const auto l = OpenLink(QStringLiteral("tcp"));
        QVERIFY(l);
        QCOMPARE(emu_.Control("set clock 2018-08-10 14:05:09 3"), QStringLiteral("OK"));
        // The clock starts at second 9, so after 1.1 s it must show at least 10, and up to 12 is
        // allowed for a slow run. The minute cannot roll over in that time, which is why the first
        // six bytes can be compared exactly.
        QTest::qWait(1100);
        const QByteArray c = Call(*l, 0x0501).data;
        QCOMPARE(c.left(6).toHex(), QByteArray("07e2080a0e05"));
        QVERIFY2(c[6] >= 10 && c[6] <= 12, qPrintable(c.toHex()));
        // The weekday stays 3 as given, although that date was a Friday. Setting the clock by
        // command, as in the next line, computes it instead: 31 December 2019 gives 2 for Tuesday.
        QCOMPARE(int(c[7]), 3);
        QCOMPARE(Call(*l, 0x0501, Hex("07E30C1F173B0000")).data.toHex(), QByteArray("07e30c1f173b0002"));
        const QString text = emu_.Control("get clock");
        QVERIFY2(text.startsWith(QLatin1String("OK 2019-12-31 23:59:0")) && text.endsWith(QLatin1String(" 2")), qPrintable(text));
    }

    // Garbage before a request is skipped: at once when it cannot start a
    // frame, after a pause when it is the start of a frame that never ends.
    void garbageIsSkipped_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("garbage");
        QTest::addColumn<int>("pauseMs");
        auto add = [this](const char* name, const QByteArray& garbage, int pauseMs) {
            AddLinkRows(name, [&](QTestData& row) { row << garbage << pauseMs; });
        };
        add("no start byte", Hex("FF00112233"), 0);
        // Two false starts in a row, with lengths 1 and 2. A frame needs at least 4 bytes after
        // the length, for flags and command, so the search for a start byte has to resume after
        // each.
        add("length below 4", Hex("0500010500020A"), 0);
        add("length beyond a frame buffer", Hex("05FFFF800000"), 0);
        // Length 0010 promises 16 bytes but only 6 follow. The start is plausible, so the emulator
        // waits for the rest, and the test pauses 1300 ms for it to give up. A request sent sooner
        // could be taken as the missing bytes.
        add("frame cut short", Hex("05001080000001AABB"), 1300);
    }
    void garbageIsSkipped()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, garbage);
        QFETCH(int, pauseMs);
        const auto l = OpenLink(link);
        QVERIFY(l);
        l->Write(garbage);
        QTest::qWait(pauseMs);
        QCOMPARE(Exchange(*l, BuildCommandFrame(0x0001)).bytes.toHex(), IdentityFrame.toHex());
        // The garbage must not have been counted as a request.
        QCOMPARE(emu_.Control("requests"), QStringLiteral("OK 1"));
    }

    void searchAnswer_data()
    {
        QTest::addColumn<QByteArray>("probe");
        QTest::addColumn<QString>("searchSwitch");
        QTest::addColumn<bool>("answers");
        QTest::newRow("probe") << QByteArray("ZAV") << "search on" << true;
        QTest::newRow("search off") << QByteArray("ZAV") << "search off" << false;
        QTest::newRow("other word") << QByteArray("ZAX") << "search on" << false;
        // The explicit length 4 takes in the terminating zero, so this probe is one byte too long
        // and must go unanswered.
        QTest::newRow("probe with a terminator") << QByteArray("ZAV", 4) << "search on" << false;
    }
    void searchAnswer()
    {
        QFETCH(QByteArray, probe);
        QFETCH(QString, searchSwitch);
        QFETCH(bool, answers);
        // Replaces the emulator started by init. Port 0 lets the system choose a free port, which
        // UdpPort then reports.
        QVERIFY(emu_.Start({"--udp", "0", "--udp-bind", "127.0.0.1", "--serial", "5A6B7C8D"}));
        QCOMPARE(emu_.Control(searchSwitch), QStringLiteral("OK"));
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress::LocalHost, 0));
        QCOMPARE(client.writeDatagram(probe, QHostAddress::LocalHost, emu_.UdpPort()), probe.size());
        // The long limit costs nothing when an answer comes, because the wait ends on arrival.
        // Where none is expected the full 500 ms pass.
        const bool arrived = client.waitForReadyRead(answers ? 3000 : 500);
        QCOMPARE(arrived, answers);
        if (!answers) return;
        const QNetworkDatagram d = client.receiveDatagram();
        QVERIFY(d.data().size() >= 8);
        QCOMPARE(d.data().left(8).toHex(), QByteArray("01015a6b7c8d0001"));
        QCOMPARE(d.senderPort(), int(emu_.UdpPort()));
    }

    // Real devices answer to port 988 of the searcher, whatever port it sent
    // from. The searcher sits on a loopback address of its own, so parallel
    // runs and other programs on port 988 do not take each other's answers.
    void searchAnswerToPort988()
    {
        QVERIFY(emu_.Start({"--udp", "0"}));
        const QHostAddress searcher(0x7F000000u | QRandomGenerator::global()->bounded(0x010000u, 0xFFFFFEu));
        QUdpSocket listener;
        // Binding a port below 1024 often needs extra rights, and not every system accepts all
        // loopback addresses, so a failure here skips the test.
        if (!listener.bind(searcher, 988, QUdpSocket::DontShareAddress))
            QSKIP(qPrintable("port 988 cannot be bound here: " + listener.errorString()));
        QCOMPARE(emu_.Control("search target988 on"), QStringLiteral("OK"));
        QUdpSocket sender;
        QVERIFY(sender.bind(searcher, 0));
        sender.writeDatagram("ZAV", QHostAddress::LocalHost, emu_.UdpPort());
        QVERIFY(listener.waitForReadyRead(3000));
        QCOMPARE(listener.receiveDatagram().senderPort(), int(emu_.UdpPort()));
        // The answer must go to port 988 only, so the socket that sent the probe stays silent.
        QVERIFY(!sender.waitForReadyRead(200));
    }

    // Bad control lines get an error answer and leave the emulator serving.
    void controlErrors_data()
    {
        QTest::addColumn<QString>("line");
        // Covers unknown words, values out of range, impossible dates, wrong record sizes and
        // malformed numbers. The empty line gets a readable row name in place of an empty one.
        for (const char* line : {"bogus", "", "set model XYZ", "set model 10000", "set id 70000", "set clock 2018-02-30 10:00:00 1",
                                 "set clock 2018-02-03 10:00:00 7", "set sensor 0011", "card put 0 00", "card put 1 0011",
                                 "card get 10001", "log add 0102", "fault error 8", "fault split x", "fault fields 0001",
                                 "fault noise 0", "reply raw", "reply data zz", "cipher aes 1234", "cipher rot13",
                                 "search maybe", "last"})
            QTest::newRow(*line ? line : "(empty line)") << QString::fromLatin1(line);
    }
    void controlErrors()
    {
        QFETCH(QString, line);
        QVERIFY(emu_.Control(line).startsWith(QLatin1String("ERR ")));
        // The answer to "status" shows that the emulator still runs and keeps serving its control
        // channel after the bad line.
        QVERIFY(emu_.Control("status").startsWith(QLatin1String("OK tcp=")));
    }

    void identityFromCommandLine()
    {
        // The ID is given in decimal, so 258 appears as 0102 at the end of the identity, whereas
        // model and serial appear as the hex digits given.
        QVERIFY(emu_.Start({"--model", "0303", "--serial", "00000001", "--id", "258", "--version", "0200", "--fram", "1",
                            "--flash", "FFFFFFFF"}));
        const auto l = OpenLink(QStringLiteral("pty"));
        QVERIFY(l);
        QCOMPARE(Call(*l, 0x0001).data.toHex(), QByteArray("0303000000010102"));
        QCOMPARE(Call(*l, 0x001F).data.toHex(), QByteArray("00000001ffffffff"));
        QCOMPARE(emu_.Control("set name Door 1"), QStringLiteral("OK"));
        // The name may contain a space and is padded with zeros to 12 bytes: 6 characters and 6
        // zeros. The version 0200 from the command line follows it.
        QCOMPARE(Call(*l, 0x0003).data.toHex(), (QByteArray("Door 1") + QByteArray(6, '\0') + Hex("02000000")).toHex());
    }
};

// Creates a QCoreApplication, which gives the sockets and qWait their event handling without
// needing a display.
QTEST_GUILESS_MAIN(TestEmulator)
#include "test_emulator.moc"
