#pragma once
// The door controller's card record and the requests of its card commands, as
// plain functions: building a record from a card's values, and turning a record
// read from a controller into the texts and flags the card fields show.
//
// Record layout (88 bytes, 104 with the floor bitmap; numbers high byte first):
//   0 number (4) | 4 UID (8, least significant byte first) | 12 PIN (8)
//   20 start year (2), month, day, hour, minute | 26 end, the same
//   32 0 | 33 access mask (2) | 35 0 (5) | 40 status | 41 week mask
//   42 TS1 TE1 TS2 TE2 TS3 TE3 (hour, minute each) | 54 0 (2)
//   56 name (16 UTF-16 units, high byte first) | 88 floor bitmap (16)
// A controller may also answer a read with 136 bytes, whose name runs from
// offset 56 for up to 32 units.
#include "devices/controller/controller_protocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace delk {

// Command codes and record sizes: devices/controller/controller_protocol.h.
constexpr int CardEmptySlotReplySize = 8;     // read of a slot without a card
constexpr int CardVerdictReplySize = 8;       // write and delete replies
constexpr int CardAutoAddReplySize = 24;
constexpr int CardNameUnits = 16;

// Status byte of a record.
constexpr quint8 CardStatusWritten = 0x10;    // set in every record we write
constexpr quint8 CardRoleMask = 0x0F;
constexpr quint8 CardRoleUser = 1;
constexpr quint8 CardRoleAdmin = 2;           // Admin(VIP)
constexpr quint8 CardStatusBlack = 0x40;
constexpr quint8 CardStatusDisabled = 0x80;

// A date and a time of day to the minute, as the record holds them. The
// fields are plain numbers so that any record can be decoded, even one whose
// values do not form a date.
struct CardDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    bool operator==(const CardDateTime&) const = default;
};

} // namespace delk

// The values one card record is built from. Texts are converted by the
// builder, which refuses any that does not convert, so a bad text never turns
// into bytes on the wire. Declared outside the namespace because the window's
// member declarations name it before this header is seen;
// delk::CardRecordInputs names it too.
struct CardRecordInputs {
    quint32 number = 0;                  // 0: the controller chooses the slot
    QString uid;                         // up to 16 hexadecimal digits
    QString pin;                         // up to 16 digits, or empty for no PIN
    delk::CardDateTime start{2017, 1, 1, 0, 0};
    delk::CardDateTime end{2048, 1, 1, 0, 0};
    QString access = QStringLiteral("001");   // hexadecimal, 16 bits
    bool admin = false;                  // role Admin(VIP); otherwise user
    bool blacklisted = false;
    bool disabled = false;
    QString week = QStringLiteral("FF");      // hexadecimal, 8 bits
    // "HH:MM": hour from characters 1-2, minute from characters 4-5.
    QString ts1 = QStringLiteral("00:00"), te1 = QStringLiteral("23:59");
    QString ts2 = QStringLiteral("00:00"), te2 = QStringLiteral("00:00");
    QString ts3 = QStringLiteral("00:00"), te3 = QStringLiteral("00:00");
    QString name;                        // first 16 UTF-16 units are sent
    bool withFloor = false;              // send the 104-byte form
    QString floor = QStringLiteral("FF000000000000000000000000000000");
    // Set by whoever filled these inputs when one of its own values (a card
    // number, a date) did not convert; the builder then refuses with it.
    QString invalid;
};

namespace delk {

using ::CardRecordInputs;

// A card number text: signed decimal, its low 32 bits; false when the text is
// not a number.
bool ParseCardNumber(const QString& text, quint32* out);

// Bytes built from texts, or the reason they could not be built.
struct BuiltBytes {
    QByteArray bytes;
    QString error;   // empty on success
    bool ok() const { return error.isEmpty(); }
};

// "yyyy/mm/dd hh:nn" (also with one-digit fields, and with or without the
// time) → its fields; false when the text is no valid date and time.
bool ParseCardDateTime(const QString& text, CardDateTime* out);
// "%04d/%02d/%02d %02d:%02d".
QString CardDateTimeText(const CardDateTime& dt);
// "HH:MM" (one or two digits each, blanks around allowed) as a time of day;
// false for anything else.
bool ParseTimeOfDay(const QString& text, QTime* out);
// The fields as a date and time (UTC, so no daylight-saving gap can shift
// it); invalid when they form none.
QDateTime ToDateTime(const CardDateTime& dt);

// Where the validity of the card a caller writes comes from.
enum class CardValidityFrom {
    // The start picker as it stands (its time edit keeps its time of day in
    // step) and the hidden end text edCardAddEnd: the card Set Finger UID
    // writes. An end text that is no date and time makes the card invalid.
    StartPickerEndText,
    // Both pickers, each given the time of its time edit first: the cards of
    // the database (Get Card, Send Card Data). A time edit whose text is no
    // time of day makes the card invalid and leaves its picker as it was.
    Pickers,
    // The card's own stored validity, which the caller puts into the inputs:
    // neither the pickers nor the end text are read. Every card of the
    // database a writer sends (Send Card Data, Set Finger UID for a card a
    // slot holds).
    Stored,
};

// The card fields as a writer reads them: their texts (each at most as long as
// its edit takes) and the pickers' values.
struct CardFieldTexts {
    QString pin, name;
    QDateTime startPicker, endPicker;
    QString startTime, endTime;   // the time edits beside the pickers
    QString endText;              // the hidden end text
    QString access, week, ts1, te1, ts2, te2, ts3, te3;
};
// The inputs of the user card a writer sends (the slot chosen by the
// controller, no floor bitmap), with the validity by the writer's rule: with
// Pickers each picker takes the time of its time edit (a time edit whose text
// is no time of day makes the card invalid, naming it, and its picker keeps
// its own time); with StartPickerEndText the start picker as it stands and
// the end text (no date and time: invalid, naming it). Only the first field
// that does not convert is named.
CardRecordInputs CardInputsFromTexts(const QString& uid, const CardFieldTexts& fields, CardValidityFrom validity);

// The 88- or 104-byte record.
BuiltBytes BuildCardRecord(const CardRecordInputs& in);

// Requests of the card commands.
BuiltBytes CardWriteRequest(const CardRecordInputs& in);   // 0x8051: 96 or 112 bytes
QByteArray CardNumberSelector(quint32 number);             // 0x8052 read, 0x8053 delete
BuiltBytes CardUidSelector(const QString& uid);            // 0x8053 delete by UID
QByteArray CardAutoAddRequest();                           // 0x8057
QByteArray ClearAllCardsRequest();                         // 0x8053, guarded

// What a read reply holds, by its length.
enum class CardReplyKind { Record, EmptySlot, Invalid };
CardReplyKind ClassifyCardReadReply(int length);

// The controller's answer to a write or delete: 8 bytes whose byte 0 is 1 when
// it took the request. A reply of any other length is a failed exchange.
enum class CardVerdict { Accepted, Refused, Invalid };
CardVerdict ClassifyCardVerdict(const quint8* reply, int length);

// A record read from a controller in the forms the card fields show.
struct CardRecordView {
    QString number;       // decimal
    QString uid;          // 16 upper-case digits, most significant first
    QString pin;          // the PIN's digits, padding dropped
    CardDateTime start, end;
    QString startTime, endTime;   // "%02d:%02d"
    quint8 status = 0;    // the whole status byte
    bool disabled = false, blacklisted = false, user = false, admin = false;
    QString access;       // "%03X", with 000 shown as 001
    QString week;         // "%02X", with 00 shown as FF
    QString ts1, te1, ts2, te2, ts3, te3;   // "%02d:%02d", TE1 00:00 as 23:59
    QString name;
    bool hasFloor = false;   // only a 104-byte record carries it
    QString floor;           // 32 upper-case digits
};

// The UID text of a record (CardRecordView::uid) alone.
QString CardRecordUid(const quint8* record);

// Decodes a record of 88, 104 or 136 bytes; false for any other length.
bool DecodeCardRecord(const quint8* r, int length, CardRecordView* out);

} // namespace delk
