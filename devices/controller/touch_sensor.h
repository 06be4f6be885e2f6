#pragma once
// The touch and infrared sensor settings of the 86 readers: one 16-byte block,
// written and read whole with command 0x0205. Every field is the list position
// of its choice:
//   0 card-reading trigger | 4 touch key use | 8 infrared sensor use
//   9 infrared power | all other bytes 0
#include "devices/controller/controller_protocol.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

namespace delk {

constexpr int TouchSensorBlockSize = 16;

struct TouchSensorSettings {
    int rfidMode = 0;   // "Auto"
    int touchKey = 0;   // "CALL"
    int irSensor = 1;   // "DI4"
    int irPower = 3;    // "10%"
};

// The lists the four fields choose from.
QStringList TouchSensorRfidModes();
QStringList TouchSensorInputUses();   // touch key and infrared sensor alike
QStringList TouchSensorIrPowers();

QByteArray EncodeTouchSensorBlock(const TouchSensorSettings& s);
// The block's four fields as they came; false unless the block is exactly 16
// bytes. The values may lie outside the lists: the caller checks them.
bool DecodeTouchSensorBlock(const quint8* block, int length, TouchSensorSettings* out);

} // namespace delk
