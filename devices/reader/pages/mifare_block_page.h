#pragma once
// MIFARE BLOCK page: the endless card test of a MIFARE reader. Each pass polls
// for a card (0x0101), reads one block of it (0x0403), logs UID and data and
// shows a two-step message on the reader's display (0x0512); with "Title
// Change" every fourth pass sends the PC's time as the title instead.
#include "devices/reader/engine/settings_page.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace reader {

// What one pass of the block test sends, read from the page's controls.
struct BlockTestSettings {
    int waitMs = 100;      // each command's wait
    int delayMs = 50;      // the pause at the end of a pass
    bool keyB = false;
    int sector = 1, block = 0;
    bool eeprom = false;    // read with the key stored in the reader
    QString keyText;        // the page's key, converted only when a card is present
    QString messageText;    // the first message step's text, trimmed and cut
    quint8 feedback = 0;    // bit 0 beeper, 1 green LED, 2 red LED
    bool titleChange = false;
};

// The key of the block read (none: the key stored in the reader). Raises
// DelkError for a key text that does not convert.
std::optional<QByteArray> BlockTestKey(const BlockTestSettings& s);
// The message as single bytes. Raises DelkError for a character that has no
// single byte.
QByteArray BlockTestMessage(const BlockTestSettings& s);

class MifareBlockPage : public SettingsPage {
public:
    explicit MifareBlockPage(TfrmModule* window);

    QRadioButton *rbRunReadKeyA = nullptr, *rbRunReadKeyB = nullptr;
    QLineEdit *edRunReadKey = nullptr, *edRunTimeout = nullptr, *edRunDelay = nullptr, *edRunReadMessageT1 = nullptr;
    QCheckBox *chkRunReadEEPROM = nullptr, *chkMsgBeeper2 = nullptr, *chkMsgGreen2 = nullptr, *chkMsgRed2 = nullptr,
        *chkRunTitleChange = nullptr;
    QScrollBar *sbRunReadSector = nullptr, *sbRunReadBlock = nullptr;
    QLabel *pnRunReadSector = nullptr, *pnRunReadBlock = nullptr, *pnRunReadID = nullptr, *pnRunReadData = nullptr;
    QPlainTextEdit *moRunReadLog = nullptr, *moRunTimeoutLog = nullptr;
    QPushButton *btnRunReadBlock = nullptr, *btnRunReadClear = nullptr;

    // The loop (devices/reader/loops/mifare_block_loop.cpp).
    void btnRunReadBlockClick();
    void btnRunReadClearClick();
    void sbRunReadSectorChange();
    void sbRunReadBlockChange();

    // The controls as one pass uses them. The key and the message are
    // converted where a pass uses them, so editing them never ends a run.
    BlockTestSettings ReadSettings() const;
};

} // namespace reader
