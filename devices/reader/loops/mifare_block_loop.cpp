// The MIFARE block test: polls for a card, reads one block of it with the
// page's key, logs UID and data, and shows a message on the reader; with
// "Title Change" every fourth pass sends the PC's time as the title instead.
// The page's texts are checked before the loop starts. During the run they
// are read every pass and converted where the pass uses them (the key when a
// card is present, the message after a block read): a text that cannot be
// sent is reported in the log for that pass and the run goes on.
#include "app/form_helpers.h"
#include "app/globals.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "devices/reader/cards/card_blocks.h"
#include "devices/reader/engine/codec.h"
#include "devices/reader/loops/loop_frame.h"
#include "devices/reader/pages/mifare_block_page.h"
#include "devices/reader/pages/reader_page.h"
#include "devices/reader/reader_pages.h"
#include "link/command_codes.h"
#include "platform/errors.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace reader {

namespace {

constexpr quint16 PollMifareCard = 0x0201;   // the poll type of a MIFARE card in the field
constexpr int TitleEveryPasses = 4;
constexpr int MessagePauseMs = 200;

// The converted text, or none after the refusal was logged for this pass.
template <typename T, typename F>
std::optional<T> ConvertedOrLogged(QPlainTextEdit* log, int row, F convert)
{
    try {
        return convert();
    } catch (const DelkError&) {
        log->appendPlainText(ModuleText(row));
        return std::nullopt;
    }
}

} // namespace

void MifareBlockPage::btnRunReadBlockClick()
{
    {   // a bad key or message text is refused before the frame is set
        const BlockTestSettings s = ReadSettings();
        BlockTestKey(s);
        BlockTestMessage(s);
    }
    LoopFrame frame(Window(), this,
                    {Window()->btnDefault, Window()->readerPages->reader->pnReaderCard,
                     btnRunReadBlock});
    if (!frame.Started()) return;
    pnRunReadID->clear();
    pnRunReadData->clear();

    bool success = false;
    int titleCounter = 0;
    while (frame.NextPass()) {
        const BlockTestSettings s = ReadSettings();
        titleCounter = s.titleChange ? titleCounter + 1 : 0;
        if (titleCounter >= TitleEveryPasses) {
            titleCounter = 0;
            TakePcClock();
            const TDateTimeScratch& t = DateTimeScratch;
            if (Exchange(delk::CmdDisplayLine, TimeTitleRequest(t.hour, t.minute, t.second, t.millisecond), s.waitMs))
                success = true;
            ProcessMessages();
        } else if (!Exchange(delk::CmdCardPoll, QByteArray(), s.waitMs)) {
            TakePcClock();
            const TDateTimeScratch& t = DateTimeScratch;
            moRunTimeoutLog->appendPlainText(QStringLiteral("Timeout:")
                                             + QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month,
                                                                 t.day, t.hour, t.minute, t.second));
        } else {
            const QByteArray poll = Reply();
            if (poll.size() >= 16 && ((quint8(poll[0]) << 8) | quint8(poll[1])) == PollMifareCard) {
                pnRunReadID->clear();
                pnRunReadData->clear();
                const QString uid = HexDigitsReversed(poll, 8, 15);
                pnRunReadID->setText(uid);
                ProcessMessages();
                moRunReadLog->appendPlainText(QStringLiteral("UID:") + uid);
                const auto key = ConvertedOrLogged<std::optional<QByteArray>>(moRunReadLog, RowBlockTestKeyNotSent,
                                                                              [&] { return BlockTestKey(s); });
                const auto data = key && Exchange(delk::CmdMifareRead,
                                                  MifareReadRequest(s.keyB, s.sector, s.block, *key), s.waitMs)
                                      ? MifareBlockText(Reply())
                                      : std::nullopt;
                if (data) {
                    pnRunReadData->setText(*data);
                    moRunReadLog->appendPlainText(QStringLiteral("DATA:") + *data);
                    ProcessMessages();
                    const auto message = ConvertedOrLogged<QByteArray>(moRunReadLog, RowBlockTestMessageNotSent,
                                                                       [&] { return BlockTestMessage(s); });
                    if (message) {
                        if (Exchange(delk::CmdDisplayLine, BlockMessageRequest(s.feedback, *message), s.waitMs))
                            success = true;
                        ProcessMessages();
                        LoopFrame::Sleep(MessagePauseMs);
                        if (Exchange(delk::CmdDisplayLine, BlockMessageEndRequest(s.feedback), s.waitMs))
                            success = true;
                    }
                }
            }
            success = true;
        }
        ProcessMessages();
        LoopFrame::Sleep(s.delayMs);
    }
    frame.Finish(success);
}

} // namespace reader
