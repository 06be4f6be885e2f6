#pragma once
// WIEGAND page: the RS485 IDs of the four channels (0x0211), the mode (0x0210)
// and the Wiegand card test loop.
#include "devices/reader/engine/settings_page.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace reader {

class WiegandPage : public SettingsPage {
public:
    explicit WiegandPage(TfrmModule* window);

    QGroupBox* gbWieID;
    std::array<QLineEdit*, 4> edWieId{};
    std::array<QLabel*, 4> pnWieSn{};
    QPushButton *btnWieID, *btnWieGetID;

    QGroupBox* gbWieMode;
    QComboBox *cmbWieIdMode, *cmbWieRS485Mode, *cmbWieRS485Bits, *cmbWie34;
    QCheckBox* chkWieRUID;
    QPushButton *btnWieMode, *btnWieGetMode;

    QGroupBox* gbWieCard;
    QPushButton* btnWieCard;
    std::array<QLabel*, 4> pnWieCard{};

    void btnWieModeClick();
    void btnWieGetModeClick();
    void btnWieIDClick();
    void btnWieGetIDClick();
    // The Wiegand card test loop (devices/reader/loops/wiegand_loop.cpp).
    void btnWieCardClick();
};

} // namespace reader
