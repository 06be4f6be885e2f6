#pragma once
// State shared by the window's handlers across subsystems.
#include <QString>
#include <QtGlobal>

// A date broken into fields. Whoever needs a date in fields writes it here and
// reads it back at once; the clock timer rewrites it every 500 ms.
struct TDateTimeScratch {
    quint16 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0, weekday = 0;
};
extern TDateTimeScratch DateTimeScratch;
// Takes the PC's date and time (to the millisecond) into DateTimeScratch.
void TakePcClock();

// Port settings, stored between runs.
extern QString ComPortName;   // "COM1", "ttyUSB0", "/dev/pts/3", ...
extern QString ComBaudRate;   // mode text such as "19200,E,8,1"
extern QString NetIP;
extern QString NetPort;
