#pragma once
// COMMAND page: any command code with optional data typed as hexadecimal
// pairs; the raw reply data shown as hexadecimal text.
#include "devices/reader/engine/settings_page.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace reader {

class CommandPage : public SettingsPage {
public:
    explicit CommandPage(TfrmModule* window);

    QLineEdit *edCommand = nullptr, *edData = nullptr, *edRecvData = nullptr;
    QCheckBox* chkData = nullptr;
    QPushButton* btnCommand = nullptr;

    void btnCommandClick();
};

} // namespace reader
