#pragma once
// The emulated device: its identity, clock and reply cipher, plus the state of
// each feature (cards, log, ...), and its answer to one request. Pure logic:
// no sockets, no timers; the clock reads the time through a replaceable
// function. The commands themselves live in feature files (see registry.h).
#include "wire.h"

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace emu {

// Error codes a reply can carry in its flags (the code times 0x1000).
enum ErrorCode : quint16 {
    ErrNone = 0, ErrCrc = 1, ErrNotSupported = 2, ErrCommand = 3, ErrData = 4, ErrPin = 5, ErrEncrypt = 6,
};

struct DeviceReply {
    QByteArray data;
    quint16 error = ErrNone;
    bool silent = false;   // the device does not answer this request at all
};
inline DeviceReply DataError() { return {QByteArray(), ErrData}; }
inline DeviceReply Silence() { return {QByteArray(), ErrNone, true}; }

struct ClockFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekday = 0;
};

// How the device enciphers its replies.
struct CipherSettings {
    wire::Cipher type = wire::Cipher::None;
    wire::AesKey aesKey = wire::FactoryAesKey();
    bool badMarker = false;   // AES header without the marker (a fault for tests)
};

class Device {
public:
    // Answers one request through the registered command handlers; an unknown
    // command is "not supported".
    DeviceReply Handle(quint16 command, const QByteArray& data);

    // Identity.
    quint16 model = 0x0101;
    quint32 serial = 0x0012ABCD;
    quint16 deviceId = 1;
    quint16 version = 0x0109;
    quint32 fram = 0x00024000;
    quint32 flash = 0x00102000;
    QByteArray name = "DELK-EMU";   // sent as 12 bytes, zero-padded
    quint8 lastAction = 0;          // sub-code of the last 0x000F action, 0 for none

    // Security: the PIN field's value and the reply cipher.
    quint16 pin = 0;
    CipherSettings cipher;

    // Clock: the device's time runs with the host's from the moment it is set.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    ClockFields Clock() const;
    // Weekday: 0 Sunday .. 6 Saturday unless the caller keeps the given one.
    bool SetClock(const ClockFields& c, bool keepWeekday);

    // A feature's own state, made (default-constructed) on first use.
    template <class T> T& State()
    {
        std::shared_ptr<void>& p = states_[std::type_index(typeid(T))];
        if (!p) p = std::make_shared<T>();
        return *static_cast<T*>(p.get());
    }
    template <class T> const T& State() const { return const_cast<Device*>(this)->State<T>(); }

private:
    qint64 clockOffsetMs_ = 0;     // device time minus host time
    int weekdayShift_ = 0;         // added to the computed weekday, modulo 7
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

} // namespace emu
