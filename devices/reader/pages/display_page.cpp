/*
 * Edits the reader's display, sound and text settings and sends messages and access events to it.
 * Each single-value setting has a small table; all of these share one command code and are told
 * apart by the item number in byte 1. A Set packs the table, while a Get sends the selector made
 * by ParameterGet. Texts go through numbered slots with WriteSlot and ReadSlot, and AccessEvent
 * puts its request together byte by byte. Volume and title changes can take two exchanges in a
 * fixed order.
 */
#include "devices/reader/pages/display_page.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/reader/display_codec.h"
#include "link/command_codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <iterator>

namespace reader {

namespace {

// Milliseconds between the sound and the alarm exchange.
constexpr int VolumePauseMs = 100;
// Milliseconds between switching the title mode list and sending its new value.
constexpr int TitleModePauseMs = 100;

// One display parameter: a Set sends [1, item, 0, value, 0 ...], a Get
// [0, item, 0 ...]; the reply carries the value in force at byte 3.
Group Parameter(quint8 item, Field value)
{
    // The item number must stay at index 1 of the fields, where ParameterGet looks for it. With
    // Traditional Chinese, item 1 of cmbLanguage, kLanguage sends 01 01 00 01 and then zeros.
    return {.command = delk::CmdReaderParameter,
            .fields = {Constant(0, 1, 1), Constant(1, 1, item), value}};
}
// Derives the Get request from the table used for the Set, so the item number is written down only
// once. For kTitleMode the result is 00 11 and six zero bytes; the 0 at the front marks it as a
// Get.
QByteArray ParameterGet(const Group& g)
{
    QByteArray selector(8, '\0');
    selector[1] = char(g.fields[1].fallback);
    return selector;
}

// The list index is the value at byte 3 in all the tables built on Combo, so the order of the
// items in the constructor fixes what is sent.
const Group kLanguage = Parameter(0x01, Combo("cmbLanguage", 3));
const Group kEncode = Parameter(0x02, Combo("cmbEncode", 3));
const Group kHour = Parameter(0x03, Combo("cmbHour", 3));
const Group kSound = Parameter(0x04, Combo("cmbSound", 3));
const Group kAlarm = Parameter(0x05, Combo("cmbAlarm", 3));
const Group kTitleMode = Parameter(0x11, Combo("cmbTitleMode", 3));
const Group kDateType = Parameter(0x12, Combo("cmbDateType", 3));
const Group kShowUid = Parameter(0x14, Combo("cmbShowUid", 3));
// The status flags and the show delay are not shown from a Set's reply.
const Group kShowStatus{.command = delk::CmdReaderParameter,
                        .fields = {Constant(0, 1, 1), Constant(1, 1, 0x13),
                                   Only(CheckBit("chkStatusShow", 3, 1, 0), Sends | ShowsOnGet),
                                   Only(CheckBit("chkShowTagvo", 3, 1, 1), Sends | ShowsOnGet)}};
const Group kShowDelay = Parameter(0x15, Only(Dec("edShowDelay", 3, 1, 1, 30), Sends | ShowsOnGet));

// Text slots of 0x0511: title #1, title #2, title message, pop-up message.
constexpr quint8 SlotPopUp = 3;
// Slots 0 and 1 use 16 units both ways, but slots 2 and 3 send 64 and are read back as 128, so one
// length cannot serve both directions.
int SlotUnits(quint8 slot) { return slot < 2 ? 16 : 64; }       // sent
int SlotShownUnits(quint8 slot) { return slot < 2 ? 16 : 128; } // read back

// Slot 3 gives 00 03 and six zero bytes. ReadSlot sends this header alone; WriteSlot puts a text
// field behind it.
QByteArray SlotHeader(quint8 slot)
{
    QByteArray h(8, '\0');
    h[1] = char(slot);
    return h;
}

// Action codes of cmbDisplayAction's items; no selection acts as "Entry".
constexpr quint8 kActionCodes[] = {0x01, 0x02, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
// Kept apart from the list's codes because it has its own button and goes out without holder, UID
// or name.
constexpr quint8 ApbReset = 0x31;

} // namespace

std::vector<NamedGroup> DisplayPage::Tables() const
{
    return {{"kLanguage", &kLanguage}, {"kEncode", &kEncode}, {"kHour", &kHour}, {"kSound", &kSound}, {"kAlarm", &kAlarm}, {"kTitleMode", &kTitleMode}, {"kDateType", &kDateType}, {"kShowUid", &kShowUid}, {"kShowStatus", &kShowStatus}, {"kShowDelay", &kShowDelay}};
}

// Builds the parameter box and the five tabs, then connects the buttons from one list. That list
// copies the button pointers, so it has to come after the code that creates them.
DisplayPage::DisplayPage(TfrmModule* window) : SettingsPage(window, "tsDisplay", QStringLiteral("DISPLAY"))
{
    // Makes a Set button with its Get button to the right. The members are passed by reference so
    // that the new pointers land in them; with a null getName no Get button is made and that
    // member keeps its value.
    const auto setGet = [](QWidget* parent, QPushButton*& set, const char* setName, const char* caption,
                           QPushButton*& get, const char* getName, int left, int top, int width) {
        set = MakeButton(parent, setName, QString::fromLatin1(caption), left, top, width);
        if (getName) get = MakeButton(parent, getName, QStringLiteral("Get"), left + width + 5, top, 50);
    };

    gbParameter = Make<QGroupBox>(this, "gbParameter", 4, 4, 320, 170);
    gbParameter->setTitle(QStringLiteral("Parameter Setting"));
    cmbLanguage = MakeList(gbParameter, "cmbLanguage", {"English", "Traditional Chinese", "Simplified Chinese"}, 0,
                           10, 20, 140);
    setGet(gbParameter, btnSetLanguage, "btnSetLanguage", "Set Language", btnGetLanguage, "btnGetLanguage", 155, 18,
           100);
    cmbEncode = MakeList(gbParameter, "cmbEncode", {"UNICODE", "BIG5", "GB2312"}, 0, 10, 54, 140);
    setGet(gbParameter, btnSetEncode, "btnSetEncode", "Set Encode", btnGetEncode, "btnGetEncode", 155, 52, 100);
    cmbHour = MakeList(gbParameter, "cmbHour", {"24H", "12H"}, 0, 10, 88, 140);
    setGet(gbParameter, btnSetHour, "btnSetHour", "Set Hour Mode", btnGetHour, "btnGetHour", 155, 86, 100);
    MakeLabel(gbParameter, "lblShowDelay", QStringLiteral("Show Delay:"), 10, 126, 80);
    edShowDelay = MakeValueEdit(gbParameter, "edShowDelay", QStringLiteral("30"), 3, 90, 122, 60);
    setGet(gbParameter, btnShowDelay, "btnShowDelay", "Show Delay", btnGetShowDelay, "btnGetShowDelay", 155, 120,
           100);

    gbTitleMessage = Make<QGroupBox>(this, "gbTitleMessage", 330, 4, 590, 330);
    // The doubled ampersand shows as one; a single one would mark a shortcut key.
    gbTitleMessage->setTitle(QStringLiteral("Title && Message"));
    pcDisplay = Make<QTabWidget>(gbTitleMessage, "pcDisplay", 6, 18, 578, 306);
    const struct {
        QWidget** sheet;
        const char* name;
        const char* caption;
    } sheets[] = {{&tsDisplayTitle, "tsDisplayTitle", "Title"},    {&tsDisplayMessage, "tsDisplayMessage", "Message"},
                  {&tsDisplayAction, "tsDisplayAction", "Action"}, {&tsDisplayMode, "tsDisplayMode", "Mode"},
                  {&tsDisplayVolume, "tsDisplayVolume", "Volume"}};
    // The sheets have to exist before the local pointers below copy them, or the controls would
    // get a null parent. addTab makes the tab widget their owner.
    for (const auto& s : sheets) {
        *s.sheet = new QWidget;
        (*s.sheet)->setObjectName(QString::fromLatin1(s.name));
        pcDisplay->addTab(*s.sheet, QString::fromLatin1(s.caption));
    }

    QWidget* t = tsDisplayTitle;
    cmbTitleMode = MakeList(t, "cmbTitleMode", {"Auto", "Mode#1", "Mode#2", "Show Status"}, 0, 10, 10, 130);
    setGet(t, btnSetTitleMode, "btnSetTitleMode", "Title Mode", btnGetTitleMode, "btnGetTitleMode", 145, 8, 110);
    edTitle = MakeValueEdit(t, "edTitle", QStringLiteral("WELCOME"), 16, 10, 44, 200);
    setGet(t, btnSetTitle, "btnSetTitle", "Set Title #1", btnGetTitle, "btnGetTitle", 215, 42, 130);
    edTitle2 = MakeValueEdit(t, "edTitle2", QStringLiteral("OFFICE"), 16, 10, 78, 200);
    setGet(t, btnSetTitle2, "btnSetTitle2", "Set Title #2", btnGetTitle2, "btnGetTitle2", 215, 76, 130);
    edTitle3 = MakeValueEdit(t, "edTitle3", QStringLiteral("Meeting Notice"), 128, 10, 112, 200);
    setGet(t, btnSetTitle3, "btnSetTitle3", "Set Title Message", btnGetTitle3, "btnGetTitle3", 215, 110, 130);
    btnClrTitle3 = MakeButton(t, "btnClrTitle3", QStringLiteral("Clear Title Message"), 400, 110, 150);
    edRealTitle = MakeValueEdit(t, "edRealTitle", QStringLiteral("HELLO"), 16, 10, 150, 200);
    chkRealBeep = MakeCheck(t, "chkRealBeep", QStringLiteral("Beeper"), 215, 152, 70);
    chkRealLed = MakeCheck(t, "chkRealLed", QStringLiteral("LED"), 290, 152, 60);
    btnSetRealTitle = MakeButton(t, "btnSetRealTitle", QStringLiteral("Real Title"), 355, 148, 110);

    QWidget* m = tsDisplayMessage;
    edShowMessage = MakeValueEdit(m, "edShowMessage", QStringLiteral("Good morning."), 128, 10, 10, 400);
    chkMsgBeeper = MakeCheck(m, "chkMsgBeeper", QStringLiteral("Beeper"), 10, 42, 80);
    chkMsgBeeper->setChecked(true);
    chkMsgGreen = MakeCheck(m, "chkMsgGreen", QStringLiteral("LED Green"), 95, 42, 90);
    chkMsgGreen->setChecked(true);
    chkMsgRed = MakeCheck(m, "chkMsgRed", QStringLiteral("LED Red"), 190, 42, 80);
    btnShowMessage = MakeButton(m, "btnShowMessage", QStringLiteral("Show Message"), 10, 70, 120);
    btnOffMessage = MakeButton(m, "btnOffMessage", QStringLiteral("Off Message"), 135, 70, 120);

    QWidget* a = tsDisplayAction;
    // Item i is translated through kActionCodes[i], so both must keep the same order and the same
    // nine entries.
    cmbDisplayAction = MakeList(a,  "cmbDisplayAction",
                                {"Entry", "Exit", "Disable Card", "Invalid Card", "Invalid Door", "Invalid Timezone",
                                 "Re-Entry", "Re-Exit", "Invalid PIN"},
                                0, 10, 10, 150);
    MakeLabel(a, "lblDisplayHolder", QStringLiteral("Holder:"), 10, 46, 60);
    edDisplayHolder = MakeValueEdit(a, "edDisplayHolder", QStringLiteral("1"), 16, 70, 42, 160);
    MakeLabel(a, "lblDisplayUID", QStringLiteral("UID:"), 10, 78, 60);
    edDisplayUID = MakeValueEdit(a, "edDisplayUID", QStringLiteral("0123456789ABCDEF"), 16, 70, 74, 160);
    MakeLabel(a, "lblDisplayName", QStringLiteral("Name:"), 10, 110, 60);
    edDisplayName = MakeValueEdit(a, "edDisplayName", QStringLiteral("Guest"), 128, 70, 106, 300);
    btnDisplayName = MakeButton(a, "btnDisplayName", QStringLiteral("Name"), 10, 140, 90);
    btnDisplayHolder = MakeButton(a, "btnDisplayHolder", QStringLiteral("Holder"), 105, 140, 90);
    btnDisplayUID = MakeButton(a, "btnDisplayUID", QStringLiteral("UID"), 200, 140, 90);
    btnApbReset = MakeButton(a, "btnApbReset", QStringLiteral("APB Reset"), 295, 140, 90);

    QWidget* d = tsDisplayMode;
    cmbDateType = MakeList(d, "cmbDateType", {"YYYY/MM/DD Week", "DD/MM/YYYY Week", "MM/DD/YYYY Week"}, 0, 10, 10,
                           160);
    setGet(d, btnSetDateType, "btnSetDateType", "Date Type", btnGetDateType, "btnGetDateType", 175, 8, 130);
    chkStatusShow = MakeCheck(d, "chkStatusShow", QStringLiteral("Status"), 10, 46, 75);
    chkStatusShow->setChecked(true);
    chkShowTagvo = MakeCheck(d, "chkShowTagvo", QStringLiteral("Tagvo"), 90, 46, 75);
    setGet(d, btnSetShowStatus, "btnSetShowStatus", "Show Status Mode", btnGetShowStatus, "btnGetShowStatus", 175,
           42, 130);
    cmbShowUid = MakeList(d, "cmbShowUid", {"None", "8H", "5D+5D", "TEXT"}, 1, 10, 78, 160);
    setGet(d, btnSetShowUid, "btnSetShowUid", "Show UID Mode", btnGetShowUid, "btnGetShowUid", 175, 76, 130);

    QWidget* v = tsDisplayVolume;
    // Here the index equals the level, so the chosen number is also the value sent.
    const QStringList levels{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    MakeLabel(v, "lblSound", QStringLiteral("Sound:"), 10, 14, 50);
    cmbSound = MakeList(v, "cmbSound", levels, 5, 60, 10, 60);
    MakeLabel(v, "lblAlarm", QStringLiteral("Alarm:"), 130, 14, 50);
    cmbAlarm = MakeList(v, "cmbAlarm", levels, 9, 180, 10, 60);
    setGet(v, btnSetVolume, "btnSetVolume", "Set Volume", btnGetVolume, "btnGetVolume", 250, 8, 100);

    const std::pair<QPushButton*, void (DisplayPage::*)()> handlers[] = {
        {btnSetLanguage, &DisplayPage::btnSetLanguageClick},     {btnGetLanguage, &DisplayPage::btnGetLanguageClick},
        {btnSetEncode, &DisplayPage::btnSetEncodeClick},         {btnGetEncode, &DisplayPage::btnGetEncodeClick},
        {btnSetHour, &DisplayPage::btnSetHourClick},             {btnGetHour, &DisplayPage::btnGetHourClick},
        {btnSetVolume, &DisplayPage::btnSetVolumeClick},         {btnGetVolume, &DisplayPage::btnGetVolumeClick},
        {btnSetTitleMode, &DisplayPage::btnSetTitleModeClick},   {btnGetTitleMode, &DisplayPage::btnGetTitleModeClick},
        {btnSetDateType, &DisplayPage::btnSetDateTypeClick},     {btnGetDateType, &DisplayPage::btnGetDateTypeClick},
        {btnSetShowStatus, &DisplayPage::btnSetShowStatusClick}, {btnGetShowStatus, &DisplayPage::btnGetShowStatusClick},
        {btnSetShowUid, &DisplayPage::btnSetShowUidClick},       {btnGetShowUid, &DisplayPage::btnGetShowUidClick},
        {btnShowDelay, &DisplayPage::btnShowDelayClick},         {btnGetShowDelay, &DisplayPage::btnGetShowDelayClick},
        {btnSetTitle, &DisplayPage::btnSetTitleClick},           {btnGetTitle, &DisplayPage::btnGetTitleClick},
        {btnSetTitle2, &DisplayPage::btnSetTitle2Click},         {btnGetTitle2, &DisplayPage::btnGetTitle2Click},
        {btnSetTitle3, &DisplayPage::btnSetTitle3Click},         {btnGetTitle3, &DisplayPage::btnGetTitle3Click},
        {btnClrTitle3, &DisplayPage::btnClrTitle3Click},         {btnShowMessage, &DisplayPage::btnShowMessageClick},
        {btnOffMessage, &DisplayPage::btnOffMessageClick},       {btnSetRealTitle, &DisplayPage::btnSetRealTitleClick},
        {btnDisplayName, &DisplayPage::btnDisplayNameClick},     {btnDisplayHolder, &DisplayPage::btnDisplayHolderClick},
        {btnDisplayUID, &DisplayPage::btnDisplayUIDClick},       {btnApbReset, &DisplayPage::btnApbResetClick},
    };
    // The lambda keeps its own copy of the member pointer, because the handlers array ends with
    // the constructor while the clicks come later.
    for (const auto& [button, handler] : handlers)
        Window()->OnDeviceCommand(button, [this, handler = handler] { (this->*handler)(); });
}

// A Set needs only the table. A Get also passes the selector, since without an item number the
// shared command code would not say which parameter is meant.
void DisplayPage::btnSetLanguageClick() { SetGroup(kLanguage); }
void DisplayPage::btnGetLanguageClick() { GetGroup(kLanguage, ParameterGet(kLanguage)); }
void DisplayPage::btnSetEncodeClick() { SetGroup(kEncode); }
void DisplayPage::btnGetEncodeClick() { GetGroup(kEncode, ParameterGet(kEncode)); }
void DisplayPage::btnSetHourClick() { SetGroup(kHour); }
void DisplayPage::btnGetHourClick() { GetGroup(kHour, ParameterGet(kHour)); }
void DisplayPage::btnSetTitleModeClick() { SetGroup(kTitleMode); }
void DisplayPage::btnGetTitleModeClick() { GetGroup(kTitleMode, ParameterGet(kTitleMode)); }
void DisplayPage::btnSetDateTypeClick() { SetGroup(kDateType); }
void DisplayPage::btnGetDateTypeClick() { GetGroup(kDateType, ParameterGet(kDateType)); }
void DisplayPage::btnSetShowStatusClick() { SetGroup(kShowStatus); }
void DisplayPage::btnGetShowStatusClick() { GetGroup(kShowStatus, ParameterGet(kShowStatus)); }
void DisplayPage::btnSetShowUidClick() { SetGroup(kShowUid); }
void DisplayPage::btnGetShowUidClick() { GetGroup(kShowUid, ParameterGet(kShowUid)); }
void DisplayPage::btnShowDelayClick() { SetGroup(kShowDelay); }
void DisplayPage::btnGetShowDelayClick() { GetGroup(kShowDelay, ParameterGet(kShowDelay)); }

// Does one Set or Get without reporting it, so that Volumes can join two into one result. It
// returns false when the exchange fails or the reply is not 8 bytes long, and then leaves the
// controls as they are.
bool DisplayPage::ParameterStep(const Group& item, bool set)
{
    const QByteArray request = set ? PackBlock(item, ReadControls(item)) : ParameterGet(item);
    const bool ok = Exchange(item.command, request) && Reply().size() == 8;
    // The last argument decides which fields are refreshed: those marked only with ShowsOnGet keep
    // their contents after a Set.
    if (ok) ShowReply(item, Reply(), set ? ShowsOnSet : ShowsOnGet);
    return ok;
}

// Sound, then alarm after a pause; the alarm is not sent when the sound failed.
void DisplayPage::Volumes(bool set)
{
    bool ok = ParameterStep(kSound, set);
    if (ok) {
        // Events pending after the pause are handled before the second step, which for a Set reads
        // the alarm list only then.
        WaitProcessing(VolumePauseMs);
        ProcessMessages();
        ok = ParameterStep(kAlarm, set);
    }
    // One report covers both steps. If the alarm fails, the report is negative, although a sound
    // level already set is not undone.
    Report(ok);
}

// The mode argument is an index of cmbTitleMode, where 1 is Mode#1 and 2 is Mode#2. Only Auto,
// item 0, causes a switch; Show Status is left as it is.
void DisplayPage::SetTitle(quint8 slot, QLineEdit* edit, int mode)
{
    if (cmbTitleMode->currentIndex() == 0) {
        // A title shows only in a numbered title mode: switch to this one first
        // (it reports its own result), then write the title whatever it gave.
        cmbTitleMode->setCurrentIndex(mode);
        // The list is changed before this point because btnSetTitleModeClick reads the value to
        // send from it.
        ProcessMessages();
        WaitProcessing(TitleModePauseMs);
        ProcessMessages();
        btnSetTitleModeClick();
    }
    // The text is read only now, so typing done while messages were processed is included.
    WriteSlot(slot, edit->text(), edit);
}

// Writes the text into a slot and then shows what the reader sent back. A null show is allowed and
// only skips that display.
void DisplayPage::WriteSlot(quint8 slot, const QString& text, QLineEdit* show)
{
    // The reply's text starts at byte 8, so a reply of 8 bytes or fewer carries none and counts as
    // a failure.
    const bool ok = Exchange(delk::CmdDisplayText, SlotHeader(slot) + Utf16Field(text, SlotUnits(slot)))
                    && Reply().size() > 8;
    if (ok && show) show->setText(Utf16FieldText(Reply(), 8, SlotShownUnits(slot)));
    Report(ok);
}

// Here show must not be null, as it is used without a test. On failure the field keeps its old
// text.
void DisplayPage::ReadSlot(quint8 slot, QLineEdit* show)
{
    const bool ok = Exchange(delk::CmdDisplayText, SlotHeader(slot)) && Reply().size() > 8;
    if (ok) show->setText(Utf16FieldText(Reply(), 8, SlotShownUnits(slot)));
    Report(ok);
}

// Goes straight to WriteSlot, so the title mode is not touched.
void DisplayPage::btnSetTitle3Click() { WriteSlot(2, edTitle3->text(), edTitle3); }

// Sends the pop-up text together with its signals. The reply is not displayed, so edShowMessage
// keeps what was typed.
void DisplayPage::btnShowMessageClick()
{
    QByteArray header = SlotHeader(SlotPopUp);
    // One bit for each signal: beeper 1, green 2, red 4. The boxes start with beeper and green
    // ticked, which gives 3.
    header[3] = char((chkMsgBeeper->isChecked() ? 1 : 0) | (chkMsgGreen->isChecked() ? 2 : 0)
                     | (chkMsgRed->isChecked() ? 4 : 0));
    header[4] = 1;
    header[5] = 0x2C;
    Report(Exchange(delk::CmdDisplayText, header + Utf16Field(edShowMessage->text(), SlotUnits(SlotPopUp))));
}

// With no text field and a signal byte of 0, the request has the same form as a read of this slot,
// but the reply is not displayed.
void DisplayPage::btnOffMessageClick() { Report(Exchange(delk::CmdDisplayText, SlotHeader(SlotPopUp))); }

// Shares the header layout of the slots but uses its own command. Byte 3 is 1 for the beeper plus
// 2 for the LED, and only a reply of exactly 8 bytes counts as success.
void DisplayPage::btnSetRealTitleClick()
{
    QByteArray header = SlotHeader(1);
    header[3] = char((chkRealBeep->isChecked() ? 1 : 0) | (chkRealLed->isChecked() ? 2 : 0));
    Report(Exchange(delk::CmdDisplayLine, header + Utf16Field(edRealTitle->text(), 16)) && Reply().size() == 8);
}

// Builds a request from an 8-byte head, the UID part and, for a name event, the name. The kind
// decides the UID part: zeros for Holder, reversed bytes for Uid, and otherwise the order given by
// EventUidPairs.
void DisplayPage::AccessEvent(Event kind)
{
    const int item = cmbDisplayAction->currentIndex();
    // The index is -1 when nothing is selected, and the upper test keeps a longer list from
    // reading past the table. Item 4, Invalid Door, gives 0x13.
    const quint8 action = item >= 0 && item < int(std::size(kActionCodes)) ? kActionCodes[item] : 0x01;
    // The holder is read as hexadecimal. Text without a value counts as 1, and the cast keeps the
    // low 32 bits.
    const quint32 holder = quint32(HexValue(edDisplayHolder->text()).value_or(1));
    QByteArray request(8, '\0');
    request[1] = char(action);
    request[3] = 5;
    // High byte first in bytes 4 to 7: holder 0x1234 becomes 00 00 12 34.
    for (int i = 0; i < 4; ++i) request[4 + i] = char(holder >> (24 - 8 * i));
    // A holder event sends these zeros as they are and does not read the UID field.
    QByteArray uid(8, '\0');
    if (kind != Event::Holder) {
        uid = EventUidPairs(edDisplayUID->text());
        if (kind == Event::Uid) std::reverse(uid.begin(), uid.end());   // least significant byte first
    }
    request += uid;
    // The name comes last, so it has to be appended after the UID.
    if (kind == Event::Name) request += Utf16Field(edDisplayName->text(), 32);
    Report(Exchange(delk::CmdReaderMessage, request));
}

// Uses the command of AccessEvent but sends only the 8-byte head, with 0x31 at byte 1 and zeros
// elsewhere; nothing on the page is read for it.
void DisplayPage::btnApbResetClick()
{
    QByteArray request(8, '\0');
    request[1] = char(ApbReset);
    Report(Exchange(delk::CmdReaderMessage, request));
}

} // namespace reader
