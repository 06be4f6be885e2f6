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

    QGroupBox* gbInterface;
    QComboBox *cmbInterface, *cmbWieBits, *cmbRS485Bits;
    QCheckBox* chkRUID;
    QPushButton *btnSetInterface, *btnGetInterface;

    QTabWidget* pnReaderCard;
    QWidget *tsCardEM, *tsCardM1, *tsCardMIC, *tsCardTagvo;
    QComboBox* cmbCardMode;
    QCheckBox *chkM1UID, *chkM1Block, *chkM1Type7Byte;
    QCheckBox *chkCardTypeA, *chkCardTypeABlock, *chkCardType7Byte, *chkCardType15693, *chkCardTypeB,
        *chkCardTypeBG;
    QWidget* pnCardType;
    QLineEdit* edSameCard;
    QCheckBox *chkGreenMode, *chkResetMode;
    QPushButton *btnSetCardMode, *btnGetCardMode;

    QGroupBox* gbMessageMode;
    QComboBox* cmbMessageLed;
    QCheckBox* chkActiveLed;
    QLineEdit *edMessageLedDelay, *edMessageBeepDelay;
    QPushButton *btnSetMessageMode, *btnGetMessageMode;

    QGroupBox* gbReaderTest;
    QPushButton* btnAutoRead;
    QLineEdit* edReadDelay;
    QLabel *pnReadDI, *pnReadType, *pnReadID;
    QComboBox* cmbMessage;
    QPushButton* btnTestMessage;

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
