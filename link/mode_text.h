#pragma once
// The serial mode text "19200,E,8,1": baud rate, parity letter, data bits and
// stop bits separated by commas.
#include <QString>

namespace delk {

// How the port page's lists show a stored mode text.
struct ModeTextIndexes {
    QString baud;     // first part, as text
    int parity = 2;   // 0 "N", 1 "O", 2 anything else
    int data = 1;     // 0 "7", 1 anything else
    int stop = 0;     // 0 "1", 1 anything else
};
ModeTextIndexes ModeTextToIndexes(const QString& text);

// The mode text the port page's lists stand for: parity index 0 "N", 1 "O",
// else "E"; data index 0 "7", else "8"; stop index 0 "1", else "2".
QString ModeTextFromIndexes(const QString& baud, int parity, int data, int stop);

// The line settings a mode text asks for.
struct SerialMode {
    int baud = 19200;
    char parity = 'E';   // 'N', 'O', 'E', 'M' or 'S'
    int dataBits = 8;    // 5 to 8
    int stopBits = 1;    // 1 or 2
};
// Parses a mode text strictly; false with a reason in *error when a part is
// missing or not understood.
bool ParseModeText(const QString& text, SerialMode* mode, QString* error);

} // namespace delk
