#pragma once
// APDU page: activates an ISO 14443-A card (0x0431, 0x0433) and passes frames
// to it (0x0432); selects a DESFire card (0x0436) and passes commands to it
// (0x0437). Sender texts follow the byte text rule.
#include "devices/reader/engine/settings_page.h"
#include "link/command_codes.h"

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace reader {

class ApduPage : public SettingsPage {
public:
    explicit ApduPage(TfrmModule* window);

    QTabWidget* pcAPUD1 = nullptr;
    QWidget *tsAPDU1 = nullptr, *tsDesfire = nullptr;
    QLineEdit *edISO14443A_UID = nullptr, *edDesfireSelect = nullptr;
    QPushButton *btnISO14443A_UID = nullptr, *btnReaderDesfireSelect = nullptr;
    QLineEdit *edRATS_SEND = nullptr, *edRATS_DATA = nullptr, *edPPS_SEND = nullptr, *edPPS_DATA = nullptr,
        *edAPDU_Cmd1_SEND = nullptr, *edAPDU_Cmd1 = nullptr, *edAPDU_Cmd2_SEND = nullptr, *edAPDU_Cmd2 = nullptr,
        *edAPDU_Cmd3_SEND = nullptr, *edAPDU_Cmd3 = nullptr, *edAPDUSend = nullptr, *edAPDURecv = nullptr;
    QLineEdit *edReaderDesfireCmd1 = nullptr, *edReaderDesfireRes1 = nullptr, *edReaderDesfireCmd2 = nullptr,
        *edReaderDesfireRes2 = nullptr, *edReaderDesfireCmd3 = nullptr, *edReaderDesfireRes3 = nullptr;
    QPushButton *btnSendRATS = nullptr, *btnSendPPS = nullptr, *btnAPDU_Cmd1 = nullptr, *btnAPDU_Cmd2 = nullptr,
        *btnAPDU_Cmd3 = nullptr, *btnSendAPDU = nullptr, *btnReaderDesfireCmd1 = nullptr,
        *btnReaderDesfireCmd2 = nullptr, *btnReaderDesfireCmd3 = nullptr;

    void btnISO14443A_UIDClick();
    void btnReaderDesfireSelectClick();
    void btnSendRATSClick() { PassThrough(delk::CmdIso14443Pass, edRATS_SEND, edRATS_DATA); }
    void btnSendPPSClick() { PassThrough(delk::CmdIso14443Pass, edPPS_SEND, edPPS_DATA); }
    void btnAPDU_Cmd1Click() { PassThrough(delk::CmdIso14443Pass, edAPDU_Cmd1_SEND, edAPDU_Cmd1); }
    void btnAPDU_Cmd2Click() { PassThrough(delk::CmdIso14443Pass, edAPDU_Cmd2_SEND, edAPDU_Cmd2); }
    void btnAPDU_Cmd3Click() { PassThrough(delk::CmdIso14443Pass, edAPDU_Cmd3_SEND, edAPDU_Cmd3); }
    void btnSendAPDUClick() { PassThrough(delk::CmdIso14443Pass, edAPDUSend, edAPDURecv); }
    void btnReaderDesfireCmd1Click() { PassThrough(delk::CmdDesfirePass, edReaderDesfireCmd1, edReaderDesfireRes1); }
    void btnReaderDesfireCmd2Click() { PassThrough(delk::CmdDesfirePass, edReaderDesfireCmd2, edReaderDesfireRes2); }
    void btnReaderDesfireCmd3Click() { PassThrough(delk::CmdDesfirePass, edReaderDesfireCmd3, edReaderDesfireRes3); }

private:
    // Sends [n, bytes] from the sender's text; shows the answer's counted bytes.
    void PassThrough(quint16 command, QLineEdit* send, QLineEdit* answer);
};

// "%02X " per byte, the last blank included.
QString SpacedHex(const QByteArray& bytes);

} // namespace reader
