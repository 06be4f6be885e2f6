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
    std::vector<NamedGroup> Tables() const override;

    // "Set ID block/byte"
    QGroupBox* gbUHF_Auto = nullptr;
    QComboBox *cmbUHF_Auto = nullptr, *cmbUHF_Message = nullptr;
    QScrollBar *sbUHF_AutoAddr = nullptr, *sbUHF_AutoLength = nullptr, *sbUHF_AutoStart = nullptr,
        *sbUHF_AutoByte = nullptr, *sbUHF_AutoSame = nullptr;
    QLabel *pnUHF_AutoAddr = nullptr, *pnUHF_AutoLength = nullptr, *pnUHF_AutoStart = nullptr,
        *pnUHF_AutoByte = nullptr, *pnUHF_AutoSame = nullptr;
    QCheckBox *chkUHF_Reverse = nullptr, *chkUHF_IdCheck = nullptr;
    QPushButton *btnUHF_SetAutoBlock = nullptr, *btnUHF_GetAutoBlock = nullptr;

    // Tag memory
    QGroupBox* gbUHF_Block = nullptr;
    QRadioButton *rbUHF_Epc = nullptr, *rbUHF_Tid = nullptr, *rbUHF_User = nullptr;
    QScrollBar *sbUHF_WriteAddr = nullptr, *sbUHF_WriteLength = nullptr;
    QLabel *pnUHF_WriteAddr = nullptr, *pnUHF_WriteLength = nullptr;
    QLineEdit *edUHF_ReadData = nullptr, *edUHF_WriteData = nullptr;
    QPushButton *btnUHF_ReadBlock = nullptr, *btnUHF_WriteBlock = nullptr;

    // Module settings
    QGroupBox* gbUHF_Module = nullptr;
    QComboBox *cmbPower = nullptr, *cmbFrequency = nullptr;
    QPushButton *btnSetPower = nullptr, *btnGetPower = nullptr, *btnSetFrequency = nullptr, *btnGetFrequency = nullptr;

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
