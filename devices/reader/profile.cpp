#include "devices/reader/profile.h"

#include "app/module.h"
#include "devices/identify/model_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

namespace reader {

namespace {

bool Has(const QByteArray& name, const char* part) { return name.contains(part); }

// The pages a card reader offers, by the frequency its name gives: "-L"
// 125 kHz, "-H" / "-M1" / "XHL" 13.56 MHz (MIFARE, ISO 14443 and 15693), "U1" UHF.
ReaderProfile CardReader(const QByteArray& name, bool wallReader)
{
    ReaderProfile p;
    p.pages = PageComm | PageReader | PageDido | PageKeypad | PageMaster | PageSecurity | PageCommand;
    p.commDevice = false;
    p.cardTabs = 0;
    p.inputs = 2;
    p.outputs = 1;
    if (Has(name, "-L")) p.cardTabs |= TabEM;
    if (Has(name, "-H") || Has(name, "-M1") || Has(name, "XHL") || Has(name, "-1K")) {
        p.cardTabs |= TabM1 | TabMIC;
        p.pages |= PageMifare | PageMifareBlock | PageIso15693 | PageApdu;
    }
    if (Has(name, "U1")) p.pages |= PageUhf;
    if (!p.cardTabs && !(p.pages & PageUhf)) p.cardTabs = AllCardTabs;
    if (wallReader) {
        // Wall readers with a display and touch keys: a dimmed LED by default.
        p.pages |= PageDisplay;
        p.messageLedItem = 4;
        p.touchLevel = "5";
    }
    return p;
}

ReaderProfile Module(quint32 pages, bool commDevice, int inputs, int outputs)
{
    ReaderProfile p;
    p.pages = pages;
    p.commDevice = commDevice;
    p.cardTabs = 0;
    p.inputs = inputs;
    p.outputs = outputs;
    return p;
}

} // namespace

ReaderProfile ProfileFor(quint16 code)
{
    const delk::ModelEntry* model = delk::FindModel(code);
    if (!model) return ReaderProfile{};
    const QByteArray name(model->name);
    const quint8 family = quint8(code >> 8);
    if (code == 0x0303 || code == 0x0304 || code == 0x0301 || code == 0x0302)   // 16-channel I/O modules
        return Module(PageComm | PageDido | PageCommand, true, 16, 16);
    if (code == 0x0311 || code == 0x0312)   // Wiegand converters with 2 / 4 channels
        return Module(PageComm | PageWiegand | PageDido | PageCommand, true, code == 0x0311 ? 2 : 4,
                      code == 0x0311 ? 2 : 4);
    if (code >= 0x8901 && code <= 0x8923)   // door controllers
        return Module(PageComm | PageDido | PageSecurity | PageCommand, false, 4, 4);
    if (family == 0x01 && code != 0x0105) return CardReader(name, false);
    if (family == 0x06) return CardReader(name, true);
    if (code == 0x0201) return CardReader(name, false);
    // Exciters, transceivers, modules and other devices: their line settings and raw commands.
    return Module(PageComm | PageCommand, false, 0, 0);
}

void ApplyReaderProfile(TfrmModule* w, quint16 modelCode)
{
    const ReaderProfile p = ProfileFor(modelCode);
    QTabWidget* pages = w->pcCommand;
    static const struct {
        PageBit bit;
        const char* name;
    } kPages[] = {{PageComm, "tsComm"},         {PageReader, "tsReader"},     {PageDido, "tsDIDO"},
                  {PageKeypad, "tsKeypad"},     {PageWiegand, "tsWiegand"},   {PageMifare, "tsMifare"},
                  {PageMifareBlock, "tsMifareBlock"}, {PageIso15693, "tsISO15693"}, {PageDisplay, "tsDisplay"},
                  {PageMaster, "tsMaster"},     {PageUhf, "tsUHF"},           {PageApdu, "tsAPDU"},
                  {PageSecurity, "tsSecurity"}, {PageCommand, "tsCommand"}};
    for (const auto& page : kPages)
        if (QWidget* tab = pages->findChild<QWidget*>(QString::fromLatin1(page.name)))
            pages->setTabVisible(pages->indexOf(tab), (p.pages & page.bit) != 0);

    if (auto* device = pages->findChild<QWidget*>(QStringLiteral("pnCommDevice"))) device->setVisible(p.commDevice);
    if (auto* cards = pages->findChild<QTabWidget*>(QStringLiteral("pnReaderCard"))) {
        static const struct {
            CardTabBit bit;
            const char* name;
        } kTabs[] = {{TabEM, "tsCardEM"}, {TabM1, "tsCardM1"}, {TabMIC, "tsCardMIC"}};
        for (const auto& t : kTabs)
            if (QWidget* tab = cards->findChild<QWidget*>(QString::fromLatin1(t.name)))
                cards->setTabVisible(cards->indexOf(tab), (p.cardTabs & t.bit) != 0);
    }
    for (int n = 1; n <= 16; ++n) {
        const QString number = QString::number(n);
        for (const char* prefix : {"chkDI", "shDI", "lblDI"})
            if (auto* box = pages->findChild<QWidget*>(QLatin1String(prefix) + number)) box->setVisible(n <= p.inputs);
        for (const char* prefix : {"chkDO", "chkDON", "chkLINK"})
            if (auto* box = pages->findChild<QWidget*>(QLatin1String(prefix) + number)) box->setVisible(n <= p.outputs);
    }
    if (auto* led = pages->findChild<QComboBox*>(QStringLiteral("cmbMessageLed"))) led->setCurrentIndex(p.messageLedItem);
    if (auto* touch = pages->findChild<QLineEdit*>(QStringLiteral("edTouchLevel")))
        touch->setText(QString::fromLatin1(p.touchLevel));
}

} // namespace reader
