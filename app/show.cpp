// The show steps: run when the window is first shown and again after every
// language switch. They bring the whole window into a defined state.
#include "app/form_helpers.h"
#include "app/long_task.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "db/cards/card_transfer.h"
#include "db/dataset.h"
#include "db/db_module.h"
#include "db/panels/auto_add_panel.h"
#include "db/panels/card_holder_panel.h"
#include "db/panels/card_view_panel.h"
#include "db/panels/dept_panel.h"
#include "db/panels/holder_panel.h"
#include "db/pg_statement.h"
#include "devices/identify/identity_group.h"
#include "link/port_pages.h"
#include "platform/errors.h"
#include "platform/qt_texts.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>

void TfrmModule::FormShow()
{
    ApplyLanguageFont(this);
    QtTexts::Use(LanguageIndex);
    SyncLanguageTicks();
    ApplyCaptionTable();
    pcPort->ClosePort();
    gbCommon->ResetDeviceUI(1);
    dbModule->ReadDatabaseSettings();
    // The database steps wait on the server (connections, statements, index
    // builds): the window stays busy for them, and handles its events (not
    // the user's input) between the steps and while the server works, so it
    // paints itself in its language before the first wait and keeps painting.
    const LongTask busy(*Link, {}, false);
    const delk::ServerWaitTicks ticks([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    delk::ServerWaitTicks::Tick();
    // Opening the working database reports its own failures; when it cannot
    // bring the database up to date the remaining steps do not run.
    if (!dbModule->OpenWorkingDatabase()) return;
    pcPort->btnTcpServerConnect->setEnabled(true);
    pcPort->btnComOpen->setEnabled(true);
    delk::ServerWaitTicks::Tick();
    pnlAutoAddCard->btnAutoAddClick();
    delk::ServerWaitTicks::Tick();
    // Without a working database (no local file, the server not the default)
    // the card-slot step has no slots to query: its error ends the steps here
    // and tells the user why; the window keeps its caption.
    if (!WorkingDatabaseOpen(this)) {
        const QString why = dbModule->adoConn->NoDatabaseReason();
        if (why.isEmpty()) dbModule->adoConn->Open();   // raises the connection's own error
        throw DelkError(why);
    }
    grbCardHolder->resize(945, grbCardHolder->height());
    setWindowTitle(ModuleText(0) + QLatin1Char(' ') + VersionText);
    pnlCardView->btnUpdateCardFlagClick();
    pnlAdd->pnlDeptAdd->RefillDepartmentLists();
    cardTransfer->SayCardsInSeveralSlots();
}
