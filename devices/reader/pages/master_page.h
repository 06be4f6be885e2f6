#pragma once
// CLOCK/MASTER page: the reader's master credentials (0x0521), a master PIN
// or a master card UID under master number 1-3. The group is hidden in the
// window; its handlers work all the same.
#include "devices/reader/engine/settings_page.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace reader {

class MasterPage : public SettingsPage {
public:
    explicit MasterPage(TfrmModule* window);

    QGroupBox* gbMaster = nullptr;
    QLineEdit *edMasterNo = nullptr, *edMasterPIN = nullptr, *edMasterUID = nullptr;
    QPushButton *btnSetMasterPIN = nullptr, *btnGetMasterPIN = nullptr, *btnSetMasterUID = nullptr,
        *btnGetMasterUID = nullptr;

    void btnSetMasterPINClick();
    // The device gives no master PIN back: the button does nothing.
    void btnGetMasterPINClick() {}
    void btnSetMasterUIDClick();
    void btnGetMasterUIDClick();

private:
    // [0, number - 1, 0, kind, 0 ...]; a number outside 1-3 (or none) becomes 1, also in edMasterNo.
    QByteArray Header(quint8 kind);
};

} // namespace reader
