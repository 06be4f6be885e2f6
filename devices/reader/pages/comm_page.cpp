/*
 * Builds the page for the reader's communication settings and runs the exchanges behind its device
 * buttons. The constant groups say where each control's value sits in a command block, and they
 * name controls by object name, so the strings in the tables and those given in the constructor
 * must agree. The serial, delay, auto mode and engineer mode handlers pass a group to SetGroup or
 * GetGroup, while the scan handler packs its block and decodes the reply itself. The preset
 * buttons change controls and send nothing.
 */
#include "devices/reader/pages/comm_page.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "link/command_codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace reader {

namespace {

// The reader's serial line: baud index, parity, data bits (item + 7), stop bits (item + 1).
const Group kSerial{.command = delk::CmdReaderSerial, .getRule = ReplyRule::EightOr16,
                    .fields = {Combo("cmbSetBaud", 0), Combo("cmbSetParity", 1), Combo("cmbSetData", 2, 1, 7),
                               Combo("cmbSetStop", 3, 1, 1)}};

// Time-out (ms), TX and RX delays (0.1 ms), two EOF bytes: one guarded step.
const Group kCommDelay{.command = delk::CmdReaderCommDelay, .getRule = ReplyRule::EightOr16,
                       .fields = {Dec("edCommTimeout", 0, 2, 1, 10), Dec("edCommTxDelay", 2, 2, 1, 20),
                                  Dec("edCommRxDelay", 4, 2, 1, 10), HexField("edCommEof1", 6, 1, 1, 0x00),
                                  HexField("edCommEof2", 7, 1, 1, 0x00)}};

// Auto mode (read only): mode word, delay and heartbeat in 100 ms.
const Group kAutoMode{.command = delk::CmdReaderAutoMode,
                      .fields = {CheckBit("chkAutoEN", 0, 2, 15), CheckBit("chkAutoTIME", 0, 2, 13),
                                 CheckBit("chkAutoDI", 0, 2, 12), CheckBit("chkAutoID", 0, 2, 11),
                                 CheckBit("chkAutoSN", 0, 2, 10), CheckBit("chkAutoPIN", 0, 2, 9),
                                 CheckBit("chkAutoASC", 0, 2, 8), ComboBits("cmbAutoEncrypt", 0, 2, 4, 4),
                                 CheckBit("chkAutoEXIT", 0, 2, 3), CheckBit("chkAutoCLR", 0, 2, 2),
                                 CheckBit("chkAutoBCC", 0, 2, 1), CheckBit("chkAutoCRC", 0, 2, 0),
                                 Dec("edAutoModeDelay", 2, 2), Dec("edAutoHeartbeat", 4, 2)}};

// Engineer mode 1-5 and its delay in seconds; any valid reply is success.
const Group kEngineer{.command = delk::CmdReaderEngineer, .rule = ReplyRule::Any,
                      .fields = {Combo("cmbEngineerMode", 0, 2, 1, 1, 1), Dec("edEngineerModeDelay", 2, 2, 1, 60)}};
// Stopping uses the same command code as starting, but with an empty field list, so neither the
// mode nor the delay entered on the page goes into the request.
const Group kEngineerStop{.command = delk::CmdReaderEngineer, .rule = ReplyRule::Any, .fields = {}};

// Scan: device mask (guarded alone), operation = item + 1 (not guarded).
const Group kScan{.command = delk::CmdReaderScan,
                  .fields = {HexField("edScanMask", 0, 4, 1, 0xFFFFFFFF), Combo("cmbScan", 4, 2, 1)}};

} // namespace

// The pointers refer to constants at namespace scope, so they stay valid for the whole run,
// whatever happens to the page. A new group has to be entered here as well to be listed.
std::vector<NamedGroup> CommPage::Tables() const
{
    return {{"kSerial", &kSerial}, {"kCommDelay", &kCommDelay}, {"kAutoMode", &kAutoMode}, {"kEngineer", &kEngineer}, {"kEngineerStop", &kEngineerStop}, {"kScan", &kScan}};
}

// Creates all controls before it connects the buttons, since the connections at the end need the
// button pointers to be set.
CommPage::CommPage(TfrmModule* window) : SettingsPage(window, "tsComm", QStringLiteral("COMM."))
{
    gbComm = Make<QGroupBox>(this, "gbComm", 4, 4, 920, 360);
    gbComm->setTitle(QStringLiteral("Communication"));
    MakeLabel(gbComm, "lblSetBaud", QStringLiteral("Speed:"), 10, 24, 60);
    // kSerial sends the item index, not the text, so the order of this list is part of the
    // protocol: item 8 is 9600, item 10 is 19200 and item 14, the starting choice, is 115200. An
    // inserted speed would shift all later ones and make the presets select the wrong items.
    cmbSetBaud = MakeList(gbComm, "cmbSetBaud",
                          {"300", "600", "1200", "1800", "2400", "3600", "4800", "7200", "9600", "14400", "19200",
                           "28800", "38400", "57600", "115200"},
                          14, 70, 20, 90);
    cmbSetParity = MakeList(gbComm, "cmbSetParity", {"No Parity", "Odd Parity", "Even Parity"}, 0, 165, 20, 110);
    // kSerial adds 7 to this index, so item 0 goes out as 7 and item 1 as 8. The stop bits below
    // work the same way with 1 added.
    cmbSetData = MakeList(gbComm, "cmbSetData", {"7 Data Bits", "8 Data Bits"}, 1, 280, 20, 100);
    cmbSetStop = MakeList(gbComm, "cmbSetStop", {"1 Stop Bits", "2 Stop Bits"}, 0, 385, 20, 100);
    btnSetBaudrate = MakeButton(gbComm, "btnSetBaudrate", QStringLiteral("Set Baudrate"), 490, 18, 110);
    btnGetBaudrate = MakeButton(gbComm, "btnGetBaudrate", QStringLiteral("Get"), 605, 18, 50);
    btnComm19200 = MakeButton(gbComm, "btnComm19200", QStringLiteral("19200,E,8,1"), 660, 18, 110);
    btnComm115200 = MakeButton(gbComm, "btnComm115200", QStringLiteral("115200,N,8,1"), 775, 18, 110);

    MakeLabel(gbComm, "lblCommTimeout", QStringLiteral("Time-out:"), 10, 58, 60);
    // The starting texts of the three times equal the defaults named in kCommDelay. The units
    // differ: 10 here is 10 ms, while 20 in the TX delay is 20 x 0.1 ms = 2 ms.
    edCommTimeout = MakeValueEdit(gbComm, "edCommTimeout", QStringLiteral("10"), 3, 70, 54, 40);
    MakeLabel(gbComm, "lblCommTimeoutUnit", QStringLiteral("ms"), 112, 58, 25);
    MakeLabel(gbComm, "lblCommTxDelay", QStringLiteral("TX Delay:"), 140, 58, 60);
    edCommTxDelay = MakeValueEdit(gbComm, "edCommTxDelay", QStringLiteral("20"), 3, 200, 54, 40);
    MakeLabel(gbComm, "lblCommTxUnit", QStringLiteral("x0.1ms"), 242, 58, 45);
    MakeLabel(gbComm, "lblCommRxDelay", QStringLiteral("RX Delay:"), 290, 58, 60);
    edCommRxDelay = MakeValueEdit(gbComm, "edCommRxDelay", QStringLiteral("10"), 3, 350, 54, 40);
    MakeLabel(gbComm, "lblCommRxUnit", QStringLiteral("x0.1ms"), 392, 58, 45);
    // Two hexadecimal digits make up one byte, which fits the one-byte fields at bytes 6 and 7 of
    // kCommDelay.
    edCommEof1 = MakeValueEdit(gbComm, "edCommEof1", QStringLiteral("00"), 2, 440, 54, 30);
    edCommEof2 = MakeValueEdit(gbComm, "edCommEof2", QStringLiteral("00"), 2, 475, 54, 30);
    btnSetCommDelay = MakeButton(gbComm, "btnSetCommDelay", QStringLiteral("Set Comm. Delay"), 510, 52, 120);
    btnGetCommDelay = MakeButton(gbComm, "btnGetCommDelay", QStringLiteral("Get"), 635, 52, 50);

    // The device tabs: hidden until the identification shows them for the model.
    pnCommDevice = Make<QTabWidget>(gbComm, "pnCommDevice", 10, 90, 900, 260);
    pnCommDevice->hide();
    // The three sheets are made without a parent; addTab hands them to the tab widget, which then
    // owns and deletes them.
    tsAutoMode = new QWidget;
    tsAutoMode->setObjectName(QStringLiteral("tsAutoMode"));
    tsEngineerMode = new QWidget;
    tsEngineerMode->setObjectName(QStringLiteral("tsEngineerMode"));
    tsScanDevice = new QWidget;
    tsScanDevice->setObjectName(QStringLiteral("tsScanDevice"));
    pnCommDevice->addTab(tsAutoMode, QStringLiteral("Auto Mode"));
    pnCommDevice->addTab(tsEngineerMode, QStringLiteral("Engineer Mode"));
    pnCommDevice->addTab(tsScanDevice, QStringLiteral("Scan Device"));

    // Three parallel arrays: entry i of each describes the same box, so an entry has to be added
    // or moved in all three, and the loop count of 11 changed with them. The order is the one on
    // screen. It differs from the bit order in kAutoMode, which is possible because the table goes
    // by name.
    QCheckBox** autoBoxes[] = {&chkAutoEN,  &chkAutoID,   &chkAutoSN,   &chkAutoPIN, &chkAutoASC, &chkAutoDI,
                               &chkAutoTIME, &chkAutoEXIT, &chkAutoCLR, &chkAutoBCC, &chkAutoCRC};
    const char* autoNames[] = {"chkAutoEN",   "chkAutoID",   "chkAutoSN",  "chkAutoPIN", "chkAutoASC", "chkAutoDI",
                               "chkAutoTIME", "chkAutoEXIT", "chkAutoCLR", "chkAutoBCC", "chkAutoCRC"};
    const char* autoCaptions[] = {"EN", "ID", "S/N", "PIN", "ASC", "DI", "TIME", "EXIT", "CLR", "BCC", "CRC"};
    for (int i = 0; i < 11; ++i)
        *autoBoxes[i] = MakeCheck(tsAutoMode, autoNames[i], QString::fromLatin1(autoCaptions[i]), 10 + i * 62, 10, 60);
    MakeLabel(tsAutoMode, "lblAutoEncrypt", QStringLiteral("Encrypt:"), 10, 44, 60);
    // The index fills the bits from bit 4 of the mode word, so item 2, AES-128, counts as 0x0020
    // there.
    cmbAutoEncrypt = MakeList(tsAutoMode, "cmbAutoEncrypt", {"None", "VRS-NARVO", "AES-128"}, 0, 70, 40, 110);
    MakeLabel(tsAutoMode, "lblAutoModeDelay", QStringLiteral("Delay:"), 190, 44, 45);
    // 10 means 10 x 100 ms = 1 s. The heartbeat has the same unit.
    edAutoModeDelay = MakeValueEdit(tsAutoMode, "edAutoModeDelay", QStringLiteral("10"), 4, 235, 40, 50);
    MakeLabel(tsAutoMode, "lblAutoModeDelayUnit", QStringLiteral("x100ms"), 287, 44, 50);
    MakeLabel(tsAutoMode, "lblAutoHeartbeat", QStringLiteral("Heartbeat:"), 340, 44, 70);
    edAutoHeartbeat = MakeValueEdit(tsAutoMode, "edAutoHeartbeat", QStringLiteral("0"), 4, 410, 40, 50);
    MakeLabel(tsAutoMode, "lblAutoHeartbeatUnit", QStringLiteral("x100ms"), 462, 44, 50);
    btnAutoMode = MakeButton(tsAutoMode, "btnAutoMode", QStringLiteral("Set Auto Mode"), 10, 76, 120);
    btnGetAutoMode = MakeButton(tsAutoMode, "btnGetAutoMode", QStringLiteral("Get"), 135, 76, 50);
    btnAutoG2 = MakeButton(tsAutoMode, "btnAutoG2", QStringLiteral("G2"), 190, 76, 50);
    btnAutoG1 = MakeButton(tsAutoMode, "btnAutoG1", QStringLiteral("G1"), 245, 76, 50);

    MakeLabel(tsEngineerMode, "lblEngineerMode", QStringLiteral("Mode:"), 10, 14, 45);
    // kEngineer adds 1 to the index, so the number sent matches the caption: item 2, Mode #3, goes
    // out as 3.
    cmbEngineerMode = MakeList(tsEngineerMode, "cmbEngineerMode",
                               {"Mode #1 (ID=1~16)", "Mode #2 (ID=1~32)", "Mode #3 (ID=1~64)", "Mode #4 (ID=1~128)",
                                "Mode #5 (ID=1~256)"},
                               0, 55, 10, 160);
    MakeLabel(tsEngineerMode, "lblEngineerModeDelay", QStringLiteral("Delay:"), 225, 14, 45);
    edEngineerModeDelay = MakeValueEdit(tsEngineerMode, "edEngineerModeDelay", QStringLiteral("60"), 4, 270, 10, 50);
    MakeLabel(tsEngineerMode, "lblEngineerModeUnit", QStringLiteral("Sec"), 322, 14, 30);
    btnEngineerMode = MakeButton(tsEngineerMode, "btnEngineerMode", QStringLiteral("Set Engineer Mode"), 10, 44, 140);
    btnEngineerModeStop =
        MakeButton(tsEngineerMode, "btnEngineerModeStop", QStringLiteral("Stop Engineer Mode"), 155, 44, 140);

    MakeLabel(tsScanDevice, "lblScan", QStringLiteral("Mode:"), 10, 14, 45);
    // With the 1 added by kScan, Scan goes out as 1, Halt as 2 and Reset as 3; reordering the
    // items would change the operation sent.
    cmbScan = MakeList(tsScanDevice, "cmbScan", {"Scan", "Halt", "Reset"}, 0, 55, 10, 90);
    MakeLabel(tsScanDevice, "lblScanMask", QStringLiteral("Mask:"), 155, 14, 40);
    // Eight hexadecimal digits cover the four mask bytes at the start of kScan; the starting text
    // has all 32 bits set.
    edScanMask = MakeValueEdit(tsScanDevice, "edScanMask", QStringLiteral("FFFFFFFF"), 8, 195, 10, 90);
    MakeLabel(tsScanDevice, "lblScanDevice", QStringLiteral("Device:"), 295, 14, 50);
    edScanDevice = MakeValueEdit(tsScanDevice, "edScanDevice", QString(), 32767, 345, 10, 200);
    edScanDevice->setReadOnly(true);
    btnScanDevice = MakeButton(tsScanDevice, "btnScanDevice", QStringLiteral("Scan Device"), 10, 44, 120);

    // The device buttons are connected through the window's OnDeviceCommand. The lambdas capture
    // this, so they may run only while the page exists.
    Window()->OnDeviceCommand(btnSetBaudrate, [this] { btnSetBaudrateClick(); });
    Window()->OnDeviceCommand(btnGetBaudrate, [this] { btnGetBaudrateClick(); });
    Window()->OnDeviceCommand(btnSetCommDelay, [this] { btnSetCommDelayClick(); });
    Window()->OnDeviceCommand(btnGetCommDelay, [this] { btnGetCommDelayClick(); });
    Window()->OnDeviceCommand(btnAutoMode, [this] { btnAutoModeClick(); });
    Window()->OnDeviceCommand(btnGetAutoMode, [this] { btnGetAutoModeClick(); });
    Window()->OnDeviceCommand(btnEngineerMode, [this] { btnEngineerModeClick(); });
    Window()->OnDeviceCommand(btnEngineerModeStop, [this] { btnEngineerModeStopClick(); });
    Window()->OnDeviceCommand(btnScanDevice, [this] { btnScanDeviceClick(); });
    // These handlers only fill controls, so a plain click connection is enough.
    OnClick(btnComm19200, [this] { btnComm19200Click(); });
    OnClick(btnComm115200, [this] { btnComm115200Click(); });
    OnClick(btnAutoG2, [this] { btnAutoG2Click(); });
    OnClick(btnAutoG1, [this] { btnAutoG1Click(); });
}

// A Set and its Get share one table, so the byte positions for writing and reading the same
// controls cannot drift apart.
void CommPage::btnSetBaudrateClick() { SetGroup(kSerial); }
void CommPage::btnGetBaudrateClick() { GetGroup(kSerial); }
void CommPage::btnSetCommDelayClick() { SetGroup(kCommDelay); }
void CommPage::btnGetCommDelayClick() { GetGroup(kCommDelay); }
void CommPage::btnGetAutoModeClick() { GetGroup(kAutoMode); }
void CommPage::btnEngineerModeClick() { SetGroup(kEngineer); }
void CommPage::btnEngineerModeStopClick() { SetGroup(kEngineerStop); }

// The device offers no write of its auto mode here: the button does nothing.
void CommPage::btnAutoModeClick() {}

// Bypasses SetGroup: the reply holds three numbers for edScanDevice, not values for the controls
// named in kScan.
void CommPage::btnScanDeviceClick()
{
    // Cleared first, so that a failed exchange or a reply of the wrong size leaves the field empty
    // and not with the result of an earlier scan.
    edScanDevice->clear();
    ProcessMessages();   // the empty field is painted before the wait
    bool ok = Exchange(kScan.command, PackBlock(kScan, ReadControls(kScan)));
    // The reply is fetched only after a successful exchange. The exact size of 8 tested next keeps
    // word(6), which reads bytes 6 and 7, within bounds.
    const QByteArray r = ok ? Reply() : QByteArray();
    ok = ok && r.size() == 8;
    if (ok) {
        // Joins two bytes, high byte first. The quint8 casts matter where char is signed: bytes 12
        // 84 give 0x1284, but without the cast on the second one sign extension would give 0xFF84.
        const auto word = [&r](int at) { return quint16((quint8(r[at]) << 8) | quint8(r[at + 1])); };
        // Prints numbers of 16, 32 and 16 bits in fixed width: reply 03 03 00 00 00 05 12 34
        // becomes "0303 00000005 1234". The cast to quint32 before the shift keeps a high word of
        // 0x8000 or more from overflowing a signed int.
        edScanDevice->setText(QString::asprintf("%04X %08X %04X", word(0), (quint32(word(2)) << 16) | word(4),
                                                word(6)));
    }
    Report(ok);
}

namespace {
// The numbers are positions in the lists made by the constructor, not baud rates or bit counts.
void Preset(QComboBox* baud, int b, QComboBox* parity, int p, QComboBox* data, int d, QComboBox* stop, int s)
{
    baud->setCurrentIndex(b);
    parity->setCurrentIndex(p);
    data->setCurrentIndex(d);
    stop->setCurrentIndex(s);
}
} // namespace

// Selects 19200, even parity, 8 data bits and 1 stop bit. With the offsets in kSerial, a following
// Set packs the values 10, 2, 8 and 1.
void CommPage::btnComm19200Click() { Preset(cmbSetBaud, 10, cmbSetParity, 2, cmbSetData, 1, cmbSetStop, 0); }
// Selects 115200, no parity, 8 data bits and 1 stop bit, which is also how the lists start.
void CommPage::btnComm115200Click() { Preset(cmbSetBaud, 14, cmbSetParity, 0, cmbSetData, 1, cmbSetStop, 0); }

// Clears or ticks each of the eleven boxes, so nothing of an earlier state remains. In the bits of
// kAutoMode the result is EN, ID, encryption item 2 and CRC: 0x8000 + 0x0800 + 0x0020 + 0x0001 =
// 0x8821.
void CommPage::btnAutoG2Click()
{
    for (QCheckBox* b : {chkAutoSN, chkAutoPIN, chkAutoEXIT, chkAutoCLR, chkAutoDI, chkAutoTIME, chkAutoASC,
                         chkAutoBCC})
        b->setChecked(false);
    for (QCheckBox* b : {chkAutoEN, chkAutoID, chkAutoCRC}) b->setChecked(true);
    cmbAutoEncrypt->setCurrentIndex(2);
    edAutoModeDelay->setText(QStringLiteral("10"));
    edAutoHeartbeat->setText(QStringLiteral("50"));
}

// Differs from G2 in using ASC and BCC in place of CRC, and no encryption: 0x8000 + 0x0800 +
// 0x0100 + 0x0002 = 0x8902. Delay and heartbeat get the same texts.
void CommPage::btnAutoG1Click()
{
    for (QCheckBox* b : {chkAutoSN, chkAutoPIN, chkAutoEXIT, chkAutoCLR, chkAutoDI, chkAutoTIME, chkAutoCRC})
        b->setChecked(false);
    for (QCheckBox* b : {chkAutoEN, chkAutoID, chkAutoASC, chkAutoBCC}) b->setChecked(true);
    cmbAutoEncrypt->setCurrentIndex(0);
    edAutoModeDelay->setText(QStringLiteral("10"));
    edAutoHeartbeat->setText(QStringLiteral("50"));
}

} // namespace reader
