#pragma once
// Where the log downloads stand. LastLogTotal and LastDownloadEnd are the
// controller's log total at the end of the last download (LastLogTotal is
// written under the device's key as "LastRecord" when the TCP link is closed);
// the positions tell, per registered device, which indexes are stored, so a
// download reads only what is new. Each position is also kept in the settings
// under the device's endpoint, beside LastRecord, so the first download after
// a restart reads only what is new too.
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <optional>

extern int LastLogTotal;
extern int LastDownloadEnd;

namespace delk {

struct DeviceLogPosition {
    quint32 end = 0;          // the total at the end of the last download
    QSet<quint32> missed;     // indexes up to end that did not answer
    QString endKey;           // the event at index end, to recognise the same log again
    bool verified = false;    // false after a new link: the end index is read again
    quint64 dbOpening = 0;    // the opening of the working database it was taken on (TConnection::Opening)
};

// The positions of the devices downloaded from since the program started, by DeviceNo.
QHash<int, DeviceLogPosition>& LogPositions();

// A link was opened: the first download after it reads every device's last
// stored index again, so a log that was replaced meanwhile is read whole.
void LogLinkOpened();

// A position as the settings keep it ("1;end;missed indexes as ranges;end
// event"), and back. Nothing for a text that is no position this program
// wrote: an end above the 16-bit log total, a missed index above the end.
QString LogPositionText(const DeviceLogPosition& position);
std::optional<DeviceLogPosition> ParseLogPosition(const QString& text);

// The settings key and value of an endpoint's position: the key of its
// address ("\Software\NARVO\" and the address, as LastRecord's) and
// "LogPosition" followed by the TCP port, or the serial port's key and
// "LogPosition".
struct LogPositionPlace {
    QString key;
    QString value;
};
LogPositionPlace LogPositionPlaceOf(const QString& endpointKey, bool serial);
// Writes and reads a position there. A failure to write is passed over (it
// costs only a longer first download); a missing or unreadable value reads
// as nothing, and so does one read back as unverified.
void SaveLogPosition(const LogPositionPlace& place, const DeviceLogPosition& position);
std::optional<DeviceLogPosition> LoadLogPosition(const LogPositionPlace& place);

} // namespace delk
