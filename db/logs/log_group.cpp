// The log group and the realtime log polling switch: the polling timer and
// its lamp, the I/O monitor's show and hide buttons, and the log download
// and export controls.
#include "db/logs/log_group.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "app/shape.h"
#include "db/layout.h"
#include "db/logs/io_monitor_panel.h"
#include "db/logs/log_handlers.h"
#include "db/logs/log_state.h"
#include "platform/errors.h"
#include "platform/registry.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace delk;

TLogGroup::TLogGroup(TfrmModule* w, QWidget* parent) : QGroupBox(parent), w_(w)
{
    setObjectName(QStringLiteral("gbLog"));
    setTitle(QStringLiteral("Log"));
    setGeometry(2, 696, 945, 122);
    QWidget* g = this;
    shpGreen = Make<TShape>(g, "shpGreen", 8, 20, 20, 20);
    // The realtime countdown under the lamp: yellow on the hot-light blue.
    labDO = MakeLabel(g, "labDO", "", 4, 41, 28);
    labDO->resize(28, 14);
    labDO->setAlignment(Qt::AlignCenter);
    SetGroundColor(labDO, QColor(0x00, 0x66, 0xCC));
    QPalette countdown = labDO->palette();
    countdown.setColor(QPalette::WindowText, Qt::yellow);
    labDO->setPalette(countdown);
    // Show and hide lie in one place; Show is on top until the first switch.
    btnHideIO = MakeButton(g, "btnHideIO", "Hide I/O View", 40, 18, 120, 26);
    btnShowIO = MakeButton(g, "btnShowIO", "Show I/O View", 40, 18, 120, 26);
    btnShowIO->raise();
    btnRealTimeOn = MakeButton(g, "btnRealTimeOn", "Realtime On", 0, 0, 0, 0);
    btnRealTimeOn->hide();
    btnRealTimeOff = MakeButton(g, "btnRealTimeOff", "Realtime Off", 0, 0, 0, 0);
    btnRealTimeOff->hide();
    btnDownloadLog = MakeButton(g, "btnDownloadLog", "Download Logs To DB", 170, 18, 160, 26);
    prgLog = Make<QProgressBar>(g, "prgLog", 340, 22, 200, 18);
    prgLog->setRange(0, 10000);
    prgLog->setTextVisible(false);
    btnHide = MakeButton(g, "btnHide", "x", 912, 18, 26, 26);

    rabByIndex = MakeRadio(g, "rabByIndex", "By Index", 10, 56, 90, 22);
    rabByIndex->setChecked(true);
    edLogGetIndexS = MakeEdit(g, "edLogGetIndexS", "1", 8, 105, 54, 70);
    edLogGetIndexE = MakeEdit(g, "edLogGetIndexE", "100", 8, 180, 54, 70);
    rabByDate = MakeRadio(g, "rabByDate", "By Date", 10, 86, 90, 22);
    dtExportFrom = MakeDatePicker(g, "dtExportFrom", QDateTime(QDate(2018, 1, 1), QTime(0, 0)), 105, 84);
    dtExportTo = MakeDatePicker(g, "dtExportTo", QDateTime(QDate(2018, 6, 25), QTime(23, 59)), 220, 84);
    brnSaveLog = MakeButton(g, "brnSaveLog", "Export Logs(.csv)", 340, 84, 150, 26);
    btnExportLog = MakeButton(g, "btnExportLog", "Export Logs(.txt)", 495, 84, 150, 26);
    for (int m = 1; m <= 12; ++m) {
        const QByteArray name = "btn" + QByteArray::number(m);
        btnMonth[size_t(m - 1)] = MakeButton(g, name.constData(), QString::number(m), 650 + (m - 1) % 6 * 24,
                                             m <= 6 ? 56 : 84, 22, 24);
    }
    btnExportLog2 = MakeButton(g, "btnExportLog2", QStringLiteral("Export LOG (.txt)"), 0, 0, 0, 0);
    brnSaveLog1 = MakeButton(g, "brnSaveLog1", QStringLiteral("Export LOG (.csv)"), 0, 0, 0, 0);
    SpeedButton7 = MakeButton(g, "SpeedButton7", QStringLiteral("Get"), 0, 0, 0, 0);
    SpeedButton4 = MakeButton(g, "SpeedButton4", QStringLiteral("+"), 0, 0, 0, 0);
    SpeedButton5 = MakeButton(g, "SpeedButton5", QStringLiteral("-"), 0, 0, 0, 0);
    btnGetLogTotal = MakeButton(g, "btnGetLogTotal", QStringLiteral("GetTotalLogNum"), 0, 0, 0, 0);
    for (QPushButton* b : {btnExportLog2, brnSaveLog1, SpeedButton7, SpeedButton4, SpeedButton5, btnGetLogTotal}) b->hide();

    tmChkLogC = new QTimer(this);
    tmChkLogC->setObjectName(QStringLiteral("tmChkLogC"));
    tmChkLogC->setInterval(1000);
    OnTimeout(tmChkLogC, [this] { tmChkLogCTimer(); });
    tmChkLogC->start();

    OnClick(btnHideIO, [this] { btnHideIOClick(); });
    OnClick(btnRealTimeOn, [this] { btnRealTimeOnClick(); });
    OnClick(btnRealTimeOff, [this] { btnRealTimeOffClick(); });
}

void TLogGroup::btnRealTimeOnClick()
{
    shpGreen->SetBrushColor(BgrColor(ClLime));
    RealtimeCountdown = 10;
    tmChkLogC->start();
}

void TLogGroup::btnRealTimeOffClick()
{
    shpGreen->SetBrushColor(BgrColor(ClRed));
    tmChkLogC->stop();
}

void TLogGroup::btnHideIOClick()
{
    w_->pnlIOMonitor->hide();
    monitorPolling = false;
    btnRealTimeOffClick();
    btnShowIO->show();
    btnHideIO->hide();
}

void TLogGroup::TcpLinkClosing(const QString& address)
{
    try {
        // The device's log position, under a key named after its address;
        // only a valid address names a key, so no text can reach another key.
        TRegistry reg;
        QHostAddress host;
        if (host.setAddress(address.trimmed()) &&
            reg.OpenKey(QStringLiteral("\\Software\\NARVO\\") + host.toString(), true)) {
            reg.WriteString(QStringLiteral("LastRecord"), QString::number(LastLogTotal));
            reg.CloseKey();
        }
    } catch (const DelkError&) {
        // A settings file that cannot be written loses only the log position; the port still closes.
    }
    if (btnShowIO->isHidden() || monitorPolling) btnHideIOClick();
}

void TLogGroup::tmChkLogCTimer()
{
    if (logHandlers) logHandlers->tmChkLogCTimer();
}
