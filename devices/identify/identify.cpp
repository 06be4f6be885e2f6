// Device identification: which device is on the open link, its identity
// panels and its model profile.
#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/identify/device_blocks.h"
#include "devices/identify/identity.h"
#include "devices/identify/identity_group.h"
#include "devices/identify/model_table.h"
#include "devices/reader/profile.h"
#include "link/link_state.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace delk;

// ClearIdentity leaves this value alone, so a nonzero code does not show that a device is linked
// now.
quint16 ModelCode = 0;

void TIdentityGroup::btnGetSNClick()
{
    // Hides the NET buttons first, since ApplyModelProfile only ever shows them; after a failed
    // identification none remain from the previous model.
    ResetDeviceUI(0);
    IdentifyDevice();
    // The memory figures are read whatever the identification's outcome.
    btnMemoryClick();
    // Calling an empty std::function throws, hence the test.
    if (DeviceIdentified) DeviceIdentified();
}

void TIdentityGroup::ClearIdentity()
{
    for (QLabel* panel : {pnDeviceModel, pnModelName, pnDeviceSN, pnDeviceID, pnDeviceVER, pnFRAM, pnFLASH})
        panel->clear();
    edtDeviceName->clear();
    edGetClock->clear();
}

void TIdentityGroup::IdentifyDevice()
{
    for (QLabel* panel : {pnDeviceModel, pnModelName, pnDeviceSN, pnDeviceID}) panel->clear();
    edtDeviceName->clear();

    std::optional<IdentityReply> id;
    // The values are copied out of the link's reply here, before btnGetVersionClick sends the next
    // command. A failed command and a reply of the wrong length both leave id empty.
    if (w_->SendCommand(CmdIdentify, QByteArray()) == 1) id = DecodeIdentityReply(w_->Link->ReplyData, w_->Link->ReplyDataLength);
    if (!id) {
        w_->ShowResult(0);
        return;
    }
    pnDeviceModel->setText(QString::asprintf("%04X", id->model));
    ModelCode = id->model;
    ApplyModelProfile(id->model);
    // Leading zeros are kept, so 0x12ABCD becomes "0012ABCD". ConfirmSerialTyped compares with
    // this panel text exactly, zeros and upper case included.
    const QString serial = QString::asprintf("%08X", id->serial);
    pnDeviceSN->setText(serial);
    w_->edSN->setText(serial);
    const QString deviceId = QString::number(id->deviceId);
    pnDeviceID->setText(deviceId);
    edSetID->setText(deviceId);
    btnGetVersionClick();
    // Comes after the version read's own ShowResult, so the identification is reported as
    // successful even when the version could not be read.
    w_->ShowResult(1);
}

void TIdentityGroup::btnGetVersionClick()
{
    pnDeviceVER->clear();
    std::optional<VersionReply> version;
    if (w_->SendCommand(CmdVersion, QByteArray()) == 1) version = DecodeVersionReply(w_->Link->ReplyData, w_->Link->ReplyDataLength);
    if (version) pnDeviceVER->setText(QString::asprintf("%04X", version->firmware));
    w_->ShowResult(version ? 1 : 0);
}

void TIdentityGroup::btnMemoryClick()
{
    // Both panels are emptied before the command, so a failed read leaves them blank instead of
    // showing older figures.
    pnFRAM->clear();
    pnFLASH->clear();
    std::optional<MemoryReply> memory;
    if (w_->SendCommand(CmdMemory, QByteArray()) == 1) memory = DecodeMemoryReply(w_->Link->ReplyData, w_->Link->ReplyDataLength);
    if (memory) {
        pnFRAM->setText(QString::asprintf("%08X", memory->fram));
        pnFLASH->setText(QString::asprintf("%08X", memory->flash));
    }
    w_->ShowResult(memory ? 1 : 0);
}

void TIdentityGroup::ResetDeviceUI(int selectCommon)
{
    // The argument changes only the number of ProcessMessages calls, three for 1 and otherwise
    // one; the buttons are hidden either way.
    if (selectCommon == 1) {
        ProcessMessages();
        ProcessMessages();
    }
    for (QPushButton* b : {btnNetInitial, btnNetSave2, btnNetFactory2}) b->hide();
    ProcessMessages();
}

void TIdentityGroup::ApplyModelProfile(quint16 modelCode)
{
    // Runs before the table lookup, so a model code without an entry still reaches the reader
    // profile; its name stays empty and its NET buttons stay as they were.
    reader::ApplyReaderProfile(w_, modelCode);
    const ModelEntry* model = FindModel(modelCode);
    if (!model) return;
    pnModelName->setText(QString::fromLatin1(model->name));
    switch (model->net) {
    case NetButtons::All:
        for (QPushButton* b : {btnNetInitial, btnNetSave2, btnNetFactory2}) b->show();
        break;
    case NetButtons::InitialOnly:
        // The other two buttons are not hidden here; that relies on an earlier ResetDeviceUI, as
        // in btnGetSNClick.
        btnNetInitial->show();
        break;
    case NetButtons::None:
        break;
    }
}
