/*
 * Brackets the run of a polling loop. The constructor claims the link through LoopRunning and
 * records the widgets it disables or hides; the destructor works back from those records. While
 * the loop runs, the Stop button and NextPass meet only in the link's LoopStopFlag: the click sets
 * it and the next call of NextPass reads it. That click can arrive only while messages are
 * processed, so a loop has to keep pumping them.
 */
#include "devices/reader/loops/loop_frame.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/reader/engine/codec.h"
#include "link/device_link.h"
#include "devices/reader/pages/dido_page.h"
#include "devices/reader/pages/mifare_block_page.h"
#include "devices/reader/pages/reader_page.h"
#include "devices/reader/pages/wiegand_page.h"
#include "devices/reader/reader_pages.h"
#include "link/port_pages.h"

#include <QFrame>
#include <QPushButton>
#include <QTabWidget>

namespace reader {

void btnStopClick(TfrmModule* window) { window->Link->LoopStopFlag = 1; }

// A pass never takes less than this, so a zero or negative delay cannot spin.
constexpr int MinimumPassDelayMs = 10;

QList<QWidget*> StartButtons(const ReaderPages& pages)
{
    QList<QWidget*> buttons;
    if (pages.reader) buttons << pages.reader->btnAutoRead;
    if (pages.dido) buttons << pages.dido->btnAutoDIDO;
    if (pages.wiegand) buttons << pages.wiegand->btnWieCard;
    if (pages.mifareBlock) buttons << pages.mifareBlock->btnRunReadBlock;
    return buttons;
}

int PassDelay(const QString& text, int fallback)
{
    const auto v = DecimalValue(text);
    // The floor applies to the fallback too: "250" gives 250, "0" gives 10, and text that does not
    // convert gives the fallback.
    return qMax(MinimumPassDelayMs, v ? int(*v) : fallback);
}

LoopFrame::LoopFrame(TfrmModule* window, QWidget* page, std::initializer_list<QWidget*> disable,
                     std::initializer_list<QWidget*> hide)
    : window_(window), page_(page)
{
    delk::DeviceLink& link = *window_->Link;
    // Leaving started_ false makes the destructor return at once, so this frame cannot undo the
    // state of the loop already running.
    if (link.LoopRunning) return;
    started_ = true;
    windowShown_ = window_->isVisible();
    // A Stop left over from an earlier run would otherwise end this one before its first pass.
    link.LoopStopFlag = 0;
    window_->pnStop->raise();
    window_->pnStop->show();
    for (QWidget* w : {static_cast<QWidget*>(window_->pcPort), static_cast<QWidget*>(window_->pnFlags)}) {
        w->setEnabled(false);
        disabled_.append(w);
    }
    // One loop at a time: the start buttons of all four loops are shown
    // disabled while one runs, where a press used to be refused unseen.
    const ReaderPages& pages = *window_->readerPages;
    for (QWidget* w : StartButtons(pages)) {
        // A control that is already disabled is not recorded, so the end of the loop does not
        // enable it. This also keeps a start button that is named again in the disable list from
        // being recorded twice.
        if (!w || !w->isEnabled()) continue;
        w->setEnabled(false);
        disabled_.append(w);
    }
    for (QWidget* w : disable) {
        if (!w || !w->isEnabled()) continue;
        w->setEnabled(false);
        disabled_.append(w);
    }
    for (QWidget* w : hide) {
        if (!w) continue;
        w->hide();
        hidden_.append(w);
    }
    link.LoopRunning = 1;
}

LoopFrame::~LoopFrame()
{
    if (!started_) return;
    window_->Link->LoopRunning = 0;
    window_->pnStop->lower();
    window_->pnStop->hide();
    // The pointers are QPointers, so a widget destroyed during the run reads as null and is
    // skipped.
    for (const auto& w : disabled_)
        if (w) w->setEnabled(true);
    for (const auto& w : hidden_)
        if (w) w->show();
    for (const auto& f : onEnd_) f();
}

bool LoopFrame::NextPass()
{
    if (window_->Link->LoopStopFlag) return false;
    // Applies only when the window was visible at the start; a loop started in a hidden window
    // keeps running.
    if (windowShown_ && !window_->isVisible()) return false;
    if (page_) window_->pcCommand->setCurrentWidget(page_);
    ProcessMessages();
    return true;
}

void LoopFrame::Sleep(int ms)
{
    if (pauseObserver) pauseObserver(ms);
    LoopPause(ms);
}

void LoopFrame::Finish(bool success) { window_->ShowResult(success ? 1 : 0); }

} // namespace reader
