/*
 * Builds the fingerprint group box with its controls and proposes the next finger number during a
 * series of enrolments. Hidden controls are created along with the visible ones because the reader
 * commands use them as storage for the duress flag, the facility code and the template text. The
 * order in the constructor matters: the controls come first, and the command object, which
 * connects to them, comes last.
 */
#include "devices/reader/fingerprint_group.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/reader/fingerprint_commands.h"
#include "devices/reader/fingerprint_protocol.h"
#include "app/module_texts.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace delk;

namespace {

// A step number: maroon with white digits.
QLabel* StepPanel(QWidget* parent, const char* name, const char* digit, int left, int top)
{
    QLabel* p = MakeTextPanel(parent, name, left, top, 16, 16);
    p->setText(QString::fromLatin1(digit));
    p->setStyleSheet(QStringLiteral("background-color: #800000; color: white; font-weight: bold;"));
    return p;
}

// The position does not matter as the button is never laid out; it exists so that its handler can
// be attached to it like that of a visible button.
QPushButton* HiddenButton(QWidget* parent, const char* name, const char* caption)
{
    QPushButton* b = MakeButton(parent, name, QString::fromLatin1(caption), 0, 0, 120);
    b->hide();
    return b;
}

} // namespace

TFingerprintGroup::TFingerprintGroup(TfrmModule* window, QWidget* parent) : QGroupBox(parent), w_(window)
{
    setObjectName(QStringLiteral("gbFingerprint"));
    setTitle(QStringLiteral("Fingerprint"));
    setGeometry(2, 552, 945, 144);
    // The left part of the group; the validity pickers stand to its right.
    QWidget* g = this;
    // The UID and facility edits start as sixteen "0" digits.
    const QString zeros(16, QLatin1Char('0'));
    lblFingerNo = MakeLabel(g, "lblFingerNo", QStringLiteral("Finger No:"), 10, 22, 80);
    lblFingerUID = MakeLabel(g, "lblFingerUID", QStringLiteral("UID:"), 10, 52, 40);
    edFingerUID = MakeEdit(g, "edFingerUID", zeros, 16, 55, 50, 160);
    labHolderName = MakeLabel(g, "labHolderName", QString(), 240, 52, 230);
    // Connected after the edit has its starting text and labHolderName exists, so the handler does
    // not run while the group is half built.
    connect(edFingerUID, &QLineEdit::textChanged, this, [this] { edFingerUIDChange(); });
    // Steps 4 and 5 stand at the right end of their buttons, clear of them.
    btnAddFinger = MakeButton(g, "btnAddFinger", QStringLiteral("Add FingerPrint"), 10, 80, 112);
    btnSetFingerID = MakeButton(g, "btnSetFingerID", QStringLiteral("Set Finger UID"), 145, 80, 112);
    chkPersist = MakeCheck(g, "chkPersist", QStringLiteral("Continue Add Fingerprint"), 280, 84, 188, 22);
    chkPersist->setChecked(false);
    btnCardAddDay = MakeButton(g, "btnCardAddDay", QStringLiteral("Card Valid Day"), 10, 112, 130, 26);
    btnUpdateOne = MakeButton(g, "btnUpdateOne", QStringLiteral("Update One Card"), 145, 112, 130, 26);
    btnUpdateAll = MakeButton(g, "btnUpdateAll", QStringLiteral("Update All Cards"), 280, 112, 130, 26);
    // These three are connected here; the buttons that talk to the reader are connected by
    // TFingerprintCommands.
    OnClick(btnCardAddDay, [this] { btnCardAddDayClick(); });
    OnClick(btnUpdateOne, [this] { btnUpdateOneClick(); });
    OnClick(btnUpdateAll, [this] { btnUpdateAllClick(); });

    sbFingerNo = Make<QScrollBar>(g, "sbFingerNo", 95, 23, 150, 18);
    sbFingerNo->setOrientation(Qt::Horizontal);
    sbFingerNo->setRange(1, delk::FingerMax);
    // A click beside the slider moves ten fingers, an arrow moves one.
    sbFingerNo->setPageStep(10);
    sbFingerNo->setValue(1);
    pnFingerNo = MakeTextPanel(g, "pnFingerNo", 250, 20, 55, 24);
    // Set by hand because valueChanged is not connected until the command object exists; from then
    // on sbFingerNoChange keeps the panel equal to the scroll bar.
    pnFingerNo->setText(QStringLiteral("1"));
    pnFingerNo->setStyleSheet(QStringLiteral("background-color: navy; color: yellow; font-weight: bold;"));
    chkSFM = MakeCheck(g, "chkSFM", QStringLiteral("SFM"), 335, 22, 60, 22);
    chkFingerDuress = MakeCheck(g, "chkFingerDuress", QStringLiteral("Duress fingerprint"), 335, 112, 140, 22);
    // Hidden but in use: requests take their duress flag from it and replies set it. Shown, it
    // would cover part of btnUpdateAll, which spans 280 to 410 in the same row.
    chkFingerDuress->hide();
    pnl2 = StepPanel(g, "pnl2", "2", 310, 24);
    pnl3 = StepPanel(g, "pnl3", "3", 220, 54);
    // Add FingerPrint ends at 10 + 112 = 122 and Set Finger UID at 145 + 112 = 257, so 125 and 260
    // leave 3 pixels each; wider buttons need these panels moved.
    pnl4 = StepPanel(g, "pnl4", "4", 125, 86);
    pnl5 = StepPanel(g, "pnl5", "5", 260, 86);
    // Its parent is the card-holder box, not this group, so the window must have created
    // grbCardHolder before it creates this group.
    pnl1 = StepPanel(window->grbCardHolder, "pnl1", "1", 662, 257);
    edFingerFacility = MakeEdit(g, "edFingerFacility", zeros, 16, 0, 0, 160);
    edFingerFacility->hide();
    btnDelFinger = HiddenButton(g, "btnDelFinger", "Del FingerPrint");
    btnGetFingerID = HiddenButton(g, "btnGetFingerID", "Get Finger UID");
    btnCheckFinger = HiddenButton(g, "btnCheckFinger", "FingerPrint COMM");
    btnFingerFacility = HiddenButton(g, "btnFingerFacility", "Set Fingerprint Facility");
    btnGetFingerFacility = HiddenButton(g, "btnGetFingerFacility", "Get Fingerprint Facility");
    btnGetTemplate = HiddenButton(g, "btnGetTemplate", "Read Template");
    btnPutTemplate = HiddenButton(g, "btnPutTemplate", "Write Template");
    moFingerTemp = Make<QPlainTextEdit>(g, "moFingerTemp", 0, 0, 200, 60);
    moFingerTemp->hide();

    // Must stay last: the constructor called here reads the button and scroll bar pointers, which
    // are null until set above. The object is a child of the group and is deleted with it.
    commands = new TFingerprintCommands(window, this);
}

bool TFingerprintGroup::ProposeFingerAfter(int last)
{
    const int max = sbFingerNo->maximum();
    if (last < max) {
        // Changing the value also updates pnFingerNo through valueChanged. With a maximum of 3000,
        // last = 2999 gives 3000 and true, while last = 3000 goes on to the box below.
        sbFingerNo->setValue(last + 1);
        return true;
    }
    Dialogs::MessageBox(ModuleText(RowNoFingerNumberLeft).arg(max), Dialogs::MessageCaption(),
                        Dialogs::MbOk | Dialogs::MbIconWarning);
    return false;
}
