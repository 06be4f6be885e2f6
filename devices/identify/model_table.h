#pragma once
// The device models the program knows: the 16-bit model code a device reports,
// the model's name and which network buttons of the COMMON group it offers.
#include <QtGlobal>
#include <span>

namespace delk {

// The network buttons a model offers: NET Initial, NET Setting and NET Clear.
enum class NetButtons : quint8 {
    None,          // all three stay hidden
    All,           // all three are shown
    InitialOnly,   // NET Initial alone
};

struct ModelEntry {
    quint16 code;
    const char* name;   // Latin-1 text, shown as is (trailing blanks included)
    NetButtons net;
};

// The entry of a model code, or nullptr for a code the table does not hold.
const ModelEntry* FindModel(quint16 code);

// Every entry, in ascending code order.
std::span<const ModelEntry> ModelTable();

} // namespace delk
