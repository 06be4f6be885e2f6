#pragma once
// The fingerprint reader's requests and its template record, as plain
// functions used by the fingerprint group and the template transfers. The
// device emulator shares only the constants of this header (sub-codes,
// sizes, flags); it builds and reads the records with its own code.
//
// Finger command 0x0601 (8 bytes, 16 for the link):
//   0 zero | 1 sub-code | 2 finger number (4, high byte first) | 6 zero | 7 y
//   | 8 card UID (8, least significant byte first; link only)
// Facility code 0x0602: write 16 bytes (code, least significant byte first,
//   then 8 zeros); read with no data; both answer 16 bytes.
// Template record 0x0611 (a read sends the finger number and 4 zeros):
//   0 finger number (4) | 4 zero | 5 duress flag (2 duress, 1 normal)
//   | 6 zero (2) | 8 card UID (8, least significant byte first)
//   | 16 template: 504 bytes (520-byte record) or 384 bytes (400-byte record)
#include "link/command_codes.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace delk {

// Sub-codes of the finger command.
enum class FingerOp : quint8 {
    ReadyCheck = 0,
    Enrol = 1,
    DeleteOne = 2,
    LinkUid = 3,
    ReadUid = 4,
    DeleteAll = 5,
};

constexpr int FingerRequestSize = 8;
constexpr int FingerLinkRequestSize = 16;
constexpr int FingerFacilitySize = 16;
constexpr quint8 FingerNormal = 1;
constexpr quint8 FingerDuress = 2;
// The reader numbers its fingers 1 to FingerMax.
constexpr int FingerMax = 3000;

constexpr int TemplateHeadSize = 16;
constexpr int TemplateRecordSize = 520;      // 504 template bytes
constexpr int TemplateRecordSfmSize = 400;   // 384 template bytes, the SFM module family
constexpr int TemplateReadRequestSize = 8;
constexpr int TemplateWriteReplySize = 8;

// The reply length that counts as success for each sub-code.
int FingerReplySize(FingerOp op);

// The 8-byte request of a sub-code (y as given), or the 16-byte link request
// when uid (8 bytes) is given.
QByteArray FingerRequest(FingerOp op, quint32 finger, quint8 y, const QByteArray& uid = {});
// The fixed requests: ready check 00 00 00 00 00 01 00 01, delete all
// 00 05 00 00 00 01 00 00.
QByteArray FingerReadyRequest();
QByteArray FingerDeleteAllRequest();

// A UID or facility code text (up to 16 hexadecimal digits, shorter texts
// read with leading zeros) as 8 bytes, least significant first: "12AB" gives
// AB 12 00 00 00 00 00 00. Nothing for any other text, so a text that does
// not convert never reaches a device.
std::optional<QByteArray> UidBytes(const QString& text);
// 8 bytes, least significant first, as 16 upper-case digits, most significant first.
QString UidText(const quint8* bytes);

// Template bytes as upper-case hexadecimal pairs, first byte first.
QString TemplateText(const quint8* bytes, int count);
// count template bytes from a text: pair k gives byte k; a pair that is
// missing or not hexadecimal gives 0 (a lone last digit is read by itself:
// "A" gives 0x0A), and the other bytes are still read.
QByteArray TemplateBytes(const QString& text, int count);

// The 8-byte read request of a finger number.
QByteArray TemplateReadRequest(quint32 finger);

// One template record in the forms the program keeps it.
struct TemplateEntry {
    quint32 finger = 0;
    bool duress = false;
    QString uid;            // 16 upper-case digits
    QString templateText;   // 1008 digits (520-byte record) or 768 (400-byte record)
    bool sfm = false;       // the 400-byte record
};

// Decodes a read reply of exactly 520 or 400 bytes; nothing for any other
// length. The finger number of a reply is not read (it stays 0).
std::optional<TemplateEntry> DecodeTemplateRecord(const quint8* data, int length);

// The record to write: 520 bytes, or 400 with entry.sfm. Nothing when the UID
// text does not convert; a template text with missing or bad pairs is written
// with zero bytes in their place.
std::optional<QByteArray> BuildTemplateRecord(const TemplateEntry& entry);

class DeviceLink;

// Ready check (sub-code 0): the reader answered and byte 7 is not zero.
enum class FingerReady { Ready, NotReady, NoAnswer };
FingerReady CheckFingerReady(DeviceLink& link);

} // namespace delk
