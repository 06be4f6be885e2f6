// The touch and infrared sensor group on the panel pnlIR of the card-holder
// area; its settings block is devices/controller/touch_sensor_block.cpp.
#include "devices/controller/touch_sensor.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "db/panels/card_holder_panel.h"
#include "link/link_state.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace delk;

namespace {

// A device value selects its entry only when the list has one; otherwise the
// list keeps its choice, so the next write never sends a position it lacks.
void SelectIfListed(QComboBox* list, int index)
{
    // Qt clears the selection when given a position outside the list. With four entries, 0 to 3
    // are applied and 4 or more is ignored.
    if (index >= 0 && index < list->count()) list->setCurrentIndex(index);
}

} // namespace

void TfrmModule::BuildTouchSensorGroup()
{
    // The card-holder area made the panel pnlIR; the group fills it.
    gb86SetTouchSensor = Make<QGroupBox>(pnlIR, "gb86SetTouchSensor", 10, 10, 480, 160);
    gb86SetTouchSensor->setTitle(QStringLiteral("Touch IR Sensor"));
    // The struct's defaults provide the starting positions 0, 0, 1 and 3, so the choices shown
    // before any exchange are Auto, CALL, DI4 and 10%.
    const TouchSensorSettings initial;
    QWidget* g = gb86SetTouchSensor;
    cmb86RFIDMode = MakeList(g, "cmb86RFIDMode", TouchSensorRfidModes(), initial.rfidMode, 10, 24, 200);
    lbl86TouchKey = MakeLabel(g, "lbl86TouchKey", QStringLiteral("Touch Key:"), 10, 62, 100);
    cmb86TouchKey = MakeList(g, "cmb86TouchKey", TouchSensorInputUses(), initial.touchKey, 110, 60, 200);
    lbl86IRSensor = MakeLabel(g, "lbl86IRSensor", QStringLiteral("IR Sensor:"), 10, 92, 100);
    cmb86IRSensor = MakeList(g, "cmb86IRSensor", TouchSensorInputUses(), initial.irSensor, 110, 90, 200);
    lbl86IRPower = MakeLabel(g, "lbl86IRPower", QStringLiteral("IR Power:"), 10, 122, 100);
    cmb86IRPower = MakeList(g, "cmb86IRPower", TouchSensorIrPowers(), initial.irPower, 110, 120, 200);
    btnSet86TouchSensor = MakeButton(g, "btnSet86TouchSensor", QStringLiteral("Set Touch IR Sensor"), 320, 24, 150, 30);
    btnGet86TouchSensor = MakeButton(g, "btnGet86TouchSensor", QStringLiteral("Get Setting"), 320, 60, 150, 30);
    OnDeviceCommand(btnSet86TouchSensor, [this] { btnSet86TouchSensorClick(); });
    OnDeviceCommand(btnGet86TouchSensor, [this] { btnGet86TouchSensorClick(); });

    // Its parent is grbCardHolder rather than pnlIR, since a child of the panel would be hidden
    // together with it.
    btnTouchSensor = MakeButton(grbCardHolder, "btnTouchSensor", QStringLiteral("Touch Sensor Setting"), 768, 250, 170, 30);
    OnClick(btnTouchSensor, [this] { btnTouchSensorClick(); });
}

void TfrmModule::btnTouchSensorClick()
{
    ShowCardHolderPanel(this, btnTouchSensor, pnlIR, 21);
}

// Set and Get both end here and differ only in the request: 16 bytes to write, none to read. Both
// expect the whole block back.
void TfrmModule::ExchangeTouchSensorBlock(const QByteArray& request)
{
    TouchSensorSettings shown;
    // The order matters: the reply is decoded only after SendCommand has returned 1. A reply that
    // is not exactly 16 bytes counts as a failure even though the command itself succeeded.
    const bool ok = SendCommand(CmdSensorBlock, request) == 1 &&
                    DecodeTouchSensorBlock(Link->ReplyData, Link->ReplyDataLength, &shown);
    // After a Set too, the lists take the values the device answered with, not the ones sent. On
    // failure they keep the user's choices.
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
    // List positions are the wire values, so nothing is translated here. A list without a
    // selection gives -1, which the encoder sends as 0.
    TouchSensorSettings s;
    s.rfidMode = cmb86RFIDMode->currentIndex();
    s.touchKey = cmb86TouchKey->currentIndex();
    s.irSensor = cmb86IRSensor->currentIndex();
    s.irPower = cmb86IRPower->currentIndex();
    ExchangeTouchSensorBlock(EncodeTouchSensorBlock(s));
}

// An empty request asks for the current block without changing it.
void TfrmModule::btnGet86TouchSensorClick() { ExchangeTouchSensorBlock(QByteArray()); }
