#pragma once
// DISPLAY page: the one-byte display parameters (0x0502, one item per
// request), the title slots and the pop-up message (0x0511), the real-time
// title (0x0512) and the access events acted out on the display (0x0201).
// Display texts travel as UTF-16 big-endian in fixed fields (display_codec.h).
#include "devices/reader/engine/settings_page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace reader {

class DisplayPage : public SettingsPage {
public:
    explicit DisplayPage(TfrmModule* window);
    std::vector<NamedGroup> Tables() const override;

    // "Parameter Setting"
    QGroupBox* gbParameter = nullptr;
    QComboBox *cmbLanguage = nullptr, *cmbEncode = nullptr, *cmbHour = nullptr;
    QLineEdit* edShowDelay = nullptr;
    QPushButton *btnSetLanguage = nullptr, *btnGetLanguage = nullptr, *btnSetEncode = nullptr, *btnGetEncode = nullptr,
        *btnSetHour = nullptr, *btnGetHour = nullptr, *btnShowDelay = nullptr, *btnGetShowDelay = nullptr;

    // "Title && Message" and its sheets
    QGroupBox* gbTitleMessage = nullptr;
    QTabWidget* pcDisplay = nullptr;
    QWidget *tsDisplayTitle = nullptr, *tsDisplayMessage = nullptr, *tsDisplayAction = nullptr,
        *tsDisplayMode = nullptr, *tsDisplayVolume = nullptr;
    QComboBox* cmbTitleMode = nullptr;
    QLineEdit *edTitle = nullptr, *edTitle2 = nullptr, *edTitle3 = nullptr, *edRealTitle = nullptr;
    QCheckBox *chkRealBeep = nullptr, *chkRealLed = nullptr;
    QPushButton *btnSetTitleMode = nullptr, *btnGetTitleMode = nullptr, *btnSetTitle = nullptr, *btnGetTitle = nullptr,
        *btnSetTitle2 = nullptr, *btnGetTitle2 = nullptr, *btnSetTitle3 = nullptr, *btnGetTitle3 = nullptr,
        *btnClrTitle3 = nullptr, *btnSetRealTitle = nullptr;
    QLineEdit* edShowMessage = nullptr;
    QCheckBox *chkMsgBeeper = nullptr, *chkMsgGreen = nullptr, *chkMsgRed = nullptr;
    QPushButton *btnShowMessage = nullptr, *btnOffMessage = nullptr;
    QComboBox* cmbDisplayAction = nullptr;
    QLineEdit *edDisplayHolder = nullptr, *edDisplayUID = nullptr, *edDisplayName = nullptr;
    QPushButton *btnDisplayName = nullptr, *btnDisplayHolder = nullptr, *btnDisplayUID = nullptr,
        *btnApbReset = nullptr;
    QComboBox *cmbDateType = nullptr, *cmbShowUid = nullptr;
    QCheckBox *chkStatusShow = nullptr, *chkShowTagvo = nullptr;
    QPushButton *btnSetDateType = nullptr, *btnGetDateType = nullptr, *btnSetShowStatus = nullptr,
        *btnGetShowStatus = nullptr, *btnSetShowUid = nullptr, *btnGetShowUid = nullptr;
    QComboBox *cmbSound = nullptr, *cmbAlarm = nullptr;
    QPushButton *btnSetVolume = nullptr, *btnGetVolume = nullptr;

    // Display parameters.
    void btnSetLanguageClick();
    void btnGetLanguageClick();
    void btnSetEncodeClick();
    void btnGetEncodeClick();
    void btnSetHourClick();
    void btnGetHourClick();
    void btnSetVolumeClick() { Volumes(true); }
    void btnGetVolumeClick() { Volumes(false); }
    void btnSetTitleModeClick();
    void btnGetTitleModeClick();
    void btnSetDateTypeClick();
    void btnGetDateTypeClick();
    void btnSetShowStatusClick();
    void btnGetShowStatusClick();
    void btnSetShowUidClick();
    void btnGetShowUidClick();
    void btnShowDelayClick();
    void btnGetShowDelayClick();

    // Titles and messages.
    void btnSetTitleClick() { SetTitle(0, edTitle, 1); }
    void btnGetTitleClick() { ReadSlot(0, edTitle); }
    void btnSetTitle2Click() { SetTitle(1, edTitle2, 2); }
    void btnGetTitle2Click() { ReadSlot(1, edTitle2); }
    void btnSetTitle3Click();
    void btnGetTitle3Click() { ReadSlot(2, edTitle3); }
    void btnClrTitle3Click() { WriteSlot(2, QString(), nullptr); }
    void btnShowMessageClick();
    void btnOffMessageClick();
    void btnSetRealTitleClick();

    // Access events on the display.
    void btnDisplayNameClick() { AccessEvent(Event::Name); }
    void btnDisplayHolderClick() { AccessEvent(Event::Holder); }
    void btnDisplayUIDClick() { AccessEvent(Event::Uid); }
    void btnApbResetClick();

private:
    enum class Event { Name, Holder, Uid };
    // One parameter exchange without the outcome report: true on a reply of 8
    // bytes, whose value is then shown.
    bool ParameterStep(const Group& item, bool set);
    void Volumes(bool set);
    // Title #1 / #2: the title-mode step first when the mode is "Auto".
    void SetTitle(quint8 slot, QLineEdit* edit, int mode);
    // Writes / reads a text slot; the reply's text goes into show (when given).
    void WriteSlot(quint8 slot, const QString& text, QLineEdit* show);
    void ReadSlot(quint8 slot, QLineEdit* show);
    void AccessEvent(Event kind);
};

} // namespace reader
