// The Wiegand card test: polls for cards and shows each in the panel of the
// channel it came from.
#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/reader/loops/loop_frame.h"
#include "devices/reader/loops/poll_reply.h"
#include "devices/reader/pages/reader_page.h"
#include "devices/reader/pages/wiegand_page.h"
#include "devices/reader/reader_pages.h"
#include "link/command_codes.h"

#include <QLabel>
#include <QPushButton>

namespace reader {

namespace {
constexpr int PassDelayMs = 100;
constexpr int ShownCardPauseMs = 500;
} // namespace

void WiegandPage::btnWieCardClick()
{
    LoopFrame frame(Window(), this, {Window()->readerPages->reader->pnReaderCard, btnWieID, btnWieGetID, btnWieMode, btnWieGetMode, btnWieCard});
    if (!frame.Started()) return;
    // Cleared once per run; afterwards a panel keeps its text until another card arrives on the
    // same channel.
    for (QLabel* p : pnWieCard) p->clear();

    bool success = false;
    while (frame.NextPass()) {
        if (Exchange(delk::CmdCardPoll, QByteArray())) {
            const WiegandPollView v = DecodeWiegandPoll(Reply());
            if (v.card) {
                // Keeps -1 from indexing the panels. Such a card is not shown, but the longer
                // pause still follows.
                if (v.panel >= 0) {
                    SetGroundColor(pnWieCard[v.panel], BgrColor(ClYellow));
                    pnWieCard[v.panel]->setText(v.text);
                }
                ProcessMessages();
                LoopFrame::Sleep(ShownCardPauseMs);
            }
            // An answered poll counts even when it brought no card, so a run without cards can
            // still report success.
            success = true;
        }
        ProcessMessages();
        LoopFrame::Sleep(PassDelayMs);
        // All panels are reset because the loop does not remember which one it lit. A shown card
        // stays yellow for at least 500 + 100 = 600 ms.
        for (QLabel* p : pnWieCard) SetGroundColor(p, BgrColor(ClSkyBlue));
    }
    frame.Finish(success);
}

} // namespace reader
