// The reader's security and pass-through commands: the device PIN (0x003F),
// the encryption type and keys (0x0011, 0x0012), ISO 14443-A activation and
// pass-through (0x0431-0x0433) and DESFire selection and pass-through
// (0x0436, 0x0437) with fixed answers. "security" shows the stored values.
#include "bytes.h"
#include "link/command_codes.h"
#include "registry.h"

namespace emu {

using namespace delk;

namespace {

struct Security {
    quint8 encryptType = 0;
    QByteArray keys;   // the last 0x0012 request
};

// Set (serial, new PIN): only for this device's serial number. Both answer the PIN.
DeviceReply DevicePin(Device& d, const QByteArray& data)
{
    if (data.size() == 8) {
        if (Be32(data, 0) != d.serial) return DataError();
        d.pin = quint8(data[4]);
    } else if (!data.isEmpty()) {
        return DataError();
    }
    QByteArray r(8, '\0');
    PutBe16(r, 0, d.pin);
    return {r};
}

DeviceReply EncryptType(Device& d, const QByteArray& data)
{
    if (data.size() != 8 || quint8(data[0]) > 2) return DataError();
    d.State<Security>().encryptType = quint8(data[0]);
    return {QByteArray()};
}

DeviceReply EncryptKeys(Device& d, const QByteArray& data)
{
    if (data.size() != 24 || (data[0] != 1 && data[0] != 2)) return DataError();
    d.State<Security>().keys = data;
    return {data.left(8)};
}

// A card in the field: activation, its UID, and the DESFire selection.
DeviceReply Fixed(const char* hex) { return {QByteArray::fromHex(hex)}; }

// Pass-through: [n, bytes] in; the card answers its first byte, then 90 00.
DeviceReply PassThrough(Device&, const QByteArray& data)
{
    if (data.isEmpty() || quint8(data[0]) != data.size() - 1) return DataError();
    QByteArray r;
    r.append(char(3));
    r.append(data.size() > 1 ? data[1] : char(0));
    r.append(char(0x90));
    r.append(char(0x00));
    return {r};
}

QString Show(ControlContext& c, const QStringList&, const QString&)
{
    const Security& s = c.device.State<Security>();
    return Ok(QStringLiteral("pin=%1 type=%2 keys=%3")
                  .arg(HexNumber(c.device.pin, 4))
                  .arg(s.encryptType)
                  .arg(s.keys.isEmpty() ? QStringLiteral("-") : HexText(s.keys)));
}

const Feature feature([](Registry& r) {
    r.Command(CmdDevicePin, DevicePin);
    r.Command(CmdEncryptType, EncryptType);
    r.Command(CmdEncryptKeys, EncryptKeys);
    r.Command(CmdIso14443Activate, [](Device&, const QByteArray& d) {
        return d.size() == 8 ? Fixed("0100000000000000") : DataError();
    });
    r.Command(CmdIso14443Uid, [](Device&, const QByteArray&) { return Fixed("0400447A1B2C3D80"); });
    r.Command(CmdDesfireSelect, [](Device&, const QByteArray&) { return Fixed("04A1B2C3D4E5F600"); });
    r.Command(CmdIso14443Pass, PassThrough);
    r.Command(CmdDesfirePass, PassThrough);
    r.Verb(QStringLiteral("security"), Show);
});

} // namespace

} // namespace emu
