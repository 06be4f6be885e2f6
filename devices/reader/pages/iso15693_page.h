#pragma once
// ISO15693 page: reads and writes consecutive 4-byte blocks of the ISO 15693
// tag in the reader's field (0x0411, 0x0412) and shows the tag's UID.
#include "devices/reader/engine/settings_page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace reader {

class Iso15693Page : public SettingsPage {
public:
    explicit Iso15693Page(TfrmModule* window);

    QScrollBar *sb15693Block = nullptr, *sb15693Number = nullptr;
    QLabel *pn15693Block = nullptr, *pn15693Number = nullptr;
    QLineEdit *ed15693Write = nullptr, *ed15693Read = nullptr, *ed15693UID = nullptr;
    QPushButton *btn15693Read = nullptr, *btn15693Write = nullptr;

    void btn15693ReadClick();
    void btn15693WriteClick();
    void sb15693BlockChange();
    void sb15693NumberChange();

private:
    // Sends a block command; shows UID and data of a reply of 24 bytes or more.
    void BlockCommand(quint16 command, const QByteArray& request);
};

} // namespace reader
