// Card commands 0x8051 write, 0x8052 read, 0x8053 delete, 0x8057 auto add,
// and the control command "card".
#include "cards.h"

#include "bytes.h"
#include "devices/controller/controller_protocol.h"
#include "registry.h"

namespace emu {

using namespace delk;

// Stores a record in a slot, replacing what is there. Bytes 4-11 of the record are the UID and
// become the key in byUid_. Number and size are checked before anything changes, so a refused call
// leaves the old card in place.
bool CardStore::Put(quint32 number, const QByteArray& record)
{
    const bool sizeOk = record.size() == CardRecordSize || record.size() == CardRecordFloorSize
                        || record.size() == CardRecordLongSize;
    if (number < 1 || number > quint32(Slots) || !sizeOk) return false;
    // Takes out the old card's UID entry and count first; otherwise overwriting slot 5 would count
    // two cards and leave the old UID pointing at it.
    Remove(number);
    slots_[number] = record;
    byUid_.insert(record.mid(4, 8), number);
    ++count_;
    return true;
}

// Slots are numbered from 1. A number out of range and an empty slot both give an empty array,
// which Remove() relies on for its range check.
QByteArray CardStore::Get(quint32 number) const
{
    return number >= 1 && number <= quint32(Slots) ? slots_[number] : QByteArray();
}

bool CardStore::Remove(quint32 number)
{
    if (Get(number).isEmpty()) return false;
    // The UID is read from the record, so this must come before the slot is cleared. Removing the
    // pair of UID and number leaves other slots with the same UID indexed.
    byUid_.remove(slots_[number].mid(4, 8), number);
    slots_[number].clear();
    --count_;
    return true;
}

bool CardStore::RemoveUid(const QByteArray& uid)
{
    bool removed = false;
    // Looks the UID up afresh each time because Remove() changes byUid_. Remove(n) stands left of
    // the || so that it still runs once removed is true.
    for (quint32 n = FindUid(uid); n != 0; n = FindUid(uid)) removed = Remove(n) || removed;
    return removed;
}

// Several slots may hold one UID; the lowest number wins whatever order the index keeps them in.
// With the UID in slots 7 and 3 the result is 3, and 0 means not found.
quint32 CardStore::FindUid(const QByteArray& uid) const
{
    quint32 lowest = 0;
    for (auto it = byUid_.constFind(uid); it != byUid_.cend() && it.key() == uid; ++it)
        if (lowest == 0 || it.value() < lowest) lowest = it.value();
    return lowest;
}

quint32 CardStore::FirstFree() const
{
    for (quint32 n = 1; n <= quint32(Slots); ++n)
        if (slots_[n].isEmpty()) return n;
    return 0;
}

void CardStore::Clear()
{
    for (QByteArray& r : slots_) r.clear();
    byUid_.clear();
    count_ = 0;
}

// Setting a fault restarts the count, so "after" is measured from this call; a negative value
// counts as 0.
void CardStore::SetFault(Fault fault, int after)
{
    fault_ = fault;
    faultAfter_ = after < 0 ? 0 : after;
    commandsSinceFault_ = 0;
}

// Each call counts one command while a fault is set, so a handler must ask only once per request.
// With after=2 the first two commands pass and the third and later ones fail.
bool CardStore::Faulted()
{
    if (fault_ == Fault::None) return false;
    return ++commandsSinceFault_ > faultAfter_;
}

QString CardStore::FaultText() const
{
    // Indexed by the value of Fault, so the order of the names must follow the enumeration.
    static const char* const names[] = {"off", "refuse", "silent"};
    return QStringLiteral("%1,after=%2").arg(QLatin1String(names[int(fault_)])).arg(faultAfter_);
}

namespace {

constexpr int AutoAddReplySize = 24;

// Write and delete replies: byte 0 the verdict, bytes 1-4 the card number concerned.
QByteArray Verdict(bool ok, quint32 number = 0)
{
    QByteArray r(8, '\0');
    r[0] = ok ? 1 : 0;
    PutBe32(r, 1, number);
    return r;
}

// The answer to a card command while the card fault applies.
DeviceReply Faulted(const CardStore& cards, bool isRead)
{
    // A faulted read gives a data error, a faulted write or delete a verdict of 0; silent mode
    // also marks the reply as silent.
    DeviceReply r = isRead ? DataError() : DeviceReply{Verdict(false)};
    r.silent = cards.fault() == CardStore::Fault::Silent;
    return r;
}

// Head 01 00 .. 00, then a record of 88 or 104 bytes. Card number 0 puts the
// card where its UID already stands, else into the first free slot; the
// stored record carries the slot's number.
DeviceReply Write(Device& d, const QByteArray& data)
{
    // A request shorter than the head gives a negative size and matches neither record size, so
    // data[0] is read only when it exists.
    const int recordSize = int(data.size()) - CardWriteHeadSize;
    if ((recordSize != CardRecordSize && recordSize != CardRecordFloorSize) || data[0] != 1) return DataError();
    CardStore& cards = d.State<CardStore>();
    // Asked after the format check and before any change: malformed requests do not use up the
    // "after" count, and a faulted write leaves the store as it was.
    if (cards.Faulted()) return Faulted(cards, false);
    QByteArray record = data.mid(CardWriteHeadSize);
    quint32 number = Be32(record, 0);
    if (number == 0) number = cards.FindUid(record.mid(4, 8));
    if (number == 0) {
        number = cards.FirstFree();
        if (number == 0) return {Verdict(false)};
    }
    // Needed when the request carried 0: a card placed in slot 12 is stored with 12 in its first
    // four bytes, and the reply names 12 too.
    PutBe32(record, 0, number);
    return {Verdict(cards.Put(number, record), number)};
}

DeviceReply Read(Device& d, const QByteArray& data)
{
    if (data.size() != CardSelectorSize || data[0] != 1) return DataError();
    CardStore& cards = d.State<CardStore>();
    if (cards.Faulted()) return Faulted(cards, true);
    const QByteArray record = cards.Get(Be32(data, 1));
    // An empty slot is answered with 8 zero bytes, shorter than any stored record, so the length
    // tells the two apart.
    return {record.isEmpty() ? QByteArray(8, '\0') : record};
}

// 8 bytes 01 + number: delete that slot. 8 bytes 00 00 00 00 00 + guard + 00:
// clear all. 16 bytes 01 + 7 zeros + UID: delete every card with that UID.
DeviceReply Delete(Device& d, const QByteArray& data)
{
    CardStore& cards = d.State<CardStore>();
    const bool byUid = data.size() == CardUidSelectorSize && data[0] == 1;
    const bool all = data.size() == CardSelectorSize && data[0] == 0 && quint8(data[5]) == ClearAllCardsGuard[0]
                     && quint8(data[6]) == ClearAllCardsGuard[1];
    const bool byNumber = data.size() == CardSelectorSize && data[0] == 1;
    // Only the three recognised forms count towards the fault; anything else falls through to a
    // data error.
    if ((byUid || all || byNumber) && cards.Faulted()) return Faulted(cards, false);
    if (byUid) return {Verdict(cards.RemoveUid(data.mid(8, 8)))};
    // From here the request is exactly 8 bytes long, so the fixed positions below can be read.
    if (data.size() != CardSelectorSize) return DataError();
    if (data[0] == 1) {
        const quint32 number = Be32(data, 1);
        return {Verdict(cards.Remove(number), number)};
    }
    if (data[0] == 0 && quint8(data[5]) == ClearAllCardsGuard[0] && quint8(data[6]) == ClearAllCardsGuard[1]) {
        cards.Clear();
        return {Verdict(true)};
    }
    return DataError();
}

// Auto-add mode: byte 0 = 1 (mode on), bytes 1-2 the number of stored cards.
DeviceReply AutoAdd(Device& d, const QByteArray& data)
{
    if (data.size() != 8 || data[0] != 2) return DataError();
    CardStore& cards = d.State<CardStore>();
    cards.autoAddMode = true;
    QByteArray r(AutoAddReplySize, '\0');
    r[0] = 1;
    // The count cannot exceed the number of slots, 10000, so it fits 16 bits.
    PutBe16(r, 1, quint16(cards.Count()));
    return {r};
}

// card fault refuse|silent|off [after N]
QString CardFaultVerb(CardStore& cards, const QStringList& a)
{
    const QString usage = QStringLiteral("expected card fault refuse|silent|off [after N]");
    const QString mode = Arg(a, 2);
    CardStore::Fault fault;
    if (mode == QLatin1String("refuse")) fault = CardStore::Fault::Refuse;
    else if (mode == QLatin1String("silent")) fault = CardStore::Fault::Silent;
    else if (mode == QLatin1String("off")) fault = CardStore::Fault::None;
    else return Err(usage);
    std::optional<quint32> after = 0;
    // Without further words the fault applies from the next card command; a wrong word or a number
    // outside 0 to 1000000 leaves after empty and gives the usage text.
    if (a.size() > 3) after = Arg(a, 3) == QLatin1String("after") ? ParseDecimal(Arg(a, 4), 0, 1000000) : std::nullopt;
    if (!after || a.size() > 5) return Err(usage);
    cards.SetFault(fault, int(*after));
    return Ok();
}

// card put <no> <hex> | card get <no> | card count | card clear | card find <uid> | card fault ...
QString CardVerb(ControlContext& c, const QStringList& a, const QString&)
{
    CardStore& cards = c.device.State<CardStore>();
    const QString what = Arg(a, 1);
    if (what == QLatin1String("count")) return Ok(QString::number(cards.Count()));
    if (what == QLatin1String("clear")) {
        cards.Clear();
        return Ok();
    }
    if (what == QLatin1String("fault")) return CardFaultVerb(cards, a);
    if (what == QLatin1String("find")) {
        // The UID as the program shows it: 16 digits, most significant first.
        const auto uid = HexArgs(a, 2);
        if (!uid || uid->size() != 8) return Err(QStringLiteral("expected card find <16 hexadecimal digits>"));
        QByteArray lsbFirst(8, '\0');
        // Records hold the UID with the least significant byte first, so the typed order is
        // reversed: 0000000012345678 is looked up as 78 56 34 12 00 00 00 00.
        for (int i = 0; i < 8; ++i) lsbFirst[i] = (*uid)[7 - i];
        return Ok(QString::number(cards.FindUid(lsbFirst)));
    }
    // Only get and put need the number, so each checks it itself and an unknown command still gets
    // its own message.
    const auto number = ParseDecimal(Arg(a, 2), 1, CardStore::Slots);
    if (what == QLatin1String("get")) {
        if (!number) return Err(QStringLiteral("card number 1-10000 expected"));
        const QByteArray r = cards.Get(*number);
        return Ok(r.isEmpty() ? QStringLiteral("empty") : HexText(r));
    }
    if (what == QLatin1String("put")) {
        const auto record = HexArgs(a, 3);
        // The order of the tests matters: Put() runs only once both values are known to be
        // present.
        if (!number || !record || !cards.Put(*number, *record))
            return Err(QStringLiteral("expected card put <1-10000> <88, 104 or 136 bytes in hexadecimal>"));
        return Ok();
    }
    return Err(QStringLiteral("unknown card command: ") + what);
}

// The handlers are local to this file, so this object is what links them to their command codes,
// the control command and the status texts. Each handler fetches the CardStore from the device it
// is given and keeps no state of its own.
const Feature feature([](Registry& r) {
    r.Command(CmdCardWrite, Write);
    r.Command(CmdCardRead, Read);
    r.Command(CmdCardDelete, Delete);
    r.Command(CmdCardAutoAdd, AutoAdd);
    r.Verb(QStringLiteral("card"), CardVerb);
    r.Status(10, [](const Device& d) { return QStringLiteral("cards=%1").arg(d.State<CardStore>().Count()); });
    r.Status(30, [](const Device& d) { return QStringLiteral("autoadd=%1").arg(d.State<CardStore>().autoAddMode ? 1 : 0); });
    r.Status(31, [](const Device& d) { return QStringLiteral("cardfault=%1").arg(d.State<CardStore>().FaultText()); });
});

} // namespace

} // namespace emu
