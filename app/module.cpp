#include "app/module.h"

#include "app/form_helpers.h"
#include "app/long_task.h"
#include "app/module_texts.h"
#include "db/cards/card_transfer.h"
#include "db/db_module.h"
#include "db/logs/io_monitor_panel.h"
#include "db/logs/log_group.h"
#include "db/logs/log_handlers.h"
#include "db/logs/log_page.h"
#include "db/logs/log_state.h"
#include "db/panels/card_holder_panel.h"
#include "devices/controller/card_fields.h"
#include "devices/identify/identity_group.h"
#include "devices/reader/fingerprint_commands.h"
#include "devices/reader/fingerprint_group.h"
#include "devices/reader/reader_pages.h"
#include "link/device_link.h"
#include "link/port_pages.h"
#include "platform/error_display.h"

#include <QApplication>
#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

TfrmModule* frmModule = nullptr;

TfrmModule::TfrmModule(QWidget* owner) : QMainWindow(owner)
{
    setObjectName(QStringLiteral("frmModule"));
    serialPorts_ = std::async(std::launch::async, SystemSerialPorts);
    Link = new delk::DeviceLink(this);
    // The stored language's font before any control is made: each control
    // takes it as it is made, where setting it on the finished window goes
    // through every control again.
    ReadStoredLanguage();
    ApplyLanguageFont(this);
    // Each subsystem lays out and wires its own controls.
    BuildShell();
    pcPort = new TPortPages(this, pnlTop);
    BuildLinkControls();
    ConnectLinkView();
    // A reply that keeps the user waiting shows the wait cursor.
    Link->view.waitCursor = [](bool on) {
        if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    };
    gbCommon = new TIdentityGroup(this, centralWidget());
    // The database's components before the panels that show them; the I/O
    // monitor last, over the lower part of the window.
    dbModule = new TDbModule(this);
    BuildCardHolderArea(this);
    gbCard = new TCardFields(this);
    reader::AddReaderPages(this);
    pnlIOMonitor = new TIOMonitorPanel(this);
    // The LOG page joins the command pages after the reader's; the log group's
    // handlers connect to their controls once every panel stands.
    gbLog->tsLog = new TLogPage(pcCommand);
    gbLog->logHandlers = new LogHandlers(this);
    // The port pages and the identity group do not know what follows them;
    // the window connects it. At every link change the identity group resets
    // the model profile and sets its command buttons; after an attempt to
    // open, the log group starts afresh (the next download reads each device's
    // log end again) and the identity group reads the device clock and
    // identifies the device, which the log group then looks up and registers.
    pcPort->LinkStateChanged = [this](bool open) {
        gbCommon->ResetDeviceUI(1);
        gbCommon->SetDeviceCommandButtonsEnabled(open);
    };
    pcPort->LinkOpened = [this] {
        delk::LogLinkOpened();
        gbCommon->btnGetClockClick();
        gbCommon->btnGetSNClick();
    };
    pcPort->TcpLinkClosing = [this](const QString& address) { gbLog->TcpLinkClosing(address); };
    pcPort->LinkClosed = [this] { gbLog->btnRealTimeOffClick(); };
    pcPort->DeviceLost = [this] { gbCommon->ClearIdentity(); };
    gbCommon->DeviceIdentified = [this] { gbLog->DeviceIdentified(); };
    // The registration's Save button stands beside the device name.
    OnClick(gbCommon->btnUpdateDoorName, [this] { gbLog->btnUpdateDoorNameClick(); });
    // The database label shows the fingerprint group's card write.
    gbFingerprint->commands->ShowInDatabaseLabel = [this](const QString& text) { dbModule->labDB->setText(text); };
    // The finger card's record carries the validity the database keeps for it.
    gbFingerprint->commands->TakeStoredValidity = [this](CardRecordInputs& in) { return cardTransfer->TakeStoredValidity(in); };
    cardTransfer = new CardTransfer(this);
    RunGuarded([this] { FormCreate(); });
}

TfrmModule::~TfrmModule()
{
    if (frmModule == this) frmModule = nullptr;
}

void TfrmModule::BuildShell()
{
    // The caption the form was designed with; the show steps replace it.
    setWindowTitle(QStringLiteral("DELK Management System V0106 [20180612]"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    mnuLanguage = bar->addMenu(QStringLiteral("&Language"));
    mnuLanguage->setObjectName(QStringLiteral("mnuLanguage"));
    mnuEnglish = mnuLanguage->addAction(QStringLiteral("&English"));
    mnuEnglish->setObjectName(QStringLiteral("mnuEnglish"));
    mnuSimplified = mnuLanguage->addAction(QString::fromUtf8("&Simplified Chinese(简体)"));
    mnuSimplified->setObjectName(QStringLiteral("mnuSimplified"));
    mnuTraditional = mnuLanguage->addAction(QString::fromUtf8("&Traditional Chinese(繁體)"));
    mnuTraditional->setObjectName(QStringLiteral("mnuTraditional"));
    for (QAction* a : {mnuEnglish, mnuSimplified, mnuTraditional}) a->setCheckable(true);
    mnuAbout = bar->addAction(QStringLiteral("&About"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    OnTriggered(mnuExit, [this] { mnuExitClick(); });
    OnTriggered(mnuEnglish, [this] { mnuEnglishClick(); });
    OnTriggered(mnuSimplified, [this] { mnuSimplifiedClick(); });
    OnTriggered(mnuTraditional, [this] { mnuTraditionalClick(); });
    OnTriggered(mnuAbout, [this] { mnuAboutClick(); });

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(949, 850);
    setCentralWidget(client);

    // Top panel: the "Sync Device" group and the exit button; the port pages
    // come next.
    pnlTop = Make<QFrame>(client, "pnlTop", 0, 0, 949, 177);
    grbSycDevice = Make<QGroupBox>(pnlTop, "grbSycDevice", 534, 2, 300, 172);
    grbSycDevice->setTitle(QStringLiteral("Sync Device"));
    edClock = Make<QLineEdit>(grbSycDevice, "edClock", 10, 22, 180, 24);
    edClock->setReadOnly(true);
    btnExit = MakeButton(pnlTop, "btnExit", QStringLiteral("E&xit"), 842, 10, 98, 40);
    OnClick(btnExit, [this] { btnExitClick(); });

    grbCardHolder = Make<QGroupBox>(client, "grbCardHolder", 2, 265, 945, 287);
    grbCardHolder->setTitle(QStringLiteral("Card Holder Data"));
    gbFingerprint = new TFingerprintGroup(this, client);
    gbLog = new TLogGroup(this, client);

    pnMessage = MakePanel(client, "pnMessage", QFrame::StyledPanel, 0, 818, 949, 32);
    edStatus = Make<QLineEdit>(pnMessage, "edStatus", 4, 4, 600, 24);
    edStatus->setReadOnly(true);
    edMessage = Make<QLineEdit>(pnMessage, "edMessage", 610, 4, 335, 24);
    edMessage->setReadOnly(true);
    edMessage->hide();
    pbMain = Make<QProgressBar>(pnMessage, "pbMain", 610, 8, 335, 16);
    pbMain->setTextVisible(false);
    pbMain->hide();

    // Designed hidden and never shown: they only hold values for the handlers.
    pcCommand = Make<QTabWidget>(client, "pcCommand", 0, 900, 940, 400);
    pcCommand->hide();
    grbNVTC = Make<QGroupBox>(client, "grbNVTC", 0, 900, 940, 200);
    grbNVTC->hide();
    pnFlags = Make<QFrame>(client, "pnFlags", 0, 900, 940, 60);
    pnFlags->hide();
    pnResp = Make<QFrame>(client, "pnResp", 0, 900, 940, 60);
    pnResp->hide();
    btnDefault = Make<QPushButton>(client, "btnDefault", 0, 900, 75, 25);
    btnDefault->hide();
    btnAdv = Make<QPushButton>(client, "btnAdv", 0, 900, 75, 25);
    btnAdv->hide();

    tmrClock = new QTimer(this);
    tmrClock->setObjectName(QStringLiteral("tmrClock"));
    tmrClock->setInterval(500);
    OnTimeout(tmrClock, [this] { tmrClockTimer(); });
    tmrClock->start();

    adjustSize();
    setFixedSize(sizeHint());
}

void TfrmModule::closeEvent(QCloseEvent* event)
{
    // During a run over device numbers, closing asks whether to stop the run
    // (at its next check); the window stays open for the run's summary.
    if (LongTask::RequestStop()) {
        event->ignore();
        return;
    }
    // A command waiting for its reply keeps the window open until it has
    // ended; then the window closes.
    if (ExitAfterWait([this] { close(); }) || RefuseWhileBusy()) {
        event->ignore();
        return;
    }
    RunGuarded([this] { FormClose(); });
    event->accept();
}

bool TfrmModule::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // The show steps run once the window is on the screen: the show event
    // comes before the system window is made visible, this one after it, so
    // the progress the steps show while they wait on the database is seen.
    if (event->type() == QEvent::ShowToParent && !shownOnce_) {
        shownOnce_ = true;
        RunGuarded([this] { FormShow(); });
    }
    return handled;
}
