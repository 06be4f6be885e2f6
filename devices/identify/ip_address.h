#pragma once
// The device address check of the web page action.
#include <QString>
#include <array>
#include <optional>

namespace delk {

// The four numbers of a device address, each in 0..254, the first and the
// last not 0. The text is read the way the address field has always been read:
// every "." becomes a blank, the result is split as a comma-separated list in
// which blanks and control characters also end an item (runs count once,
// leading ones are skipped, a trailing comma adds an empty item, an item may
// be double-quoted), and exactly four items must remain. An item that is not a
// decimal number counts as 256 and so fails the range.
std::optional<std::array<int, 4>> ParseIPv4Address(const QString& text);

// True when ParseIPv4Address accepts the text.
bool IsValidIPAddress(const QString& text);

// "a.b.c.d" of the four numbers.
QString IPv4Text(const std::array<int, 4>& parts);

} // namespace delk
