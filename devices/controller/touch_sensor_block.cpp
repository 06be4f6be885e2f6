// The touch and infrared sensor settings block of the 86 readers and the
// lists its fields choose from.
#include "devices/controller/touch_sensor.h"

namespace delk {

namespace {
// Shared by the encoder and the decoder, so both sides of the layout move together.
constexpr int RfidModeOffset = 0;
constexpr int TouchKeyOffset = 4;
constexpr int IrSensorOffset = 8;
constexpr int IrPowerOffset = 9;
} // namespace

// The order is part of the protocol, because a position is sent as the byte's value: Off goes out
// as 4. Inserting an entry in the middle would renumber those after it.
QStringList TouchSensorRfidModes()
{
    return {QStringLiteral("Auto"), QStringLiteral("Touch Key"), QStringLiteral("IR Sensor"),
            QStringLiteral("Touch Key or IR Sensor"), QStringLiteral("Off")};
}

QStringList TouchSensorInputUses()
{
    return {QStringLiteral("CALL"), QStringLiteral("DI4"), QStringLiteral("DI5"), QStringLiteral("DISABLE")};
}

QStringList TouchSensorIrPowers()
{
    return {QStringLiteral("100%"), QStringLiteral("50%"), QStringLiteral("25%"), QStringLiteral("10%")};
}

QByteArray EncodeTouchSensorBlock(const TouchSensorSettings& s)
{
    QByteArray block(TouchSensorBlockSize, '\0');
    // Clamps before narrowing, so 300 becomes 255 instead of wrapping to 44, and -1 becomes 0.
    auto put = [&block](int offset, int value) { block[offset] = char(quint8(qBound(0, value, 255))); };
    put(RfidModeOffset, s.rfidMode);
    put(TouchKeyOffset, s.touchKey);
    put(IrSensorOffset, s.irSensor);
    put(IrPowerOffset, s.irPower);
    return block;
}

// On false, *out keeps what the caller had in it. Values up to 255 pass through unchecked.
bool DecodeTouchSensorBlock(const quint8* block, int length, TouchSensorSettings* out)
{
    if (!block || length != TouchSensorBlockSize) return false;
    out->rfidMode = block[RfidModeOffset];
    out->touchKey = block[TouchKeyOffset];
    out->irSensor = block[IrSensorOffset];
    out->irPower = block[IrPowerOffset];
    return true;
}

} // namespace delk
