#pragma once
// MIFARE page: where the reader takes a card's ID from (0x0401), a sector key
// into the reader's EEPROM (0x0402), and reading and writing one 16-byte block
// of the card in the field (0x0403, 0x0404) with a typed key or the stored one.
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

class MifarePage : public SettingsPage {
public:
    explicit MifarePage(TfrmModule* window);
    std::vector<NamedGroup> Tables() const override;

    QGroupBox* gbM1IDSector = nullptr;
    QRadioButton *rbM1IDKeyA = nullptr, *rbM1IDKeyB = nullptr;
    QScrollBar *sbM1IDSector = nullptr, *sbM1IDBlock = nullptr, *sbM1IDStart = nullptr, *sbM1IDByte = nullptr;
    QLabel *pnM1IDSector = nullptr, *pnM1IDBlock = nullptr, *pnM1IDStart = nullptr, *pnM1IDByte = nullptr;
    QCheckBox* sbM1IDReverse = nullptr;
    QComboBox* cmbM1IDKeyErr = nullptr;
    QPushButton *btnM1IDSector = nullptr, *btnGetM1IDSector = nullptr;

    QGroupBox* gbM1E2 = nullptr;
    QLineEdit* edM1Key = nullptr;
    QRadioButton *rbM1KeyA = nullptr, *rbM1KeyB = nullptr;
    QScrollBar* sbM1E2Sector = nullptr;
    QLabel* pnM1E2Sector = nullptr;
    QPushButton* btnM1Key = nullptr;

    QGroupBox* gbM1RW = nullptr;
    QRadioButton *rbM1RWKeyA = nullptr, *rbM1RWKeyB = nullptr;
    QLineEdit *edM1RWKey = nullptr, *edM1Write = nullptr, *edM1Read = nullptr;
    QCheckBox* chkEEPROM = nullptr;
    QScrollBar *sbM1Sector = nullptr, *sbM1Block = nullptr;
    QLabel *pnM1Sector = nullptr, *pnM1Block = nullptr;
    QPushButton *btnM1Read = nullptr, *btnM1Write = nullptr;

    void btnM1IDSectorClick();
    void btnGetM1IDSectorClick();
    void btnM1KeyClick();
    void btnM1ReadClick();
    void btnM1WriteClick();
    // Each key edit is enabled exactly while its page's EEPROM box is clear
    // (also the click handler of the MIFARE BLOCK page's chkRunReadEEPROM).
    void chkEEPROMClick();
    void sbM1IDSectorChange();
    void sbM1IDBlockChange();
    void sbM1IDStartChange();
    void sbM1IDByteChange();
    void sbM1E2SectorChange();
    void sbM1SectorChange();
    // Also enables "Write block" for blocks 0-2 only (block 3 holds the keys).
    void sbM1BlockChange();

private:
    // The 0x0403 request of the page's controls; raises on a bad key text.
    QByteArray ReadRequest();
    // Sends a block command; shows the block of a 32-byte reply.
    void BlockCommand(quint16 command, const QByteArray& request);
};

} // namespace reader
