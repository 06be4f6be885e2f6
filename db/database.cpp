// The working database in the show steps: opening it and bringing it up to
// date, the card slots, the holder-card view, the flag repair, the department
// lists, and showing a card row in the card editors.
#include "app/form_helpers.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "db/dataset.h"
#include "db/query_support.h"
#include "db/repo/cards.h"
#include "db/repo/departments.h"
#include "db/schema.h"
#include "db/upgrade.h"
#include "db/working_db.h"
#include "app/long_task.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using namespace delk;

namespace {

const QString kLocalDatabase = QStringLiteral("DELKDB.mdb");
const QString kTemplateDatabase = QStringLiteral("NVSource.mdb");

// Texts of the database start that are English in every language.
void StopMessage(const QString& text)
{
    Dialogs::MessageBox(text, Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconStop);
}

QColor WindowColor() { return QApplication::palette().color(QPalette::Base); }

QString ValidityText(const QDateTime& dt)
{
    return QString::asprintf("%04d/%02d/%02d %02d:%02d", dt.date().year(), dt.date().month(), dt.date().day(),
                             dt.time().hour(), dt.time().minute());
}

// Shows one validity end in its picker and time edit: the set date (the
// picker keeps its time of day) or, when not set, the default date and 00:00
// in lime. A date the picker cannot hold raises and leaves both unchanged.
void ShowValidityEnd(QDateEdit* picker, QLineEdit* time, const QDateTime& value, const QDate& fallback)
{
    if (value.isValid() && (value.date() > picker->maximumDate() || value.date() < picker->minimumDate()))
        throw DelkError(QStringLiteral("%1 is not within the range of %2 (%3 to %4)")
                            .arg(value.date().toString(QStringLiteral("yyyy/MM/dd")), picker->objectName(),
                                 picker->minimumDate().toString(QStringLiteral("yyyy/MM/dd")),
                                 picker->maximumDate().toString(QStringLiteral("yyyy/MM/dd"))));
    const QColor color = value.isValid() ? WindowColor() : BgrColor(0x00FF00);
    picker->setDate(value.isValid() ? value.date() : fallback);
    SetGroundColor(picker, color);
    time->setText(value.isValid() ? QString::asprintf("%02d:%02d", value.time().hour(), value.time().minute())
                                  : QStringLiteral("00:00"));
    SetGroundColor(time, color);
}

} // namespace

void TfrmModule::CloseWorkingDatabase()
{
    adoConn->Close();
    adcMain->Close();
}

bool TfrmModule::OpenWorkingDatabase()
{
    const QString local = QDir::current().filePath(kLocalDatabase);
    const bool serverDefault = chkDefaultDB->isChecked();
    if (!serverDefault && !QFileInfo::exists(local)) {
        labDB->setText(ModuleText(373));
        adoConn->Clear(QStringLiteral("\"%1\" was not found in %2.").arg(kLocalDatabase, QDir::currentPath()));
        return true;
    }
    if (serverDefault) btnTestMSSQLClick();
    else adoConn->SetTarget(LocalFileTarget(local, ConnectionTarget::FileAccess::ReadWrite));
    if (!BringWorkingDatabaseUpToDate(*this)) return false;
    btnHolderCardClick();
    return true;
}

bool BringWorkingDatabaseUpToDate(TfrmModule& w)
{
    // Nothing claims readiness until the upgrade has succeeded.
    w.labDB->setText(ModuleText(373));
    // The upgrade's source: the local file for the server, the template for
    // the local file. A connection that could not be set up has the local
    // file as its source, whose absence the start reports.
    w.adoSource->Close();
    const bool local = w.adoConn->engine() == Engine::SQLite;
    const QString source = QDir::current().filePath(local ? kTemplateDatabase : kLocalDatabase);
    try {
        w.adcMain->SetTarget(LocalFileTarget(source, ConnectionTarget::FileAccess::ReadOnly));
        w.adcMain->Open();
    } catch (const DelkError&) {
        StopMessage(QStringLiteral("Open Source Database error!"));
        return false;
    }

    // A long copy shows where it is and lets the window repaint; the user's
    // input waits until the database is ready.
    QElapsedTimer shown;
    shown.start();
    const UpgradeProgress progress = [&](const QString& table, qint64 done, qint64 total) {
        if (done != 0 && shown.elapsed() < 100) return;
        shown.restart();
        w.labDB->setText(QStringLiteral("Upgrading %1: %2 / %3").arg(table).arg(done).arg(total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QString why;
    UpgradeReport report;
    bool upgraded = false;
    {
        const LongTask busy(*w.Link);
        upgraded = UpgradeDatabase(*w.adcMain, *w.adoConn, &why, &report, progress);
    }
    w.adcMain->Close();
    if (!upgraded) {
        w.labDB->setText(ModuleText(373));
        StopMessage(QStringLiteral("Converter Database error!") + (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why));
        return false;
    }
    w.labDB->setText(ModuleText(w.adoConn->engine() == Engine::PostgreSQL ? 372 : 371));
    if (!report.IsEmpty())
        Dialogs::MessageBox(report.Text(), Dialogs::MessageCaption(), Dialogs::MbOk | Dialogs::MbIconWarning);
    return true;
}

void TfrmModule::ShowCardHolderPanel(QPushButton* button, QWidget* panel, int top)
{
    grbCardHolder->setTitle(button->text());
    for (QWidget* other : std::initializer_list<QWidget*>{pnlAutoAddCard, pnlCardView, pnlAdd, pnlFingerData, pnlIR})
        if (other && other != panel) other->hide();
    panel->setGeometry(5, top, 933, 220);
    panel->show();
}

void TfrmModule::btnAutoAddClick()
{
    btnRealTimeOffClick();
    ShowCardHolderPanel(btnAutoAdd, pnlAutoAddCard, 21);
    repo::FillMissingCardSlots(*adoConn);
    repo::OpenCardSlots(*adoAutoAdd);
    dbgAutoAddCardCellClick();
}

void TfrmModule::btnHolderCardClick()
{
    {
        // Chosen by the program: the list's own change handling does not run.
        const QSignalBlocker quiet(cmbCardDept);
        if (cmbCardDept->count() > 0) cmbCardDept->setCurrentIndex(0);
    }
    repo::OpenHolderCards(*adoCardHolder);
    if (adoCardHolder->IsEmpty()) return;
    const QString count = QString::number(adoCardHolder->RecordCount());
    edCardNoE->setText(count);
    labCardNum->setText(count);
}

void TfrmModule::btnUpdateCardFlagClick()
{
    repo::RepairCardFlags(*adoConn);
}

void TfrmModule::RefillDepartmentLists()
{
    const QString all = QStringLiteral("All : All Users");
    // Filled by the program: the lists' own change handling does not run.
    const QSignalBlocker quiet1(cmbDept), quiet2(cmbCardDept), quiet3(cmbDeptDel), quiet4(cmbFingerDept);
    cmbDept->clear();
    cmbCardDept->clear();
    cmbDeptDel->clear();
    cmbCardDept->addItem(all);
    cmbFingerDept->clear();
    cmbFingerDept->addItem(all);
    DeptNoList = std::make_unique<QStringList>();
    for (const repo::Department& d : repo::ListDepartments(*adoConn)) {
        const QString no = TrimBlanks(d.no);
        const QString entry = no + QStringLiteral(" : ") + TrimBlanks(d.name);
        for (QComboBox* list : {cmbDept, cmbCardDept, cmbFingerDept, cmbDeptDel}) list->addItem(entry);
        DeptNoList->append(no);
    }
    // The other lists keep no selection.
    cmbCardDept->setCurrentIndex(-1);
    cmbFingerDept->setCurrentIndex(-1);
    cmbDeptDel->setCurrentIndex(-1);
    cmbDept->setCurrentIndex(cmbDept->count() > 0 ? 0 : -1);
}

void TfrmModule::dbgAutoAddCardCellClick() { ShowCardRow(adoAutoAdd, true, false); }

void TfrmModule::dbgShowCellClick() { ShowCardRow(adoCardHolder, false, true); }

void TfrmModule::ShowCardRow(TDataSet* dataSet, bool writeEndText, bool trimCardId)
{
    const QString cardId = dataSet->FieldByName(QStringLiteral("CardID")).AsString();
    edFingerUID->setText(trimCardId ? TrimBlanks(cardId) : cardId);
    labHolderName->setText(dataSet->FieldByName(QStringLiteral("HolderName")).AsString());

    const QDateTime start = dataSet->FieldByName(QStringLiteral("EffectiveDate")).AsDateTime();
    ShowValidityEnd(dtpCardAddStart, mdCardAddStartTime, start, QDate(2017, 1, 1));

    const QDateTime end = dataSet->FieldByName(QStringLiteral("ExpireDate")).AsDateTime();
    ShowValidityEnd(dtpCardAddEnd, mdCardAddEndTime, end, QDate(2047, 1, 1));
    if (!writeEndText) return;
    edCardAddEnd->setText(end.isValid() ? ValidityText(end) : ValidityText(QDateTime(QDate(2047, 1, 1), QTime(23, 59))));
    SetGroundColor(edCardAddEnd, GroundColor(dtpCardAddEnd));
}
