#pragma once
// DIDO page: input/output modes, NO/NC masks and links (0x1002), setting the
// outputs once (0x1001), and the DI/DO test loop (0x1001, or 0x1005 with six
// analogue inputs for the I/O modules 0x0303 and 0x0304).
#include "devices/reader/engine/settings_page.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TShape;

namespace reader {

class DidoPage : public SettingsPage {
public:
    explicit DidoPage(TfrmModule* window);
    std::vector<NamedGroup> Tables() const override;
    // The loop's tables (devices/reader/loops/dido_loop.cpp).
    static std::vector<NamedGroup> LoopTables();

    QGroupBox* gbDIDONoNc = nullptr;
    QComboBox *cmbDIMode = nullptr, *cmbDOMode = nullptr;
    std::array<QCheckBox*, 16> chkDI{}, chkDON{}, chkLINK{};   // box n at index n - 1
    QPushButton *btnSetDIDONoNc = nullptr, *btnGetDIDONoNc = nullptr, *btnDINONC = nullptr, *btnDONONC = nullptr,
        *btnDIDOLINK = nullptr;

    QGroupBox *gbDIDOTest = nullptr, *gbGetDI = nullptr, *gbSetDO = nullptr;
    std::array<TShape*, 16> shDI{};
    std::array<QLabel*, 16> lblDI{};
    std::array<QCheckBox*, 16> chkDO{};
    QPushButton *btnSetDO = nullptr, *btnAutoDIDO = nullptr;
    QLineEdit* edAutoDelay = nullptr;

    QGroupBox* gbAITest = nullptr;
    std::array<QLineEdit*, 6> edAI{}, edAV{};

    void btnSetDIDONoNcClick();
    void btnGetDIDONoNcClick();
    void btnDINONCClick();
    void btnDONONCClick();
    void btnDIDOLINKClick();
    void btnSetDOClick();
    // The DI/DO test loop (devices/reader/loops/dido_loop.cpp).
    void btnAutoDIDOClick();
};

// The 16-bit mask of a row of boxes: box n is bit n - 1.
quint16 BoxMask(const std::array<QCheckBox*, 16>& row);
// An analogue input scaled for display: value / divisor with one decimal.
QString ScaledInput(quint16 value, int divisor);

} // namespace reader
