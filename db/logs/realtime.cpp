// The realtime log polling switch.
#include "app/form_helpers.h"
#include "app/module.h"
#include "app/shape.h"
#include "db/logs/log_state.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTimer>

int LastLogTotal = 0;

void TfrmModule::BuildLogArea()
{
    shpGreen = Make<TShape>(gbLog, "shpGreen", 8, 20, 20, 20);
    btnShowIO = Make<QPushButton>(gbLog, "btnShowIO", 40, 18, 120, 26);
    btnHideIO = Make<QPushButton>(gbLog, "btnHideIO", 40, 18, 120, 26);
    // Both buttons share one rectangle and the later sibling would lie on top, so raising
    // btnShowIO makes it the one seen at first.
    btnShowIO->raise();
    tmChkLogC = new QTimer(this);
    tmChkLogC->setObjectName(QStringLiteral("tmChkLogC"));
    tmChkLogC->setInterval(1000);
    OnTimeout(tmChkLogC, [this] { tmChkLogCTimer(); });
    tmChkLogC->start();
    OnClick(btnHideIO, [this] { btnHideIOClick(); });
}

void TfrmModule::btnRealTimeOffClick()
{
    // The digits run blue, green, red, so 0x0000FF is red.
    shpGreen->SetBrushColor(BgrColor(0x0000FF));
    tmChkLogC->stop();
}

void TfrmModule::btnHideIOClick()
{
    // Polling stops before the buttons swap, so hiding the monitor also leaves tmChkLogC stopped.
    btnRealTimeOffClick();
    btnShowIO->show();
    btnHideIO->hide();
}

void TfrmModule::btnUpdateDoorNameClick() {}
void TfrmModule::tmChkLogCTimer() {}
