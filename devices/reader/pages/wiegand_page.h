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
    std::vector<NamedGroup> Tables() const override;

    QGroupBox* gbWieID = nullptr;
    std::array<QLineEdit*, 4> edWieId{};
    std::array<QLabel*, 4> pnWieSn{};
    QPushButton *btnWieID = nullptr, *btnWieGetID = nullptr;

    QGroupBox* gbWieMode = nullptr;
    QComboBox *cmbWieIdMode = nullptr, *cmbWieRS485Mode = nullptr, *cmbWieRS485Bits = nullptr, *cmbWie34 = nullptr;
    QCheckBox* chkWieRUID = nullptr;
    QPushButton *btnWieMode = nullptr, *btnWieGetMode = nullptr;

    QGroupBox* gbWieCard = nullptr;
    QPushButton* btnWieCard = nullptr;
    std::array<QLabel*, 4> pnWieCard{};

    void btnWieModeClick();
    void btnWieGetModeClick();
    void btnWieIDClick();
    void btnWieGetIDClick();
    // The Wiegand card test loop (devices/reader/loops/wiegand_loop.cpp).
    void btnWieCardClick();
};

} // namespace reader
