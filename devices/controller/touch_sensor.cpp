// Touch and infrared sensor settings of the 86 readers: the block, and its
// group on the panel pnlIR of the card-holder area.
#include "devices/controller/touch_sensor.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "link/link_state.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace delk {

namespace {
constexpr int RfidModeOffset = 0;
constexpr int TouchKeyOffset = 4;
constexpr int IrSensorOffset = 8;
constexpr int IrPowerOffset = 9;
} // namespace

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
    auto put = [&block](int offset, int value) { block[offset] = char(quint8(qBound(0, value, 255))); };
    put(RfidModeOffset, s.rfidMode);
    put(TouchKeyOffset, s.touchKey);
    put(IrSensorOffset, s.irSensor);
    put(IrPowerOffset, s.irPower);
    return block;
}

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

using namespace delk;

namespace {

QComboBox* MakeList(QWidget* parent, const char* name, int left, int top, const QStringList& items, int initial)
{
    auto* c = Make<QComboBox>(parent, name, left, top, 200, 24);
    c->addItems(items);
    c->setCurrentIndex(initial);
    return c;
}

QLabel* MakeCaption(QWidget* parent, const char* name, int top, const QString& text)
{
    auto* l = Make<QLabel>(parent, name, 10, top, 100, 20);
    l->setText(text);
    return l;
}

// A device value selects its entry only when the list has one; otherwise the
// list keeps its choice, so the next write never sends a position it lacks.
void SelectIfListed(QComboBox* list, int index)
{
    if (index >= 0 && index < list->count()) list->setCurrentIndex(index);
}

} // namespace

void TfrmModule::BuildTouchSensorGroup()
{
    // The card-holder area may have made the panel already; either side reuses it.
    pnlIR = grbCardHolder->findChild<QFrame*>(QStringLiteral("pnlIR"));
    if (!pnlIR) {
        pnlIR = Make<QFrame>(grbCardHolder, "pnlIR", 5, 21, 933, 220);
        pnlIR->hide();
    }
    gb86SetTouchSensor = Make<QGroupBox>(pnlIR, "gb86SetTouchSensor", 10, 10, 480, 160);
    gb86SetTouchSensor->setTitle(QStringLiteral("Touch IR Sensor"));
    const TouchSensorSettings initial;
    cmb86RFIDMode = MakeList(gb86SetTouchSensor, "cmb86RFIDMode", 10, 24, TouchSensorRfidModes(), initial.rfidMode);
    lbl86TouchKey = MakeCaption(gb86SetTouchSensor, "lbl86TouchKey", 62, QStringLiteral("Touch Key:"));
    cmb86TouchKey = MakeList(gb86SetTouchSensor, "cmb86TouchKey", 110, 60, TouchSensorInputUses(), initial.touchKey);
    lbl86IRSensor = MakeCaption(gb86SetTouchSensor, "lbl86IRSensor", 92, QStringLiteral("IR Sensor:"));
    cmb86IRSensor = MakeList(gb86SetTouchSensor, "cmb86IRSensor", 110, 90, TouchSensorInputUses(), initial.irSensor);
    lbl86IRPower = MakeCaption(gb86SetTouchSensor, "lbl86IRPower", 122, QStringLiteral("IR Power:"));
    cmb86IRPower = MakeList(gb86SetTouchSensor, "cmb86IRPower", 110, 120, TouchSensorIrPowers(), initial.irPower);
    btnSet86TouchSensor = Make<QPushButton>(gb86SetTouchSensor, "btnSet86TouchSensor", 320, 24, 150, 30);
    btnSet86TouchSensor->setText(QStringLiteral("Set Touch IR Sensor"));
    btnGet86TouchSensor = Make<QPushButton>(gb86SetTouchSensor, "btnGet86TouchSensor", 320, 60, 150, 30);
    btnGet86TouchSensor->setText(QStringLiteral("Get Setting"));
    OnClick(btnSet86TouchSensor, [this] { btnSet86TouchSensorClick(); });
    OnClick(btnGet86TouchSensor, [this] { btnGet86TouchSensorClick(); });

    btnTouchSensor = grbCardHolder->findChild<QPushButton*>(QStringLiteral("btnTouchSensor"));
    if (!btnTouchSensor) {
        btnTouchSensor = Make<QPushButton>(grbCardHolder, "btnTouchSensor", 768, 250, 170, 30);
        btnTouchSensor->setText(QStringLiteral("Touch Sensor Setting"));
    }
    OnClick(btnTouchSensor, [this] { btnTouchSensorClick(); });
}

void TfrmModule::btnTouchSensorClick()
{
    grbCardHolder->setTitle(btnTouchSensor->text());
    for (const char* name : {"pnlCardView", "pnlAdd", "pnlFingerData", "pnlAutoAddCard"})
        if (QWidget* panel = grbCardHolder->findChild<QWidget*>(QLatin1String(name))) panel->hide();
    pnlIR->setGeometry(5, 21, 933, 220);
    pnlIR->show();
}

void TfrmModule::ExchangeTouchSensorBlock(const QByteArray& request)
{
    TouchSensorSettings shown;
    const bool ok = SendCommand(CmdSensorBlock, request) == 1 &&
                    DecodeTouchSensorBlock(ReplyData, ReplyDataLength, &shown);
    if (ok) {
        SelectIfListed(cmb86RFIDMode, shown.rfidMode);
        SelectIfListed(cmb86TouchKey, shown.touchKey);
        SelectIfListed(cmb86IRSensor, shown.irSensor);
        SelectIfListed(cmb86IRPower, shown.irPower);
    }
    ShowResult(ok ? 1 : 0);
}

void TfrmModule::btnSet86TouchSensorClick()
{
    TouchSensorSettings s;
    s.rfidMode = cmb86RFIDMode->currentIndex();
    s.touchKey = cmb86TouchKey->currentIndex();
    s.irSensor = cmb86IRSensor->currentIndex();
    s.irPower = cmb86IRPower->currentIndex();
    ExchangeTouchSensorBlock(EncodeTouchSensorBlock(s));
}

void TfrmModule::btnGet86TouchSensorClick() { ExchangeTouchSensorBlock(QByteArray()); }
