/*
 * Sets and reads the modes and masks of the digital inputs and outputs, sets the outputs once, and
 * builds the controls for the test loop. Two tables tie rows of sixteen boxes or lamps to command
 * bytes, and the handlers pass them to SetGroup and GetGroup. Box n carries the number n in its
 * object name but is kept at index n - 1, and the name prefixes must match those in the tables.
 */
#include "devices/reader/pages/dido_page.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "app/shape.h"
#include "link/command_codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace reader {

namespace {


// Byte 0 is the DI mode and byte 1 the DO mode; the three rows of sixteen boxes follow at bytes 2,
// 4 and 6. The last arguments, 1 and 0, equal the items that the two mode lists start with.
const Group kNoNc{.command = delk::CmdDiDoNoNc,
                  .fields = Fields({{Combo("cmbDIMode", 0, 1, 0, 1, 1), Combo("cmbDOMode", 1, 1, 0, 1, 0)},
                                    CheckRow("chkDI", 2), CheckRow("chkDON", 4), CheckRow("chkLINK", 6)})};

// Set DO: the DO mask out; back the DI states as green / red lamps and the DO states.
const Group kSetDO{.command = delk::CmdDoState,
                   .fields = Fields({CheckRow("chkDO", 2), LampRow("shDI", 0, ClGreen, ClRed)})};

// Gives a whole row one state, chosen from the first box alone: if box 1 is ticked and the others
// are mixed, all sixteen end up clear.
void ToggleRow(const std::array<QCheckBox*, 16>& row)
{
    // Read before the loop, because its first pass changes row[0].
    const bool check = !row[0]->isChecked();
    for (QCheckBox* b : row) b->setChecked(check);
}

} // namespace

std::vector<NamedGroup> DidoPage::Tables() const
{
    std::vector<NamedGroup> tables{{"kNoNc", &kNoNc}, {"kSetDO", &kSetDO}};
    for (const NamedGroup& t : LoopTables()) tables.push_back(t);
    return tables;
}

// Each pointer is followed without a test, so the row must be filled. Boxes 1 and 16 ticked give
// bits 0 and 15, so 0x8001.
quint16 BoxMask(const std::array<QCheckBox*, 16>& row)
{
    quint16 m = 0;
    for (int i = 0; i < 16; ++i)
        if (row[i]->isChecked()) m |= quint16(1u << i);
    return m;
}

// 1234 with divisor 100 gives "12.3". The divisor must not be 0, and the 1.0 is needed because 1 /
// 100 in integers would be 0.
QString ScaledInput(quint16 value, int divisor) { return QString::asprintf("%0.1f", value * (1.0 / divisor)); }

DidoPage::DidoPage(TfrmModule* window) : SettingsPage(window, "tsDIDO", QStringLiteral("DIDO"))
{
    // Makes sixteen boxes, 56 apart, so the last starts at 10 + 15 * 56 = 850. The name is held in
    // a local to keep the pointer from constData valid during the call.
    const auto row = [](QWidget* parent, const char* prefix, const char* caption, int top) {
        std::array<QCheckBox*, 16> boxes{};
        for (int n = 1; n <= 16; ++n) {
            const QByteArray name = QByteArray(prefix) + QByteArray::number(n);
            boxes[n - 1] = MakeCheck(parent, name.constData(), QString::fromLatin1(caption) + QString::number(n),
                                     10 + (n - 1) * 56, top, 54);
        }
        return boxes;
    };

    gbDIDONoNc = Make<QGroupBox>(this, "gbDIDONoNc", 4, 4, 920, 150);
    gbDIDONoNc->setTitle(QStringLiteral("DI NO/NC"));
    MakeLabel(gbDIDONoNc, "lblDIMode", QStringLiteral("DI Mode:"), 10, 24, 60);
    cmbDIMode = MakeList(gbDIDONoNc, "cmbDIMode", {"Normal", "Hold"}, 1, 70, 20, 90);
    MakeLabel(gbDIDONoNc, "lblDOMode", QStringLiteral("DO Mode:"), 170, 24, 60);
    cmbDOMode = MakeList(gbDIDONoNc, "cmbDOMode", {"Normal", "Restore"}, 0, 230, 20, 90);
    btnSetDIDONoNc = MakeButton(gbDIDONoNc, "btnSetDIDONoNc", QStringLiteral("Set DI DO NO/NC"), 330, 18, 130);
    btnGetDIDONoNc = MakeButton(gbDIDONoNc, "btnGetDIDONoNc", QStringLiteral("Get"), 465, 18, 50);
    btnDINONC = MakeButton(gbDIDONoNc, "btnDINONC", QStringLiteral("DI"), 530, 18, 50);
    btnDONONC = MakeButton(gbDIDONoNc, "btnDONONC", QStringLiteral("DO"), 585, 18, 50);
    btnDIDOLINK = MakeButton(gbDIDONoNc, "btnDIDOLINK", QStringLiteral("LINK"), 640, 18, 50);
    chkDI = row(gbDIDONoNc, "chkDI", "DI", 56);
    chkDON = row(gbDIDONoNc, "chkDON", "DO", 84);
    chkLINK = row(gbDIDONoNc, "chkLINK", "L", 112);

    gbDIDOTest = Make<QGroupBox>(this, "gbDIDOTest", 4, 158, 920, 140);
    gbDIDOTest->setTitle(QStringLiteral("DI/DO test"));
    gbGetDI = Make<QGroupBox>(gbDIDOTest, "gbGetDI", 6, 18, 908, 48);
    for (int n = 1; n <= 16; ++n) {
        const QByteArray name = QByteArray("shDI") + QByteArray::number(n);
        shDI[n - 1] = Make<TShape>(gbGetDI, name.constData(), 8 + (n - 1) * 56, 20, 16, 16);
        // The lamps stay white until a reply colours them green or red.
        shDI[n - 1]->SetBrushColor(BgrColor(ClWhite));
        lblDI[n - 1] = MakeLabel(gbGetDI, (QByteArray("lblDI") + QByteArray::number(n)).constData(),
                  QStringLiteral("DI%1").arg(n), 26 + (n - 1) * 56, 18, 34);
    }
    gbSetDO = Make<QGroupBox>(gbDIDOTest, "gbSetDO", 6, 68, 908, 36);
    chkDO = row(gbSetDO, "chkDO", "DO", 12);
    btnSetDO = MakeButton(gbDIDOTest, "btnSetDO", QStringLiteral("Set DO"), 10, 106, 80);
    btnAutoDIDO = MakeButton(gbDIDOTest, "btnAutoDIDO", QStringLiteral("Auto DI/DO"), 95, 106, 100);
    MakeLabel(gbDIDOTest, "lblAutoDelay", QStringLiteral("Delay:"), 205, 110, 45);
    edAutoDelay = MakeValueEdit(gbDIDOTest, "edAutoDelay", QStringLiteral("100"), 4, 250, 106, 50);
    MakeLabel(gbDIDOTest, "lblAutoDelayUnit", QStringLiteral("ms"), 302, 110, 25);

    gbAITest = Make<QGroupBox>(this, "gbAITest", 4, 302, 920, 70);
    gbAITest->setTitle(QStringLiteral("AI test"));
    // Starts hidden. The fields are still created below, so their pointers are valid whether or
    // not the box is shown.
    gbAITest->hide();
    for (int i = 0; i < 6; ++i) {
        const int left = 10 + i * 150;
        MakeLabel(gbAITest, (QByteArray("lblAI") + QByteArray::number(i + 1)).constData(),
                  QStringLiteral("AI%1:").arg(i + 1), left, 20, 30);
        edAI[i] = MakeValueEdit(gbAITest, (QByteArray("edAI") + QByteArray::number(i + 1)).constData(), QString(), 32767,
                           left + 30, 16, 60);
        edAV[i] = MakeValueEdit(gbAITest, (QByteArray("edAV") + QByteArray::number(i + 1)).constData(), QString(), 32767,
                           left + 30, 42, 60);
        // The first four inputs are labelled in volts, the last two in milliamperes.
        MakeLabel(gbAITest, (QByteArray("lblAV") + QByteArray::number(i + 1)).constData(),
                  i < 4 ? QStringLiteral("V") : QStringLiteral("mA"), left + 94, 46, 30);
    }

    Window()->OnDeviceCommand(btnSetDIDONoNc, [this] { btnSetDIDONoNcClick(); });
    Window()->OnDeviceCommand(btnGetDIDONoNc, [this] { btnGetDIDONoNcClick(); });
    // The three toggle buttons only change boxes, so they are plain clicks and not device
    // commands.
    OnClick(btnDINONC, [this] { btnDINONCClick(); });
    OnClick(btnDONONC, [this] { btnDONONCClick(); });
    OnClick(btnDIDOLINK, [this] { btnDIDOLINKClick(); });
    Window()->OnDeviceCommand(btnSetDO, [this] { btnSetDOClick(); });
    Window()->OnDeviceCommand(btnAutoDIDO, [this] { btnAutoDIDOClick(); });
}

void DidoPage::btnSetDIDONoNcClick() { SetGroup(kNoNc); }
void DidoPage::btnGetDIDONoNcClick() { GetGroup(kNoNc); }
void DidoPage::btnSetDOClick() { SetGroup(kSetDO); }
void DidoPage::btnDINONCClick() { ToggleRow(chkDI); }
void DidoPage::btnDONONCClick() { ToggleRow(chkDON); }
void DidoPage::btnDIDOLINKClick() { ToggleRow(chkLINK); }

} // namespace reader
