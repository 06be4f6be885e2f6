#pragma once
// The touch and infrared sensor panel of the card-holder area (pnlIR): the
// group gb86SetTouchSensor with the 86 readers' four sensor settings, written
// and read whole as one block (devices/controller/touch_sensor.h), and the
// panel's switch button below the area's panels.
#include "db/panels/card_holder_panel.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QByteArray;

class TTouchSensorPanel : public TCardHolderPanel {
public:
    explicit TTouchSensorPanel(TfrmModule* window);

    // Its switch button, below the panels.
    QPushButton* btnTouchSensor = nullptr;

    QGroupBox* gb86SetTouchSensor = nullptr;
    QComboBox* cmb86RFIDMode = nullptr;
    QLabel* lbl86TouchKey = nullptr;
    QComboBox* cmb86TouchKey = nullptr;
    QLabel* lbl86IRSensor = nullptr;
    QComboBox* cmb86IRSensor = nullptr;
    QLabel* lbl86IRPower = nullptr;
    QComboBox* cmb86IRPower = nullptr;
    QPushButton* btnSet86TouchSensor = nullptr;
    QPushButton* btnGet86TouchSensor = nullptr;

    // Shows the panel; the realtime polling stays as it is.
    void btnTouchSensorClick();
    // Writes the four settings as the lists show them, or reads them; the
    // block the reader answers with is shown either way.
    void btnSet86TouchSensorClick();
    void btnGet86TouchSensorClick();

private:
    // Sends one sensor command and shows the 16-byte block it answers with.
    void ExchangeTouchSensorBlock(const QByteArray& request);
};
