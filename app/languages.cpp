// The language switch, the font set of each language and the caption table
// that gives the window's controls their texts in the current language.
#include "app/form_helpers.h"
#include "app/module.h"
#include "db/db_module.h"
#include "app/module_texts.h"
#include "db/data_source.h"
#include "link/port_pages.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Ties a text row to the object name of one control. The suffix is added unchanged in each
// language, so a colon need not be part of the text. Several entries may share a row, as row 9
// does for mnuExit, btnExit and btnExitPnl.
struct CaptionEntry {
    int row;
    const char* suffix;
    const char* control;
};

// Which control takes which row of the text table, and what is appended.
const CaptionEntry kCaptionTable[] = {
    {4, "", "mnuLanguage"},
    {5, "", "mnuFile"},
    {7, "", "mnuAbout"},
    {9, "", "mnuExit"},
    {9, "", "btnExit"},
    {9, "", "btnExitPnl"},
    {21, "", "btnComOpen"},
    {22, "", "btnTcpServerConnect"},
    {23, "", "btnClose"},
    {23, "", "btnCloseCOM"},
    {24, "", "btnStop"},
    {25, "", "btnSearch"},
    {26, "", "btnWebConfig"},
    {29, ":", "lblDeviceSN"},
    {53, "", "tsCom"},
    {54, "", "tsTcpServer"},
    {55, ":", "lblComSpeed"},
    {56, ":", "lblTcpServerPort"},
    {56, ":", "lblComPort"},
    {64, "", "btnGetClock"},
    {67, ":", "lblDeviceModel"},
    {69, ":", "lblDeviceVER"},
    {70, "", "btnGetSN"},
    {71, "", "btnSetID"},
    {72, "", "btnGetID"},
    {73, "", "btnGetVersion"},
    {74, "", "btnWarmStart"},
    {75, "", "btnInitialPassword"},
    {77, "", "btnNetInitial"},
    {78, "", "btnNetSave2"},
    {79, "", "btnNetFactory2"},
    {127, "", "gb86SetTouchSensor"},
    {128, ":", "lbl86TouchKey"},
    {129, ":", "lbl86IRSensor"},
    {130, ":", "lbl86IRPower"},
    {131, "", "btnSet86TouchSensor"},
    {132, "", "btnGet86TouchSensor"},
    {178, "", "btnSetClock"},
    {188, "", "gbFingerprint"},
    {196, "", "gbLog"},
    {197, "", "lblDeviceClock"},
    {198, "", "btnCardAddDay"},
    {199, "", "btnUpdateOne"},
    {200, "", "btnUpdateAll"},
    {201, "", "grbSycDevice"},
    {202, "", "grbCardHolder"},
    {203, "", "btnCardView"},
    {204, "", "btnAdd"},
    {205, "", "btnFingerData"},
    {206, "", "btnReturnCard"},
    {207, "", "btnHolderCard"},
    {208, "", "btnSendCardData"},
    {209, "", "chkClearFirst"},
    {210, "", "btnExportCard"},
    {210, "", "btnActiveExport"},
    {211, "", "labExportCardRange"},
    {212, ":", "lblFingerNo"},
    {213, "", "btnAddFinger"},
    {218, "", "btnSetFingerID"},
    {222, "", "rabByIndex"},
    {223, "", "rabByDate"},
    {224, "", "labFingerprintRange"},
    {225, "", "btnTemplateToDB"},
    {226, "", "btnDBtoDevice"},
    {227, "", "btnClearTable"},
    {228, "", "btnGetCard"},
    {229, "", "labAddHolderNo"},
    {230, "", "labAddHolderName"},
    {231, "", "btnAddHolder"},
    {232, "", "btnAddHolderConfirm"},
    {232, "", "btnEditHolderConfirm"},
    {233, "", "btnAddCard"},
    {234, "", "btnDelCard"},
    {326, "", "brnSaveLog"},
    {327, "", "btnExportLog"},
    {335, "", "lblCardAddStart"},
    {336, "", "lblCardAddEnd"},
    {337, "", "btnClearAllCard"},
    {374, "", "btnAutoAdd"},
    {375, "", "btnAllCardData"},
    {376, "", "btnUnusedCard"},
    {377, "", "btnUsedCard"},
    {400, "", "labCardRange"},
    {401, "", "btnImportCard"},
    {402, "", "btnAutoGetCard"},
    {403, "", "btnTouchSensor"},
    {405, "", "btnDownloadLog"},
    {406, "", "btnShowIO"},
    {407, "", "btnHideIO"},
    {410, "", "labAccessDoor"},
    {411, "", "labWeek"},
    {412, "", "labTimer1"},
    {413, "", "btnDelHolder"},
    {414, "", "btnEditHolder"},
    {416, "", "labFingerTimer"},
    {417, "", "btnDelFingerDataDB"},
    {418, "", "btnDelAllFingerDB"},
    {419, "", "labSendCardTimer"},
    {420, "", "labAddCardID"},
    {421, "", "btnDelAllFinger"},
    {422, "", "btnDelFingerData"},
    {423, "", "lblSQLIP"},
    {424, "", "lblSQLID"},
    {425, "", "lblSQLDatabase"},
    {426, "", "chkDefaultDB"},
    {427, "", "chkWinSec"},
    {428, "", "lblSQLPassword"},
    {429, "", "btnTestMSSQL"},
    {430, "", "btnSaveDBSetting"},
    {432, "", "labCardDept"},
    {432, "", "labDept"},
    {432, "", "labFingerprintDept"},
    {433, "", "labCardHolder"},
    {433, "", "labFingerprintHolder"},
    {434, "", "labAddDept"},
    {435, "", "labEraseDept"},
    {436, "", "chkPersist"},
    {605, "", "btnHolderSearch"},
    {606, "", "btnSelectAll"},
    {607, "", "btnCancelAll"},
    {608, "", "btnFlashIOData"},
    // Designed captions that no text of the system fixes in English.
    {27, "", "gbCommon"},
    {232, "", "btnUpdateDoorName"},
    {RowDeptAdd, "", "btnDeptAdd"},
    {RowDeptDelete, "", "btnDeptDel"},};

// A row's place in the list is the column it titles. The list does not own its numbers, so entries
// belong in the static table below, where the numbers live as long as the table.
struct GridTitles {
    const char* grid;
    std::initializer_list<int> rows;
};

// For dbgHolder, column 0 takes its title from row 175 and column 1 from row 440; changing the
// order of the rows moves the titles to other columns.
const GridTitles kGridTitles[] = {
    {"dbgIOMonitor", {438, 68, 439, 437, 175, 440, 445, 446, 447}},
    {"dbgFingerData", {175, 441, 442, 440, 443, 444}},
    {"dbgGetCards", {437, 444}},
    {"dbgCard", {437, 444}},
    {"dbgHolder", {175, 440}},
    {"dbgShow", {437, 444, 175, 440, RowTitleEffectiveDate, RowTitleExpireDate}},
    {"dbgAutoAddCard", {437, 444, 175, 440}},
};

// Size and style are decimal numbers held as text, and color is six hex digits without the leading
// #; ApplyLanguageFont converts them at each use.
struct FontSet {
    const char* face;
    int charset;   // kept for the record; fontconfig picks the script's glyphs
    const char* size;
    const char* style;
    const char* color;
};

// The position is the language index: 0 English, 1 Simplified, 2 Traditional, as the menu handlers
// pass it. Faces are UTF-8 bytes and have to be decoded as such.
const FontSet kFontSets[3] = {
    {"MS Sans Serif", 0, "10", "0", "000000"},
    {"\xE5\xAE\x8B\xE4\xBD\x93", 134, "10", "0", "000000"},               // 宋体
    {"\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", 136, "10", "0", "000000"},   // 細明體
};

} // namespace

QStringList CaptionTableControlNames()
{
    QStringList names;
    for (const CaptionEntry& e : kCaptionTable) names << QString::fromLatin1(e.control);
    // The language items are not in the table, because ApplyCaptionTable sets them directly, so
    // their names are added here by hand.
    names << QStringLiteral("mnuEnglish") << QStringLiteral("mnuSimplified") << QStringLiteral("mnuTraditional");
    return names;
}

QStringList GridTitleTableNames()
{
    QStringList names;
    for (const GridTitles& g : kGridTitles) names << QString::fromLatin1(g.grid);
    return names;
}

// Takes the language from LanguageIndex, so that must be set before the call, as the window's
// constructor does by reading the stored language first.
void TfrmModule::ApplyLanguageFont(QWidget* control)
{
    // An index above 2 falls back to the first set instead of reading past the array.
    const FontSet& set = kFontSets[LanguageIndex <= 2 ? LanguageIndex : 0];
    QFont font(QString::fromUtf8(set.face));
    font.setPointSize(QString::fromLatin1(set.size).toInt());
    const int style = QString::fromLatin1(set.style).toInt();
    // The style is a sum of bits: 1 bold, 2 italic, 4 underline, 8 strike-out. A value of 5 would
    // be bold and underlined; the "0" in the present sets means a plain font.
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    control->setFont(font);
    QPalette pal = control->palette();
    pal.setColor(QPalette::WindowText, QColor(QStringLiteral("#") + QString::fromLatin1(set.color)));
    control->setPalette(pal);
}

// Works from object names, not pointers, so a renamed control silently loses its text until the
// table is changed too. It may run again after each language change, since each text is replaced
// as a whole and nothing is appended to the old one.
void TfrmModule::ApplyCaptionTable()
{
    for (const CaptionEntry& e : kCaptionTable) {
        // The search covers children at any depth. A name without a control is skipped, so the
        // table may list controls that were not made.
        QObject* control = findChild<QObject*>(QString::fromLatin1(e.control));
        if (control) SetCaption(control, ModuleText(e.row) + QString::fromLatin1(e.suffix));
    }
    // Each language is named in its own script, whatever the current language.
    SetCaption(mnuEnglish, ModuleTextIn(10, 0));
    SetCaption(mnuSimplified, ModuleTextIn(10, 1));
    SetCaption(mnuTraditional, ModuleTextIn(10, 2));
    // A message already shown would stay in the former language, so the status line is emptied; a
    // caller that wants a message there has to set it after this call.
    edStatus->setText(QString());

    for (const GridTitles& g : kGridTitles) {
        // Both name and type must match, so an object of the same name that is not a table view is
        // passed over.
        auto* grid = findChild<QTableView*>(QString::fromLatin1(g.grid));
        if (!grid) continue;
        QStringList titles;
        for (int row : g.rows) titles << ModuleText(row);
        SetGridColumnTitles(grid, titles);
    }
}

// The titles are stored before they are applied: on a grid that has no model yet, applying does
// nothing, and the stored list is what a later ApplyGridColumnTitles uses.
void SetGridColumnTitles(QTableView* grid, const QStringList& titles)
{
    grid->setProperty("columnTitles", titles);
    ApplyGridColumnTitles(grid);
}

void ApplyGridColumnTitles(QTableView* grid)
{
    // A grid that was never given titles yields an empty list, and its headers stay as the model
    // has them.
    const QStringList titles = grid->property("columnTitles").toStringList();
    QAbstractItemModel* model = grid->model();
    if (!model) return;
    // Stops at the shorter of the two: six titles on a model of four columns set four headers, and
    // two titles leave the last two columns as they were.
    for (int i = 0; i < titles.size() && i < model->columnCount(); ++i)
        model->setHeaderData(i, Qt::Horizontal, titles.at(i));
    // Runs after the headers are set, so the columns are fitted with the new titles in place. A
    // model of another class is left alone.
    if (auto* source = dynamic_cast<TDataSource*>(model)) source->FitColumns();
}

// Each item is checkable by itself, so a click on the ticked one unticks it; setting all three
// from LanguageIndex restores a single tick. An index above 2 leaves none ticked.
void TfrmModule::SyncLanguageTicks()
{
    mnuEnglish->setChecked(LanguageIndex == 0);
    mnuSimplified->setChecked(LanguageIndex == 1);
    mnuTraditional->setChecked(LanguageIndex == 2);
}

void TfrmModule::SwitchLanguage(quint32 index, const QString& flag)
{
    // The menu ticked the chosen item on the click. While the link is busy
    // (the start-up steps, a command's wait, a download) the switch is made
    // once it is idle, to the language chosen last.
    pendingLanguage_ = index;
    // The delayed call reads these members and not the arguments, so a later choice replaces an
    // earlier one: English and then Traditional chosen during a download ends as index 2 with
    // "ChineseBIG5".
    pendingLanguageFlag_ = flag;
    if (PutOffWhileBusy(&pendingLanguage_, [this] { SwitchLanguage(pendingLanguage_, pendingLanguageFlag_); })) {
        // The ticks follow the requested index here. LanguageIndex still holds the language in
        // use, so SyncLanguageTicks would put the tick back on the old item.
        mnuEnglish->setChecked(index == 0);
        mnuSimplified->setChecked(index == 1);
        mnuTraditional->setChecked(index == 2);
        return;
    }
    // From here the switch is made at once. The port is closed while the old language still holds;
    // both language values are then set before SaveLanguageFlag and FormShow, which take no
    // arguments and depend on them.
    pcPort->btnCloseClick();
    LanguageIndex = index;
    LanguageFlag = flag;
    SaveLanguageFlag();
    dbModule->CloseWorkingDatabase();
    // Runs the same show steps as the window's first appearance, so those steps must bear being
    // repeated in one session.
    FormShow();
}

// Index and flag must name the same language: the index selects font set, texts and tick, while
// the flag is the name kept beside it. Nothing compares the choice with the current language, so
// choosing it again also closes the port and repeats the show steps.
void TfrmModule::mnuEnglishClick() { SwitchLanguage(0, QStringLiteral("English")); }
void TfrmModule::mnuSimplifiedClick() { SwitchLanguage(1, QStringLiteral("ChineseGB")); }
void TfrmModule::mnuTraditionalClick() { SwitchLanguage(2, QStringLiteral("ChineseBIG5")); }
