#pragma once
// UHF page: where the reader takes a tag's ID from (0x0221, an 8-byte block)
// and the reader's UHF module reached through ASCII commands (0x0222): tag
// memory read and write, RF power, frequency region (uhf_codec.h).
#include "devices/reader/engine/settings_page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace reader {

class UhfPage : public SettingsPage {
public:
    explicit UhfPage(TfrmModule* window);

    // "Set ID block/byte"
    QGroupBox* gbUHF_Auto;
    QComboBox *cmbUHF_Auto, *cmbUHF_Message;
    QScrollBar *sbUHF_AutoAddr, *sbUHF_AutoLength, *sbUHF_AutoStart, *sbUHF_AutoByte, *sbUHF_AutoSame;
    QLabel *pnUHF_AutoAddr, *pnUHF_AutoLength, *pnUHF_AutoStart, *pnUHF_AutoByte, *pnUHF_AutoSame;
    QCheckBox *chkUHF_Reverse, *chkUHF_IdCheck;
    QPushButton *btnUHF_SetAutoBlock, *btnUHF_GetAutoBlock;

    // Tag memory
    QGroupBox* gbUHF_Block;
    QRadioButton *rbUHF_Epc, *rbUHF_Tid, *rbUHF_User;
    QScrollBar *sbUHF_WriteAddr, *sbUHF_WriteLength;
    QLabel *pnUHF_WriteAddr, *pnUHF_WriteLength;
    QLineEdit *edUHF_ReadData, *edUHF_WriteData;
    QPushButton *btnUHF_ReadBlock, *btnUHF_WriteBlock;

    // Module settings
    QGroupBox* gbUHF_Module;
    QComboBox *cmbPower, *cmbFrequency;
    QPushButton *btnSetPower, *btnGetPower, *btnSetFrequency, *btnGetFrequency;

    void btnUHF_SetAutoBlockClick();
    void btnUHF_GetAutoBlockClick();
    void btnUHF_ReadBlockClick();
    void btnUHF_WriteBlockClick();
    void btnSetPowerClick();
    void btnGetPowerClick();
    void btnSetFrequencyClick();
    void btnGetFrequencyClick();

    void sbUHF_AutoAddrChange() { ShowPosition(sbUHF_AutoAddr, pnUHF_AutoAddr); }
    void sbUHF_AutoLengthChange() { ShowPosition(sbUHF_AutoLength, pnUHF_AutoLength); }
    void sbUHF_AutoStartChange() { ShowPosition(sbUHF_AutoStart, pnUHF_AutoStart); }
    void sbUHF_AutoByteChange() { ShowPosition(sbUHF_AutoByte, pnUHF_AutoByte); }
    void sbUHF_AutoSameChange() { ShowPosition(sbUHF_AutoSame, pnUHF_AutoSame); }
    void sbUHF_WriteAddrChange() { ShowPosition(sbUHF_WriteAddr, pnUHF_WriteAddr); }
    void sbUHF_WriteLengthChange() { ShowPosition(sbUHF_WriteLength, pnUHF_WriteLength); }

private:
    static void ShowPosition(QScrollBar* bar, QLabel* panel);
    // One module command of 8 bytes; true on a reply of exactly 8 bytes.
    bool ModuleSetting(const QByteArray& text);
    char Bank() const;
};

} // namespace reader
