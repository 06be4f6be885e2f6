// Fingerprint reader replies and the texts the fingerprint group and the
// template transfers turn into bytes: the template record (520 or 400 bytes),
// the linked-UID reply (UID at bytes 8-15) and the facility code reply (bytes
// 0-7), the UID and facility texts and the template text. A record that
// decodes must build back to the same bytes (apart from what a decode does
// not keep: bytes 4, 6 and 7, and a duress byte other than 2, which reads as
// normal); a UID read from a reply must convert back to the reply's bytes.
// Input: the reply; the same bytes as UTF-8 text for the text converters.
#include "devices/reader/fingerprint_protocol.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace delk;

namespace {

void CheckUidRoundTrip(const quint8* bytes)
{
    const QString text = UidText(bytes);
    const std::optional<QByteArray> back = UidBytes(text);
    if (text.size() != 16 || !back || *back != QByteArray(reinterpret_cast<const char*>(bytes), 8)) __builtin_trap();
}

void CheckRecord(const uint8_t* data, int n)
{
    const std::optional<TemplateEntry> e = DecodeTemplateRecord(data, n);
    if (bool(e) != (n == TemplateRecordSize || n == TemplateRecordSfmSize)) __builtin_trap();
    if (!e) return;
    if (e->sfm != (n == TemplateRecordSfmSize) || e->templateText.size() != 2 * (n - TemplateHeadSize))
        __builtin_trap();
    TemplateEntry withFinger = *e;
    withFinger.finger = quint32(data[0]) << 24 | quint32(data[1]) << 16 | quint32(data[2]) << 8 | data[3];
    const std::optional<QByteArray> built = BuildTemplateRecord(withFinger);
    QByteArray expected(reinterpret_cast<const char*>(data), n);
    expected[4] = expected[6] = expected[7] = '\0';
    expected[5] = char(data[5] == FingerDuress ? FingerDuress : FingerNormal);
    if (!built || *built != expected) __builtin_trap();
}

void CheckTexts(const QString& text)
{
    // A UID or facility text converts whole or not at all; what converts
    // reads back as the same digits, right-aligned in 16.
    if (const std::optional<QByteArray> uid = UidBytes(text)) {
        if (uid->size() != 8 || text.size() > 16) __builtin_trap();
        const QString back = UidText(reinterpret_cast<const quint8*>(uid->constData()));
        if (back != text.toUpper().rightJustified(16, QLatin1Char('0'))) __builtin_trap();
    }
    // The template text gives exactly the bytes asked for, whatever it holds.
    for (const int count : {0, 1, 7, TemplateRecordSfmSize - TemplateHeadSize, TemplateRecordSize - TemplateHeadSize})
        if (TemplateBytes(text, count).size() != count) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const int n = int(size);
    CheckRecord(data, n);
    if (n == FingerFacilitySize) CheckUidRoundTrip(data);          // facility code reply
    if (n == FingerReplySize(FingerOp::ReadUid)) CheckUidRoundTrip(data + 8);   // linked-UID reply

    // Template bytes shown as text read back as the same bytes.
    const QByteArray bytes(reinterpret_cast<const char*>(data), n);
    if (TemplateBytes(TemplateText(data, n), n) != bytes) __builtin_trap();

    CheckTexts(QString::fromUtf8(bytes));
    return 0;
}
