/*
 * Builds the form for ISO 15693 block access and turns its two buttons into reader commands. Both
 * handlers take the first block and the block count from the scroll bars, build a request and pass
 * it to BlockCommand, which does the exchange, decodes the reply into the UID and data fields and
 * reports the outcome. The scroll bars' change signals only refresh the position labels.
 */
#include "devices/reader/pages/iso15693_page.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/reader/cards/card_blocks.h"
#include "devices/reader/pages/position_bar.h"
#include "link/command_codes.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace reader {

Iso15693Page::Iso15693Page(TfrmModule* window) : SettingsPage(window, "ts15693", QStringLiteral("ISO15693"))
{
    auto* group = Make<QGroupBox>(this, "gb15693", 4, 4, 916, 170);
    group->setTitle(QStringLiteral("Write data to Block"));
    MakeLabel(group, "lbl15693Block", QStringLiteral("Block:"), 10, 24, 50);
    sb15693Block = MakePositionBar(group, "sb15693Block", "pn15693Block", &pn15693Block, 39, 10, 0, 60, 24, 150);
    MakeLabel(group, "lbl15693Number", QStringLiteral("Blocks:"), 270, 24, 50);
    sb15693Number = MakePositionBar(group, "sb15693Number", "pn15693Number", &pn15693Number, 7, 2, 1, 320, 24, 100);
    MakeLabel(group, "lbl15693UID", QStringLiteral("UID"), 480, 24, 35);
    ed15693UID = MakeValueEdit(group, "ed15693UID", QString(), 32767, 515, 20, 170);
    MakeLabel(group, "lbl15693Write", QStringLiteral("Write Block Data:"), 10, 60, 120);
    // Sixteen zeros are 8 bytes, the amount a write needs when the Blocks bar stands at 1: (1 + 1)
    // * 4.
    ed15693Write = MakeUpperEdit(group, "ed15693Write", QString(16, QLatin1Char('0')), 32767, 130, 56, 560);
    btn15693Write = MakeButton(group, "btn15693Write", QStringLiteral("Write block"), 700, 54, 100);
    MakeLabel(group, "lbl15693Read", QStringLiteral("Read Block Data :"), 10, 96, 120);
    ed15693Read = MakeValueEdit(group, "ed15693Read", QString(), 32767, 130, 92, 560);
    ed15693Read->setReadOnly(true);
    btn15693Read = MakeButton(group, "btn15693Read", QStringLiteral("Read block"), 700, 90, 100);

    Window()->OnDeviceCommand(btn15693Read, [this] { btn15693ReadClick(); });
    Window()->OnDeviceCommand(btn15693Write, [this] { btn15693WriteClick(); });
    connect(sb15693Block, &QScrollBar::valueChanged, this, [this] { sb15693BlockChange(); });
    connect(sb15693Number, &QScrollBar::valueChanged, this, [this] { sb15693NumberChange(); });
}

void Iso15693Page::sb15693BlockChange() { ShowPosition(sb15693Block, pn15693Block); }
void Iso15693Page::sb15693NumberChange() { ShowPosition(sb15693Number, pn15693Number); }

// Reading and writing share this path, so a write whose reply decodes also fills the UID and
// read-data fields.
void Iso15693Page::BlockCommand(quint16 command, const QByteArray& request)
{
    bool ok = Exchange(command, request);
    if (ok) {
        const auto view = DecodeIso15693(Reply());
        if (view) {
            ed15693UID->setText(view->uid);
            ed15693Read->setText(view->data);
        }
        // An answered exchange still counts as failed when its reply does not decode; the fields
        // then stay as they were.
        ok = view.has_value();
    }
    Report(ok);
}

void Iso15693Page::btn15693ReadClick()
{
    // Cleared first so that a failed read cannot leave earlier data looking like its result; the
    // UID field keeps its old text.
    ed15693Read->clear();
    BlockCommand(delk::CmdIso15693Read, Iso15693Request(sb15693Block->value(), sb15693Number->value()));
}

void Iso15693Page::btn15693WriteClick()
{
    ed15693Read->clear();
    // The bar holds the number of blocks less one: at 2, three blocks are written and 12 bytes (24
    // hex digits) are needed.
    const int n = sb15693Number->value();
    const QByteArray data = HexPairs(ed15693Write->text(), (n + 1) * Iso15693BlockBytes);   // raises unsent
    BlockCommand(delk::CmdIso15693Write, Iso15693Request(sb15693Block->value(), n, data));
}

} // namespace reader
