/*
 * Converts the serial mode text in both directions between its stored form, the positions of the
 * port page's lists and checked line settings. ModeTextToIndexes is lenient and turns any text
 * into positions, while ParseModeText refuses what it can't read and says why. ModeTextFromIndexes
 * builds the text from the lists. The functions share no state.
 */
#include "link/mode_text.h"

#include <QStringList>

namespace delk {

ModeTextIndexes ModeTextToIndexes(const QString& text)
{
    // value() gives an empty text for a missing part, so short texts need no check: "9600,N" gives
    // baud "9600", parity 0, data 1 and stop 1.
    const QStringList parts = text.split(QLatin1Char(','));
    ModeTextIndexes idx;
    idx.baud = parts.value(0);
    const QString parity = parts.value(1);
    idx.parity = parity == QLatin1String("N") ? 0 : parity == QLatin1String("O") ? 1 : 2;
    idx.data = parts.value(2) == QLatin1String("7") ? 0 : 1;
    idx.stop = parts.value(3) == QLatin1String("1") ? 0 : 1;
    return idx;
}

QString ModeTextFromIndexes(const QString& baud, int parity, int data, int stop)
{
    const QString p = parity == 0 ? QStringLiteral("N") : parity == 1 ? QStringLiteral("O") : QStringLiteral("E");
    return baud + QLatin1Char(',') + p + QLatin1Char(',') + (data == 0 ? QStringLiteral("7") : QStringLiteral("8")) +
           QLatin1Char(',') + (stop == 0 ? QStringLiteral("1") : QStringLiteral("2"));
}

bool ParseModeText(const QString& text, SerialMode* mode, QString* error)
{
    const QStringList parts = text.split(QLatin1Char(','));
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // split keeps empty parts, so "19200,,8,1" passes this count and fails at the parity.
    if (parts.size() != 4) return fail(QStringLiteral("Serial mode \"%1\" needs four parts: baud,parity,data,stop").arg(text));
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0) return fail(QStringLiteral("Serial mode \"%1\": bad baud rate").arg(text));
    const QString parity = parts[1].trimmed().toUpper();
    // The length is checked too, because contains() alone would accept an empty text or "NO".
    if (parity.size() != 1 || !QStringLiteral("NOEMS").contains(parity))
        return fail(QStringLiteral("Serial mode \"%1\": bad parity").arg(text));
    const int data = parts[2].trimmed().toInt(&ok);
    if (!ok || data < 5 || data > 8) return fail(QStringLiteral("Serial mode \"%1\": bad data bits").arg(text));
    const int stop = parts[3].trimmed().toInt(&ok);
    if (!ok || (stop != 1 && stop != 2)) return fail(QStringLiteral("Serial mode \"%1\": bad stop bits").arg(text));
    // Written only after every check has passed, so a failed parse leaves the caller's mode
    // untouched.
    mode->baud = baud;
    mode->parity = char(parity[0].toLatin1());
    mode->dataBits = data;
    mode->stopBits = stop;
    return true;
}

} // namespace delk
