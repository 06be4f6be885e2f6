/*
 * Shows four sensor settings as drop-down lists and exchanges them with the device as one block.
 * Set encodes the chosen positions into a request and Get sends an empty one; both use the same
 * exchange, which decodes the reply back into the lists. Between clicks the settings are kept
 * nowhere else in the panel.
 */
#include "db/panels/touch_sensor_panel.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/controller/touch_sensor.h"
#include "link/device_link.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace delk;

namespace {

// A device value selects its entry only when the list has one; otherwise the
// list keeps its choice, so the next write never sends a position it lacks.
void SelectIfListed(QComboBox* list, int index)
{
    // With three entries, positions 0 to 2 are taken and 3 is ignored. The lower bound matters
    // too: setCurrentIndex(-1) would clear the choice.
    if (index >= 0 && index < list->count()) list->setCurrentIndex(index);
}

} // namespace

TTouchSensorPanel::TTouchSensorPanel(TfrmModule* w) : TCardHolderPanel(w, "pnlIR", 21)
{
    gb86SetTouchSensor = Make<QGroupBox>(this, "gb86SetTouchSensor", 10, 10, 480, 160);
    gb86SetTouchSensor->setTitle(QStringLiteral("Touch IR Sensor"));
    // The lists start from the struct's defaults, not from the device; its values appear only
    // after a successful Set or Get.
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
    w->OnDeviceCommand(btnSet86TouchSensor, [this] { btnSet86TouchSensorClick(); });
    w->OnDeviceCommand(btnGet86TouchSensor, [this] { btnGet86TouchSensorClick(); });

    btnTouchSensor = MakeButton(w->grbCardHolder, "btnTouchSensor", QStringLiteral("Touch Sensor Setting"), 768, 250, 170, 30);
    OnClick(btnTouchSensor, [this] { btnTouchSensorClick(); });
}

void TTouchSensorPanel::btnTouchSensorClick() { ShowCardHolderPanel(w_, btnTouchSensor, this, 21); }

void TTouchSensorPanel::ExchangeTouchSensorBlock(const QByteArray& request)
{
    TouchSensorSettings shown;
    // The order matters: the link's reply is decoded only once the command has returned 1, so data
    // that does not answer this request is not read.
    const bool ok = w_->SendCommand(CmdSensorBlock, request) == 1 &&
                    DecodeTouchSensorBlock(w_->Link->ReplyData, w_->Link->ReplyDataLength, &shown);
    if (ok) {
        SelectIfListed(cmb86RFIDMode, shown.rfidMode);
        SelectIfListed(cmb86TouchKey, shown.touchKey);
        SelectIfListed(cmb86IRSensor, shown.irSensor);
        SelectIfListed(cmb86IRPower, shown.irPower);
    }
    // A failed command and a reply that cannot be decoded are both reported as 0, and the lists
    // keep their choices.
    w_->ShowResult(ok ? 1 : 0);
}

void TTouchSensorPanel::btnSet86TouchSensorClick()
{
    TouchSensorSettings s;
    s.rfidMode = cmb86RFIDMode->currentIndex();
    s.touchKey = cmb86TouchKey->currentIndex();
    s.irSensor = cmb86IRSensor->currentIndex();
    s.irPower = cmb86IRPower->currentIndex();
    ExchangeTouchSensorBlock(EncodeTouchSensorBlock(s));
}

// The same command as Set; the empty request is what makes it a read.
void TTouchSensorPanel::btnGet86TouchSensorClick() { ExchangeTouchSensorBlock(QByteArray()); }
