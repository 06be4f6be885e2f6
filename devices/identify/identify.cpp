// Device identification: which device is on the open link, its identity
// panels and its model profile.
#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/identify/device_blocks.h"
#include "devices/identify/identity.h"
#include "devices/identify/model_table.h"
#include "devices/reader/profile.h"
#include "link/link_state.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace delk;

quint16 ModelCode = 0;

void TfrmModule::btnGetSNClick()
{
    ResetDeviceUI(0);
    IdentifyDevice();
    // The memory figures are read whatever the identification's outcome.
    btnMemoryClick();
    if (DeviceIdentified) DeviceIdentified();
}

void TfrmModule::IdentifyDevice()
{
    for (QLabel* panel : {pnDeviceModel, pnModelName, pnDeviceSN, pnDeviceID}) panel->clear();
    edtDeviceName->clear();

    std::optional<IdentityReply> id;
    if (SendCommand(CmdIdentify, QByteArray()) == 1) id = DecodeIdentityReply(Link->ReplyData, Link->ReplyDataLength);
    if (!id) {
        ShowResult(0);
        return;
    }
    pnDeviceModel->setText(QString::asprintf("%04X", id->model));
    ModelCode = id->model;
    ApplyModelProfile(id->model);
    const QString serial = QString::asprintf("%08X", id->serial);
    pnDeviceSN->setText(serial);
    edSN->setText(serial);
    const QString deviceId = QString::number(id->deviceId);
    pnDeviceID->setText(deviceId);
    edSetID->setText(deviceId);
    btnGetVersionClick();
    ShowResult(1);
}

void TfrmModule::btnGetVersionClick()
{
    pnDeviceVER->clear();
    std::optional<VersionReply> version;
    if (SendCommand(CmdVersion, QByteArray()) == 1) version = DecodeVersionReply(Link->ReplyData, Link->ReplyDataLength);
    if (version) pnDeviceVER->setText(QString::asprintf("%04X", version->firmware));
    ShowResult(version ? 1 : 0);
}

void TfrmModule::btnMemoryClick()
{
    pnFRAM->clear();
    pnFLASH->clear();
    std::optional<MemoryReply> memory;
    if (SendCommand(CmdMemory, QByteArray()) == 1) memory = DecodeMemoryReply(Link->ReplyData, Link->ReplyDataLength);
    if (memory) {
        pnFRAM->setText(QString::asprintf("%08X", memory->fram));
        pnFLASH->setText(QString::asprintf("%08X", memory->flash));
    }
    ShowResult(memory ? 1 : 0);
}

void TfrmModule::ResetDeviceUI(int selectCommon)
{
    if (selectCommon == 1) {
        ProcessMessages();
        ProcessMessages();
    }
    for (QPushButton* b : {btnNetInitial, btnNetSave2, btnNetFactory2}) b->hide();
    ProcessMessages();
}

void TfrmModule::ApplyModelProfile(quint16 modelCode)
{
    reader::ApplyReaderProfile(this, modelCode);
    const ModelEntry* model = FindModel(modelCode);
    if (!model) return;
    pnModelName->setText(QString::fromLatin1(model->name));
    switch (model->net) {
    case NetButtons::All:
        for (QPushButton* b : {btnNetInitial, btnNetSave2, btnNetFactory2}) b->show();
        break;
    case NetButtons::InitialOnly:
        btnNetInitial->show();
        break;
    case NetButtons::None:
        break;
    }
}
