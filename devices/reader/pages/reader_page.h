#pragma once
// READER page: the output interface (0x0202), the card types with the
// same-card delay (0x0203, per card sub-tab), the LED and beeper signal of a
// read (0x0204), the test message (0x0201) and the card read test loop.
#include "devices/reader/engine/settings_page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace reader {

class ReaderPage : public SettingsPage {
public:
    explicit ReaderPage(TfrmModule* window);
    std::vector<NamedGroup> Tables() const override;

    QGroupBox* gbInterface = nullptr;
    QComboBox *cmbInterface = nullptr, *cmbWieBits = nullptr, *cmbRS485Bits = nullptr;
    QCheckBox* chkRUID = nullptr;
    QPushButton *btnSetInterface = nullptr, *btnGetInterface = nullptr;

    QTabWidget* pnReaderCard = nullptr;
    QWidget *tsCardEM = nullptr, *tsCardM1 = nullptr, *tsCardMIC = nullptr, *tsCardTagvo = nullptr;
    QComboBox* cmbCardMode = nullptr;
    QCheckBox *chkM1UID = nullptr, *chkM1Block = nullptr, *chkM1Type7Byte = nullptr;
    QCheckBox *chkCardTypeA = nullptr, *chkCardTypeABlock = nullptr, *chkCardType7Byte = nullptr,
        *chkCardType15693 = nullptr, *chkCardTypeB = nullptr, *chkCardTypeBG = nullptr;
    QWidget* pnCardType = nullptr;
    QLineEdit* edSameCard = nullptr;
    QCheckBox *chkGreenMode = nullptr, *chkResetMode = nullptr;
    QPushButton *btnSetCardMode = nullptr, *btnGetCardMode = nullptr;

    QGroupBox* gbMessageMode = nullptr;
    QComboBox* cmbMessageLed = nullptr;
    QCheckBox* chkActiveLed = nullptr;
    QLineEdit *edMessageLedDelay = nullptr, *edMessageBeepDelay = nullptr;
    QPushButton *btnSetMessageMode = nullptr, *btnGetMessageMode = nullptr;

    QGroupBox* gbReaderTest = nullptr;
    QPushButton* btnAutoRead = nullptr;
    QLineEdit* edReadDelay = nullptr;
    QLabel *pnReadDI = nullptr, *pnReadType = nullptr, *pnReadID = nullptr;
    QComboBox* cmbMessage = nullptr;
    QPushButton* btnTestMessage = nullptr;

    void btnSetInterfaceClick();
    void btnGetInterfaceClick();
    void btnSetCardModeClick();
    void btnGetCardModeClick();
    void btnSetMessageModeClick();
    void btnGetMessageModeClick();
    void btnTestMessageClick();
    // The card read test loop (devices/reader/loops/card_read_loop.cpp).
    void btnAutoReadClick();
};

// The 8-byte block of command 0x0201 for a cmbMessage item.
QByteArray TestMessageBlock(int item);

} // namespace reader
