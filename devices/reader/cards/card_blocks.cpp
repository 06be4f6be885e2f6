/*
 * Builds the request bytes of the card memory commands and cuts the wanted bytes out of their
 * replies; each function works only on its arguments and keeps no state. The fixed leading bytes
 * start as a zero-filled array whose known positions are then set, and key, data or text bytes are
 * appended. Unusable input raises an exception in HexPairs, while the reply decoders and
 * SingleByteText return an empty optional.
 */
#include "devices/reader/cards/card_blocks.h"
#include "app/module_texts.h"

#include "devices/reader/engine/codec.h"
#include "platform/errors.h"

namespace reader {

QByteArray HexPairs(const QString& text, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const QString pair = text.mid(2 * i, 2);
        const auto v = pair.isEmpty() ? std::nullopt : HexValue(pair);
        if (!v) throw DelkError(ModuleText(RowNotAnInteger).arg(QStringLiteral("0x") + pair));
        out.append(char(*v));
    }
    return out;
}

QByteArray MifareKeyRequest(bool keyB, int sector, const QByteArray& key)
{
    QByteArray r(2, '\0');
    r[0] = char(keyB ? MifareKeyB : MifareKeyA);
    r[1] = char(sector);
    // A longer key is cut to six bytes and a shorter one is zero-filled, so the request is 8 bytes
    // whatever the key's length.
    return r + key.left(MifareKeyBytes).leftJustified(MifareKeyBytes, '\0');
}

QByteArray MifareReadRequest(bool keyB, int sector, int block, const std::optional<QByteArray>& key)
{
    QByteArray r(16, '\0');
    r[0] = char(keyB ? MifareKeyB : MifareKeyA);
    r[1] = char(sector);
    r[2] = char(block);
    // Filling to 8 rather than 6 adds the two zeros after the key: 16 + 8 gives the 24-byte form.
    if (key) r += key->left(MifareKeyBytes).leftJustified(MifareKeyBytes + 2, '\0');
    return r;
}

std::optional<QString> MifareBlockText(const QByteArray& reply)
{
    if (reply.size() != MifareBlockReplyLength) return std::nullopt;
    return HexDigits(reply.mid(16, MifareBlockBytes));
}

QByteArray Iso15693Request(int first, int countMinusOne, const QByteArray& data)
{
    QByteArray r(8, '\0');
    r[0] = char(first);
    r[1] = char(countMinusOne);
    return r + data;
}

std::optional<Iso15693View> DecodeIso15693(const QByteArray& reply)
{
    if (reply.size() < Iso15693MinimumReply) return std::nullopt;
    return Iso15693View{HexDigits(reply.mid(8, 8)), HexDigits(reply.mid(16))};
}

std::optional<QByteArray> SingleByteText(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 0xFF) return std::nullopt;
        out.append(char(c.unicode()));
    }
    return out;
}

QString MessageText(const QString& text)
{
    int from = 0, to = int(text.size());
    while (from < to && text[from].unicode() < 33) ++from;
    while (to > from && text[to - 1].unicode() < 33) --to;
    // The limit applies after trimming, so leading blanks use up none of the 128 characters; a cut
    // text can still end in a blank.
    return text.mid(from, qMin(to - from, MessageTextLimit));
}

namespace {
QByteArray MessageHead(quint8 feedback, quint8 shown)
{
    QByteArray r(8, '\0');
    r[1] = 3;
    r[3] = char(feedback);
    r[5] = char(shown);
    return r;
}
} // namespace

QByteArray BlockMessageRequest(quint8 feedback, const QByteArray& text) { return MessageHead(feedback, 10) + text; }

QByteArray BlockMessageEndRequest(quint8 feedback) { return MessageHead(feedback, 0); }

QByteArray TimeTitleRequest(int hour, int minute, int second, int millisecond)
{
    // Milliseconds are not padded: 9, 5, 7, 42 gives "Now:09:05:07 42".
    return QByteArray(8, '\0') + QString::asprintf("Now:%02d:%02d:%02d %d", hour, minute, second, millisecond).toLatin1();
}

} // namespace reader
