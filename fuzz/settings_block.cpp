// Reply blocks of the reader settings engine and the touch-sensor block.
// A settings group is data (fields at offsets, widths, bit ranges), so the
// input first describes a group within the rules every group table keeps
// (widths 1, 2 or 4; a bit range inside its field) and then the reply. Each
// field's value must lie within its bits, a field beyond the reply must give
// nothing, and packing the unpacked values must give back exactly the reply's
// bits that the fields cover. The sensor block decodes only at 16 bytes and
// encodes back to its four fields.
// Input: request length, field count, 4 bytes per field (offset, width,
// shift, bits), then the reply.
#include "devices/controller/touch_sensor.h"
#include "devices/reader/engine/codec.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

using namespace reader;

namespace {

constexpr quint8 Widths[] = {1, 2, 4};

quint64 FieldBits(const Field& f)
{
    const int bits = f.bits ? f.bits : f.width * 8;
    return ((quint64(1) << bits) - 1) << f.shift;
}

void CheckGroup(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    Group g;
    g.requestLength = data[0];
    const size_t count = data[1] % 24;
    size_t at = 2;
    for (size_t i = 0; i < count && at + 4 <= size; ++i, at += 4) {
        Field f = Dec("field", data[at], Widths[data[at + 1] % 3]);
        const int fieldBits = f.width * 8;
        f.shift = quint8(data[at + 2] % fieldBits);
        f.bits = quint8(data[at + 3] % (fieldBits - f.shift + 1));   // 0: from shift to the field's end
        if (f.bits == 0) f.shift = 0;
        g.fields.push_back(f);
    }
    const QByteArray reply(reinterpret_cast<const char*>(data + at), qsizetype(size - at));

    const Readings values = UnpackBlock(g, reply);
    if (values.size() != g.fields.size()) __builtin_trap();
    QByteArray covered(g.requestLength, '\0');
    for (size_t i = 0; i < g.fields.size(); ++i) {
        const Field& f = g.fields[i];
        const bool inside = f.offset + f.width <= reply.size();
        if (bool(values[i]) != inside) __builtin_trap();
        if (!inside) continue;
        if (*values[i] < 0 || (quint64(*values[i]) << f.shift & ~FieldBits(f)) != 0) __builtin_trap();
        if (f.offset + f.width > covered.size()) continue;
        const quint64 mask = FieldBits(f);
        for (int b = 0; b < f.width; ++b)
            covered[f.offset + b] = char(quint8(covered[f.offset + b]) | quint8(mask >> (8 * (f.width - 1 - b))));
    }
    QByteArray expected(g.requestLength, '\0');
    for (int i = 0; i < expected.size() && i < reply.size(); ++i) expected[i] = char(reply[i] & covered[i]);
    if (PackBlock(g, values) != expected) __builtin_trap();
}

void CheckSensorBlock(const uint8_t* data, size_t size)
{
    delk::TouchSensorSettings s;
    const bool decoded = delk::DecodeTouchSensorBlock(data, int(size), &s);
    if (decoded != (size == size_t(delk::TouchSensorBlockSize))) __builtin_trap();
    if (!decoded) return;
    QByteArray expected(delk::TouchSensorBlockSize, '\0');
    for (const int at : {0, 4, 8, 9}) expected[at] = char(data[at]);
    if (delk::EncodeTouchSensorBlock(s) != expected) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    CheckGroup(data, size);
    CheckSensorBlock(data, size);
    return 0;
}
