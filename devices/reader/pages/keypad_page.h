#pragma once
// KEYPAD page: the keypad settings (0x0301) and the PIN-error lockout (0x0522).
#include "devices/reader/engine/settings_page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace reader {

class KeypadPage : public SettingsPage {
public:
    explicit KeypadPage(TfrmModule* window);

    QGroupBox* gbKeypad;
    QLineEdit *edKeyNumber, *edStatusNumber, *edStatusDelay, *edTouchLevel, *edBackDelay;
    QComboBox* cmbKeyMode;
    QPushButton *btnSetKeypad, *btnGetKeypad;

    QGroupBox* gbPINErr;
    QLineEdit *edPinErrorTime, *edPinErrorDelay;
    QCheckBox* chkPinErrorAlarm;
    QPushButton *btnSetPinError, *btnGetPinError;

    void btnSetKeypadClick();
    void btnGetKeypadClick();
    void btnSetPinErrorClick();
    void btnGetPinErrorClick();
};

} // namespace reader
