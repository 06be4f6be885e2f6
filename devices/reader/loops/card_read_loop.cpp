// The card read test of the READER page: polls the reader for cards, key and
// PIN entries and events, shows each, and acknowledges cards and entries.
#include "app/form_helpers.h"
#include "devices/reader/engine/codec.h"
#include "devices/reader/loops/loop_frame.h"
#include "devices/reader/loops/poll_reply.h"
#include "devices/reader/pages/reader_page.h"
#include "link/command_codes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace reader {

namespace {
constexpr int AcknowledgePauseMs = 200;
} // namespace

// Once the frame has started, each pass polls, shows, perhaps acknowledges, and pauses. A failed
// poll only skips the showing, so the run goes on until NextPass ends it.
void ReaderPage::btnAutoReadClick()
{
    const int delay = PassDelay(edReadDelay->text(), 100);
    LoopFrame frame(Window(), this,
                    {pnReaderCard, btnSetInterface, btnSetMessageMode, btnGetInterface, btnGetMessageMode, btnAutoRead,
                     btnSetCardMode, btnGetCardMode, btnTestMessage});
    if (!frame.Started()) return;
    const QString caption = btnAutoRead->text();
    // The loop writes event times onto this button, so its caption is saved first and put back
    // when the frame is destroyed.
    frame.OnEnd([this, caption] { btnAutoRead->setText(caption); });
    for (QLabel* p : {pnReadDI, pnReadID, pnReadType}) p->clear();

    bool success = false;
    while (frame.NextPass()) {
        if (Exchange(delk::CmdCardPoll, QByteArray())) {
            const CardPollView v = DecodeCardPoll(Reply());
            if (v.di) pnReadDI->setText(*v.di);
            if (v.type) pnReadType->setText(*v.type);
            if (v.highlight)
                for (QLabel* p : {pnReadType, pnReadID}) SetGroundColor(p, BgrColor(ClYellow));
            if (v.id) pnReadID->setText(*v.id);
            if (v.eventTime) btnAutoRead->setText(*v.eventTime);
            if (v.acknowledge) {
                // Lets the new texts and the yellow paint before the pause; otherwise the card
                // would appear only after it.
                ProcessMessages();
                LoopFrame::Sleep(AcknowledgePauseMs);
                QByteArray ack(8, '\0');
                // Byte 1 carries the message number: item 3 sends 00 03 followed by six zero
                // bytes, and no selection (-1) sends 1.
                ack[1] = char(AcknowledgeMessage(cmbMessage->currentIndex()));
                Exchange(delk::CmdReaderMessage, ack);   // its outcome does not count
            } else if (v.highlight) {
                ProcessMessages();
            }
            success = true;
        }
        ProcessMessages();
        LoopFrame::Sleep(delay);
        // Resets the colour after the delay, so with a delay of 100 an acknowledged card stays
        // yellow for at least 300 ms.
        for (QLabel* p : {pnReadID, pnReadType}) SetGroundColor(p, BgrColor(ClSkyBlue));
    }
    frame.Finish(success);
}

} // namespace reader
