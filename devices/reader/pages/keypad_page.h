/*
 * Declares a page with two settings groups, each served by a Set and a Get handler. The handlers
 * work through the tables that Tables() lists and do not touch the widget pointers themselves.
 */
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
    std::vector<NamedGroup> Tables() const override;

    // Null until the constructor runs. The group box has the page as its Qt parent, which deletes
    // it; do not delete it separately.
    QGroupBox* gbKeypad = nullptr;
    QLineEdit *edKeyNumber = nullptr, *edStatusNumber = nullptr, *edStatusDelay = nullptr, *edTouchLevel = nullptr,
        *edBackDelay = nullptr;
    QComboBox* cmbKeyMode = nullptr;
    QPushButton *btnSetKeypad = nullptr, *btnGetKeypad = nullptr;

    QGroupBox* gbPINErr = nullptr;
    QLineEdit *edPinErrorTime = nullptr, *edPinErrorDelay = nullptr;
    QCheckBox* chkPinErrorAlarm = nullptr;
    QPushButton *btnSetPinError = nullptr, *btnGetPinError = nullptr;

    void btnSetKeypadClick();
    void btnGetKeypadClick();
    void btnSetPinErrorClick();
    void btnGetPinErrorClick();
};

} // namespace reader
