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

namespace reader {

void AddReaderPages(TfrmModule* w)
{
    // Each page adds itself to pcCommand; the tab widget owns it.
    new CommPage(w);
    new ReaderPage(w);
    new DidoPage(w);
    new KeypadPage(w);
    new WiegandPage(w);
    new MifarePage(w);
    new MifareBlockPage(w);
    new Iso15693Page(w);
    new DisplayPage(w);
    new MasterPage(w);
    new UhfPage(w);
    new ApduPage(w);
    new SecurityPage(w);
    new CommandPage(w);
    OnClick(w->btnStop, [w] { btnStopClick(w); });
    ConnectFrameOptions(w);
}

} // namespace reader
