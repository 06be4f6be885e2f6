#pragma once
// Where the log downloads stand. LastLogTotal and LastDownloadEnd are the
// controller's log total at the end of the last download (LastLogTotal is
// written under the device's key as "LastRecord" when the TCP link is closed);
// the positions tell, per registered device, which indexes are stored, so a
// download reads only what is new.
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

extern int LastLogTotal;
extern int LastDownloadEnd;

namespace delk {

struct DeviceLogPosition {
    quint32 end = 0;          // the total at the end of the last download
    QSet<quint32> missed;     // indexes up to end that did not answer
    QString endKey;           // the event at index end, to recognise the same log again
    bool verified = false;    // false after a new link: the end index is read again
};

// The positions of the devices downloaded from since the program started, by DeviceNo.
QHash<int, DeviceLogPosition>& LogPositions();

// A link was opened: the first download after it reads every device's last
// stored index again, so a log that was replaced meanwhile is read whole.
void LogLinkOpened();

} // namespace delk
