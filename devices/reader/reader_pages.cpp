/*
 * Creates the reader pages, publishes their pointers in the window and then connects the Stop
 * button and the PIN frame option.
 */
#include "devices/reader/reader_pages.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/reader/loops/loop_frame.h"
#include "devices/reader/pages/apdu_page.h"
#include "devices/reader/pages/comm_page.h"
#include "devices/reader/pages/command_page.h"
#include "devices/reader/pages/dido_page.h"
#include "devices/reader/pages/display_page.h"
#include "devices/reader/pages/iso15693_page.h"
#include "devices/reader/pages/keypad_page.h"
#include "devices/reader/pages/master_page.h"
#include "devices/reader/pages/mifare_block_page.h"
#include "devices/reader/pages/mifare_page.h"
#include "devices/reader/pages/reader_page.h"
#include "devices/reader/pages/security_page.h"
#include "devices/reader/pages/uhf_page.h"
#include "devices/reader/pages/wiegand_page.h"

#include <QPushButton>

#include <memory>

namespace reader {

void AddReaderPages(TfrmModule* w)
{
    // Each page adds itself to pcCommand; the tab widget owns it.
    auto pages = std::make_unique<ReaderPages>();
    // The unique_ptr owns only the struct of pointers, and deleting it leaves the pages alone. As
    // each page adds its own tab, the order of these lines also decides the order in which the
    // tabs are added.
    pages->comm = new CommPage(w);
    pages->reader = new ReaderPage(w);
    pages->dido = new DidoPage(w);
    pages->keypad = new KeypadPage(w);
    pages->wiegand = new WiegandPage(w);
    pages->mifare = new MifarePage(w);
    pages->mifareBlock = new MifareBlockPage(w);
    pages->iso15693 = new Iso15693Page(w);
    pages->display = new DisplayPage(w);
    pages->master = new MasterPage(w);
    pages->uhf = new UhfPage(w);
    pages->apdu = new ApduPage(w);
    pages->security = new SecurityPage(w);
    pages->command = new CommandPage(w);
    // The window gets the pointers only after the last page is built, so a page's constructor must
    // not reach for another page through readerPages.
    w->readerPages = std::move(pages);
    OnClick(w->btnStop, [w] { btnStopClick(w); });
    ConnectFrameOptions(w);
}

} // namespace reader
