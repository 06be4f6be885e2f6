/*
 * Lets the user set and read back two groups of reader settings, keypad behaviour and PIN-error
 * handling. Two constant tables describe the data fields of the commands; the constructor creates
 * the widgets those tables name, and each click handler passes one table to SetGroup or GetGroup,
 * inherited from the base class. The strings in the tables repeat the object names given in the
 * constructor, so a widget renamed in one place has to be renamed in the other.
 */
#include "devices/reader/pages/keypad_page.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "link/command_codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace reader {

namespace {

// One guarded step; its defaults take touch level 1 (not the form's 2).
const Group kKeypad{.command = delk::CmdKeypad,
                    .fields = {Combo("cmbKeyMode", 1, 1, 0, 1, 0), Dec("edKeyNumber", 0, 1, 1, 4),
                               Dec("edStatusNumber", 2, 1, 1, 0), Dec("edStatusDelay", 3, 1, 1, 5),
                               Dec("edTouchLevel", 4, 1, 1, 1), Dec("edBackDelay", 5, 1, 1, 30)}};

// Count and delay (one guarded step), alarm flag shown for any value but 0.
const Group kPinError{.command = delk::CmdPinError,
                      .fields = {Dec("edPinErrorTime", 0, 2, 1, 5), Dec("edPinErrorDelay", 2, 2, 1, 30),
                                 CheckNonZero("chkPinErrorAlarm", 5)}};

} // namespace

// The pointers refer to constants at namespace scope, so they stay valid while the program runs
// and the caller must not free them.
std::vector<NamedGroup> KeypadPage::Tables() const
{
    return {{"kKeypad", &kKeypad}, {"kPinError", &kPinError}};
}

KeypadPage::KeypadPage(TfrmModule* window) : SettingsPage(window, "tsKeypad", QStringLiteral("KEYPAD"))
{
    gbKeypad = Make<QGroupBox>(this, "gbKeypad", 4, 4, 600, 120);
    gbKeypad->setTitle(QStringLiteral("Keypad"));
    MakeLabel(gbKeypad, "lblKeyNumber", QStringLiteral("Key Number:"), 10, 24, 85);
    // The starting texts 4, 0, 5 and 30 and list entry 0 below repeat the defaults in kKeypad,
    // with touch level as the one exception. Changing a default means changing it in both places.
    edKeyNumber = MakeValueEdit(gbKeypad, "edKeyNumber", QStringLiteral("4"), 2, 95, 20, 40);
    MakeLabel(gbKeypad, "lblKeyMode", QStringLiteral("Key Mode:"), 145, 24, 70);
    cmbKeyMode = MakeList(gbKeypad, "cmbKeyMode", {"No Parity 4 Bits", "With Parity", "UID mode", "Disable"}, 0, 215,
                          20, 140);
    MakeLabel(gbKeypad, "lblStatusNumber", QStringLiteral("Status Number:"), 10, 56, 95);
    edStatusNumber = MakeValueEdit(gbKeypad, "edStatusNumber", QStringLiteral("0"), 1, 105, 52, 30);
    MakeLabel(gbKeypad, "lblStatusDelay", QStringLiteral("Status Delay:"), 145, 56, 85);
    edStatusDelay = MakeValueEdit(gbKeypad, "edStatusDelay", QStringLiteral("5"), 2, 230, 52, 40);
    MakeLabel(gbKeypad, "lblTouchLevel", QStringLiteral("Touch Level:"), 280, 56, 80);
    edTouchLevel = MakeValueEdit(gbKeypad, "edTouchLevel", QStringLiteral("2"), 2, 360, 52, 40);
    MakeLabel(gbKeypad, "lblBackDelay", QStringLiteral("Backlight Time:"), 410, 56, 95);
    edBackDelay = MakeValueEdit(gbKeypad, "edBackDelay", QStringLiteral("30"), 3, 505, 52, 45);
    btnSetKeypad = MakeButton(gbKeypad, "btnSetKeypad", QStringLiteral("Set Keypad"), 10, 84, 110);
    btnGetKeypad = MakeButton(gbKeypad, "btnGetKeypad", QStringLiteral("Get"), 125, 84, 50);

    gbPINErr = Make<QGroupBox>(this, "gbPINErr", 4, 130, 600, 90);
    gbPINErr->setTitle(QStringLiteral("PIN Error"));
    MakeLabel(gbPINErr, "lblPinErrorTime", QStringLiteral("Number:"), 10, 24, 60);
    // Here too the starting texts, 5 and 30, equal the defaults held in kPinError.
    edPinErrorTime = MakeValueEdit(gbPINErr, "edPinErrorTime", QStringLiteral("5"), 2, 70, 20, 40);
    MakeLabel(gbPINErr, "lblPinErrorDelay", QStringLiteral("Delay:"), 120, 24, 45);
    edPinErrorDelay = MakeValueEdit(gbPINErr, "edPinErrorDelay", QStringLiteral("30"), 2, 165, 20, 40);
    MakeLabel(gbPINErr, "lblPinErrorDelayUnit", QStringLiteral("Sec"), 207, 24, 30);
    // In kPinError the count takes bytes 0 and 1, the delay bytes 2 and 3 and this flag byte 5, so
    // no field covers byte 4.
    chkPinErrorAlarm = MakeCheck(gbPINErr, "chkPinErrorAlarm", QStringLiteral("PIN Error Alarm"), 245, 22, 130);
    btnSetPinError = MakeButton(gbPINErr, "btnSetPinError", QStringLiteral("Set PIN Error"), 10, 52, 110);
    btnGetPinError = MakeButton(gbPINErr, "btnGetPinError", QStringLiteral("Get"), 125, 52, 50);

    Window()->OnDeviceCommand(btnSetKeypad, [this] { btnSetKeypadClick(); });
    Window()->OnDeviceCommand(btnGetKeypad, [this] { btnGetKeypadClick(); });
    Window()->OnDeviceCommand(btnSetPinError, [this] { btnSetPinErrorClick(); });
    Window()->OnDeviceCommand(btnGetPinError, [this] { btnGetPinErrorClick(); });
}

// Set and Get work from the same table, so a field has one position and width in both directions.
// A new setting needs a table entry and a widget of the same name, but no change here.
void KeypadPage::btnSetKeypadClick() { SetGroup(kKeypad); }
void KeypadPage::btnGetKeypadClick() { GetGroup(kKeypad); }
void KeypadPage::btnSetPinErrorClick() { SetGroup(kPinError); }
void KeypadPage::btnGetPinErrorClick() { GetGroup(kPinError); }

} // namespace reader
