#pragma once
// Pure half of the UHF page: the ASCII commands of the reader's UHF module,
// the pass-through block that carries one (command 0x0222), and the module's
// answer out of a reply. No widgets here.
//
// Block: count (2, big-endian: the text's bytes with the CR), the text, CR,
// zero bytes up to the next multiple of 8. Answer: a big-endian length L of
// the whole answer at bytes 0-1; the module's characters from byte 4.
#include <QByteArray>
#include <QString>
#include <optional>

namespace reader {

// Tag memory banks as the module names them.
enum class UhfBank : char { Epc = '1', Tid = '2', User = '3' };

QByteArray UhfBlock(const QByteArray& text);

// "R" bank "," address "," length (decimal numbers).
QByteArray UhfReadText(UhfBank bank, int address, int length);
// "W" bank "," address "," length "," data. The data goes into the command
// as it stands, so only hexadecimal digits are taken (upper-cased); anything
// else (a comma would add a field) gives nothing.
std::optional<QByteArray> UhfWriteText(UhfBank bank, int address, int length, const QString& data);

// "N1," + the power item as two upper-case hexadecimal digits; "N0,00" reads it.
QByteArray UhfSetPowerText(int item);
// "N5,0" + the region digit 1-5 (item + 1); "N4,00" reads it.
QByteArray UhfSetRegionText(int item);
inline constexpr const char* UhfGetPowerText = "N0,00";
inline constexpr const char* UhfGetRegionText = "N4,00";

// The module's answer characters: L - 4 bytes from byte 4, never beyond the
// reply; empty when L is below 5.
QString UhfAnswer(const QByteArray& reply);
// The two value characters of a power or region answer (reply byte 1 = 6);
// nothing for any other answer.
std::optional<QByteArray> UhfValueChars(const QByteArray& reply);
// The power item of a value "0x" + two characters, at most 27; nothing when
// they are not hexadecimal.
std::optional<int> UhfPowerItem(const QByteArray& chars);
// The region item of two decimal digits: value - 1, where a value outside
// 1-5 (or no number) counts as 5.
int UhfRegionItem(const QByteArray& chars);

} // namespace reader
