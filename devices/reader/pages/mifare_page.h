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

    QGroupBox* gbM1IDSector;
    QRadioButton *rbM1IDKeyA, *rbM1IDKeyB;
    QScrollBar *sbM1IDSector, *sbM1IDBlock, *sbM1IDStart, *sbM1IDByte;
    QLabel *pnM1IDSector, *pnM1IDBlock, *pnM1IDStart, *pnM1IDByte;
    QCheckBox* sbM1IDReverse;
    QComboBox* cmbM1IDKeyErr;
    QPushButton *btnM1IDSector, *btnGetM1IDSector;

    QGroupBox* gbM1E2;
    QLineEdit* edM1Key;
    QRadioButton *rbM1KeyA, *rbM1KeyB;
    QScrollBar* sbM1E2Sector;
    QLabel* pnM1E2Sector;
    QPushButton* btnM1Key;

    QGroupBox* gbM1RW;
    QRadioButton *rbM1RWKeyA, *rbM1RWKeyB;
    QLineEdit *edM1RWKey, *edM1Write, *edM1Read;
    QCheckBox* chkEEPROM;
    QScrollBar *sbM1Sector, *sbM1Block;
    QLabel *pnM1Sector, *pnM1Block;
    QPushButton *btnM1Read, *btnM1Write;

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
