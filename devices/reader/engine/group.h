#pragma once
// A reader settings group described as data: the command code, the request
// and reply rules, and where each control's value sits in the 8-byte (or
// longer) block. One table of these per page; the engine does the rest.
//
// Request: every field at its offset, big-endian, the other bytes zero.
// Reply:   the same layout; shown back in the same controls.
#include "platform/colors.h"

#include <QtGlobal>
#include <initializer_list>
#include <vector>

namespace reader {

// How a control's value travels.
enum class Bind : quint8 {
    Combo,     // item index + comboOffset; a value without an item leaves no selection
    Check,     // 1 / 0, or one bit when bits == 1
    Decimal,   // text converted as a decimal integer; shown as unsigned decimal (or format)
    Hex,       // "0x" + text converted; shown as upper-case hex, zero-padded to the field
    Radio,     // the second button of a pair is chosen when the value is 1 (control names the pair's second)
    Scroll,    // a scroll bar's position, clamped to its range when shown
    Lamp,      // a shape lit by one bit: onColor when set, offColor when clear (shown only)
    Fixed,     // a constant (fallback) sent in the request; nothing shown
};

// Which way a field is used.
enum Use : quint8 {
    Sends = 1,       // read from the control into the request
    ShowsOnSet = 2,  // shown from the Set's echo
    ShowsOnGet = 4,  // shown from a Get's reply
    Shows = ShowsOnSet | ShowsOnGet,
    Both = Sends | Shows,
};

struct Field {
    const char* control = nullptr;   // objectName of the bound control
    quint8 offset = 0;               // first byte in the block
    quint8 width = 1;                // 1, 2 or 4 bytes, big-endian
    Bind bind = Bind::Decimal;
    quint8 shift = 0;                // sub-field: lowest bit within the number
    quint8 bits = 0;                 // sub-field width in bits (0: the whole number)
    quint8 step = 0;                 // guarded conversion step (0: not guarded)
    qint64 fallback = 0;             // value when the field's step fails (Fixed: the constant)
    qint8 comboOffset = 0;           // Combo: wire value = item index + comboOffset
    const char* format = nullptr;    // Decimal: display format such as "%04d"
    quint8 use = Both;
    quint32 onColor = ClGreen;       // Lamp colours, blue-green-red
    quint32 offColor = ClRed;
    bool nonZero = false;            // Check: shown checked for any value but 0 (else only for 1)
    const char* other = nullptr;     // Radio: the pair's first button, chosen for any value but 1
};

// When a reply counts as valid.
enum class ReplyRule : quint8 {
    Exactly,     // ReplyDataLength == replyLength
    EightOr16,   // 8 or 16 bytes; only the 8-byte block is shown
    Any,         // any valid reply; nothing is shown
};

struct Group {
    quint16 command = 0;
    quint8 requestLength = 8;        // length of a Set's block
    ReplyRule rule = ReplyRule::Exactly;      // of a Set
    ReplyRule getRule = ReplyRule::Exactly;   // of a Get
    quint16 replyLength = 8;
    int waitMs = 0;                  // 0: the link's default reply time-out
    std::vector<Field> fields;
};

// A page's group table under the name its code gives it.
struct NamedGroup {
    const char* name;
    const Group* group;
};

// ---- field makers, so that a table reads like the layout it describes ----

inline Field Combo(const char* c, quint8 off, quint8 width = 1, qint8 plus = 0, quint8 step = 0, qint64 fb = 0)
{
    Field f{.control = c, .offset = off, .width = width, .bind = Bind::Combo, .step = step, .fallback = fb};
    f.comboOffset = plus;
    return f;
}
// A combo box held in some bits of a number.
inline Field ComboBits(const char* c, quint8 off, quint8 width, quint8 shift, quint8 bits, quint8 step = 0,
                       qint64 fb = 0)
{
    return {.control = c, .offset = off, .width = width, .bind = Bind::Combo, .shift = shift, .bits = bits,
            .step = step, .fallback = fb};
}
inline Field Check(const char* c, quint8 off, quint8 width = 1)
{
    return {.control = c, .offset = off, .width = width, .bind = Bind::Check};
}
inline Field CheckBit(const char* c, quint8 off, quint8 width, quint8 bit)
{
    return {.control = c, .offset = off, .width = width, .bind = Bind::Check, .shift = bit, .bits = 1};
}
inline Field Dec(const char* c, quint8 off, quint8 width, quint8 step = 0, qint64 fb = 0, const char* fmt = nullptr)
{
    return {.control = c, .offset = off, .width = width, .bind = Bind::Decimal, .step = step, .fallback = fb,
            .format = fmt};
}
inline Field HexField(const char* c, quint8 off, quint8 width, quint8 step = 0, qint64 fb = 0)
{
    return {.control = c, .offset = off, .width = width, .bind = Bind::Hex, .step = step, .fallback = fb};
}
// A pair of radio buttons: value 1 chooses second, anything else first.
inline Field Radio(const char* first, const char* second, quint8 off)
{
    return {.control = second, .offset = off, .bind = Bind::Radio, .other = first};
}
inline Field Scroll(const char* c, quint8 off) { return {.control = c, .offset = off, .bind = Bind::Scroll}; }
inline Field Constant(quint8 off, quint8 width, qint64 value)
{
    return {.control = nullptr, .offset = off, .width = width, .bind = Bind::Fixed, .fallback = value,
            .use = Sends};
}
inline Field CheckNonZero(const char* c, quint8 off)
{
    return {.control = c, .offset = off, .bind = Bind::Check, .nonZero = true};
}
// The field inside guarded step `step`, taking fb when the step fails.
inline Field Stepped(Field f, quint8 step, qint64 fb)
{
    f.step = step;
    f.fallback = fb;
    return f;
}
// The same field used only one way.
inline Field Only(Field f, quint8 use)
{
    f.use = use;
    return f;
}

// Sixteen boxes prefix1..prefix16 as the bits of one 16-bit mask at off.
std::vector<Field> CheckRow(const char* prefix, quint8 off);
// Sixteen lamps prefix1..prefix16 lit by the bits of the 16-bit word at off.
std::vector<Field> LampRow(const char* prefix, quint8 off, quint32 onColor, quint32 offColor);

// Joins field lists into one.
std::vector<Field> Fields(std::initializer_list<std::vector<Field>> parts);

} // namespace reader
