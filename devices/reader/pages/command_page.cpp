/*
 * Sends one command, typed in as a code with optional data, and shows the raw reply. The button
 * handler reads the fields, makes a single exchange and reports its result; no field table is
 * involved.
 */
#include "devices/reader/pages/command_page.h"

#include "app/form_helpers.h"
#include "app/module.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace reader {

namespace {
constexpr int CommandWaitMs = 1000;   // also shows the link's progress bar
} // namespace

CommandPage::CommandPage(TfrmModule* window) : SettingsPage(window, "tsCommand", QStringLiteral("COMMAND"))
{
    MakeLabel(this, "lblCommand", QStringLiteral("Command:"), 10, 14, 70);
    edCommand = MakeValueEdit(this, "edCommand", QStringLiteral("0001"), 4, 80, 10, 60);
    chkData = MakeCheck(this, "chkData", QStringLiteral("Data"), 150, 12, 60);
    edData = MakeValueEdit(this, "edData", QStringLiteral("00 00 00 00 00 00 00 00"), 64, 210, 10, 420);
    btnCommand = MakeButton(this, "btnCommand", QStringLiteral("Command"), 640, 8, 100);
    edRecvData = MakeValueEdit(this, "edRecvData", QString(), 32767, 80, 44, 660);
    edRecvData->setReadOnly(true);
    Window()->OnDeviceCommand(btnCommand, [this] { btnCommandClick(); });
}

void CommandPage::btnCommandClick()
{
    // Cleared first, so a failed exchange or bad input leaves no old reply on show.
    edRecvData->clear();
    const auto code = HexValue(edCommand->text());
    // Text that yields no value, or one above 0xFFFF, is replaced by command 0x0001 instead of
    // stopping the send.
    const quint16 command = code && *code <= 0xFFFF ? quint16(*code) : 0x0001;
    // A bad pair raises before anything is sent.
    const QByteArray data = chkData->isChecked() ? ByteText(edData->text()) : QByteArray();
    const bool ok = Exchange(command, data, CommandWaitMs);
    if (ok) edRecvData->setText(HexDigits(Reply()));
    Report(ok);
}

} // namespace reader
