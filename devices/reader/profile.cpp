/*
 * Brings the reader pages to a fixed state for a known model: every tab, card sub-tab and digital
 * input or output box visible, and two controls back at their defaults.
 */
#include "devices/reader/profile.h"

#include "app/module.h"
#include "app/shape.h"
#include "devices/identify/model_table.h"
#include "devices/reader/pages/comm_page.h"
#include "devices/reader/pages/dido_page.h"
#include "devices/reader/pages/keypad_page.h"
#include "devices/reader/pages/reader_page.h"
#include "devices/reader/reader_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <initializer_list>

namespace reader {

namespace {

// Counted from 0, so this is the fourth entry of cmbMessageLed.
constexpr int MessageLedDefaultItem = 3;   // "Blue(Power) LED"
constexpr const char* TouchLevelDefault = "2";

void ShowAllTabs(QTabWidget* tabs)
{
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabVisible(i, true);
}

} // namespace

// Reads the pages through readerPages, so AddReaderPages must have run before. Anything chosen in
// the LED box or typed as touch level is overwritten.
void ApplyReaderProfile(TfrmModule* w, quint16 modelCode)
{
    if (!delk::FindModel(modelCode)) return;
    const ReaderPages& pages = *w->readerPages;
    ShowAllTabs(w->pcCommand);
    pages.comm->pnCommDevice->setVisible(true);
    ShowAllTabs(pages.reader->pnReaderCard);
    const DidoPage* dido = pages.dido;
    // The list type is spelled out because the boxes are of different widget classes, from which
    // no common pointer type could be deduced.
    for (int i = 0; i < 16; ++i)
        for (QWidget* box : std::initializer_list<QWidget*>{dido->chkDI[i], dido->shDI[i], dido->lblDI[i],
                                                            dido->chkDO[i], dido->chkDON[i], dido->chkLINK[i]})
            box->setVisible(true);
    pages.reader->cmbMessageLed->setCurrentIndex(MessageLedDefaultItem);
    pages.keypad->edTouchLevel->setText(QString::fromLatin1(TouchLevelDefault));
}

} // namespace reader
