// Texts a user types that become bytes or dates: hexadecimal pairs (block
// data, keys, byte texts of the pass-through and raw pages), the access
// event's UID, single-byte message texts, the master PIN and master card, the
// settings engine's decimal and hexadecimal values, and the validity texts
// (date and time of a card, times of day). What converts must read back as
// the same value: bytes shown as text parse to the same bytes, a date or time
// written out parses to the same fields.
// Input: the text as UTF-8; the same bytes as bytes for the byte-text checks.
#include "devices/controller/card_record.h"
#include "devices/reader/cards/card_blocks.h"
#include "devices/reader/display_codec.h"
#include "devices/reader/engine/codec.h"
#include "link/frame.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <QTime>
#include <cstddef>
#include <cstdint>

namespace {

void CheckHexTexts(const QString& text)
{
    for (const int count : {1, 6, 16}) {
        try {
            if (reader::HexPairs(text, count).size() != count) __builtin_trap();
        } catch (const DelkError&) {
        }
    }
    try {
        (void)reader::ByteText(text, 255);
    } catch (const DelkError&) {
    }
    if (reader::EventUidPairs(text).size() != 8) __builtin_trap();
    for (const int digits : {4, 12, 16, 32})
        if (const auto bytes = reader::ExactHex(text, digits); bytes && bytes->size() != digits / 2) __builtin_trap();
    if (const auto bytes = reader::SingleByteText(text); bytes && QString::fromLatin1(*bytes) != text)
        __builtin_trap();
    // The PIN takes its digits in either case and shows them in upper case.
    if (const auto pin = reader::MasterPinValue(text);
        pin && (pin->size() != 8 || reader::MasterPinText(*pin) != text.toUpper()))
        __builtin_trap();
    if (const auto card = reader::MasterCardValue(text); card && card->size() != 8) __builtin_trap();
    if (const auto v = reader::DecimalValue(text); v && reader::DecimalValue(QString::number(*v)) != v)
        __builtin_trap();
    if (const auto v = reader::HexValue(text); v && reader::HexValue(QString::number(*v, 16)) != v) __builtin_trap();
}

// Bytes as the pages show them read back as the same bytes.
void CheckByteRoundTrip(const QByteArray& bytes)
{
    const auto* raw = reinterpret_cast<const quint8*>(bytes.constData());
    try {
        if (bytes.size() <= 255 && reader::ByteText(delk::HexPairs(raw, int(bytes.size())), 255) != bytes)
            __builtin_trap();
        const QString digits = reader::HexDigits(bytes);
        if (reader::HexPairs(digits, int(bytes.size())) != bytes) __builtin_trap();
        if (bytes.size() >= 8 && reader::EventUidPairs(reader::HexDigits(bytes.left(8))) != bytes.left(8))
            __builtin_trap();
    } catch (const DelkError&) {
        __builtin_trap();
    }
}

void CheckValidityTexts(const QString& text)
{
    delk::CardDateTime dt;
    if (delk::ParseCardDateTime(text, &dt)) {
        if (!delk::ToDateTime(dt).isValid()) __builtin_trap();
        delk::CardDateTime again;
        if (!delk::ParseCardDateTime(delk::CardDateTimeText(dt), &again) || again != dt) __builtin_trap();
    }
    QTime t;
    if (delk::ParseTimeOfDay(text, &t)) {
        QTime again;
        if (!t.isValid() || !delk::ParseTimeOfDay(t.toString(QStringLiteral("HH:mm")), &again) || again != t)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    CheckHexTexts(text);
    CheckByteRoundTrip(bytes);
    CheckValidityTexts(text);
    return 0;
}
