/*
 * Turns raw poll replies into texts and flags, touching neither widgets nor the link, so the loops
 * decide what to do with the result. The card decoder fills in more fields as the reply gets
 * longer, while the Wiegand decoder accepts a single length. Both read numbers high byte first and
 * share EntryText for key entries.
 */
#include "devices/reader/loops/poll_reply.h"

#include "devices/reader/engine/codec.h"

namespace reader {

namespace {

// The quint8 casts stop a char of 0x80 or above from sign-extending into the high byte. Callers
// check the length first.
quint16 Be16(const QByteArray& r, int at) { return quint16((quint8(r[at]) << 8) | quint8(r[at + 1])); }
quint32 Be32(const QByteArray& r, int at) { return (quint32(Be16(r, at)) << 16) | Be16(r, at + 2); }

} // namespace

QString EntryText(const QByteArray& reply)
{
    QString s;
    for (int i = 8; i < reply.size() && i < 24 && reply[i] != '\0'; ++i) s += QChar(quint8(reply[i]));
    return s;
}

quint8 AcknowledgeMessage(int item) { return item >= 1 && item <= 6 ? quint8(item) : 1; }

CardPollView DecodeCardPoll(const QByteArray& r)
{
    CardPollView v;
    const int n = int(r.size());
    if (n >= 6) {
        const quint16 di = Be16(r, 4);
        QString text;
        // The lowest bit comes first: 0x0005 gives "1010", inputs 1 and 3 set.
        for (int bit = 0; bit < 4; ++bit) text += QLatin1Char(di & (1u << bit) ? '1' : '0');
        v.di = text;
    }
    // A reply of 6 to 15 bytes therefore updates the input states and nothing else.
    if (n < 16) return v;
    const quint16 type = Be16(r, 0);
    v.type = QString::asprintf("%04X", type);
    if (type < PollFirstEvent) {
        v.highlight = true;
        v.acknowledge = true;
        if (type == PollKeyEntry) v.id = QStringLiteral("KEY : ") + EntryText(r);
        else if (type == PollPinEntry) v.id = QStringLiteral("PIN : ") + EntryText(r);
        else if (n < 24) v.id = HexDigitsReversed(r, 8, 15);
        else v.id = HexDigitsReversed(r, 16, 23) + QStringLiteral(" - ") + HexDigitsReversed(r, 8, 15);
        return v;
    }
    // An event of 16 to 22 bytes still shows its type but no time. The year is a 16-bit word: 07
    // E8 reads as 2024.
    if (n >= 23)
        v.eventTime = QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d", Be16(r, 16), quint8(r[18]), quint8(r[19]),
                                        quint8(r[20]), quint8(r[21]), quint8(r[22]));
    if (type == PollCardEvent) {
        v.highlight = true;
        // The card's place depends on byte 55; a reply too short for it names no card.
        if (n >= 56) v.id = quint8(r[55]) > 16 ? HexDigitsReversed(r, 40, 47) : QString::number(Be32(r, 50));
    }
    return v;
}

WiegandPollView DecodeWiegandPoll(const QByteArray& r)
{
    WiegandPollView v;
    if (r.size() != 16) return v;
    v.card = true;
    v.text = Be16(r, 0) == PollKeyEntry ? QStringLiteral("KEY : ") + EntryText(r) : HexDigitsReversed(r, 8, 15);
    // The channel is a single set bit: 4 selects panel 2. A value such as 3 leaves panel at -1
    // while card stays true.
    switch (quint8(r[2])) {
    case 1: v.panel = 0; break;
    case 2: v.panel = 1; break;
    case 4: v.panel = 2; break;
    case 8: v.panel = 3; break;
    default: break;
    }
    return v;
}

} // namespace reader
