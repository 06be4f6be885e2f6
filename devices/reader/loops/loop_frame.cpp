#include "devices/reader/loops/loop_frame.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "devices/reader/engine/codec.h"

#include <QFrame>
#include <QTabWidget>

namespace reader {

quint8 LoopStopFlag = 0;
quint8 LoopRunning = 0;

void btnStopClick() { LoopStopFlag = 1; }

// A pass never takes less than this, so a zero or negative delay cannot spin.
constexpr int MinimumPassDelayMs = 10;

int PassDelay(const QString& text, int fallback)
{
    const auto v = DecimalValue(text);
    return qMax(MinimumPassDelayMs, v ? int(*v) : fallback);
}

LoopFrame::LoopFrame(TfrmModule* window, QWidget* page, std::initializer_list<QWidget*> disable,
                     std::initializer_list<QWidget*> hide)
    : window_(window), page_(page)
{
    if (LoopRunning) return;
    started_ = true;
    LoopStopFlag = 0;
    window_->pnStop->raise();
    window_->pnStop->show();
    for (QWidget* w : {static_cast<QWidget*>(window_->pcPort), static_cast<QWidget*>(window_->pnFlags)}) {
        w->setEnabled(false);
        disabled_.append(w);
    }
    for (QWidget* w : disable) {
        if (!w) continue;
        w->setEnabled(false);
        disabled_.append(w);
    }
    for (QWidget* w : hide) {
        if (!w) continue;
        w->hide();
        hidden_.append(w);
    }
    LoopRunning = 1;
}

LoopFrame::~LoopFrame()
{
    if (!started_) return;
    LoopRunning = 0;
    window_->pnStop->lower();
    window_->pnStop->hide();
    for (const auto& w : disabled_)
        if (w) w->setEnabled(true);
    for (const auto& w : hidden_)
        if (w) w->show();
    for (const auto& f : onEnd_) f();
}

bool LoopFrame::NextPass()
{
    if (LoopStopFlag) return false;
    if (page_) window_->pcCommand->setCurrentWidget(page_);
    ProcessMessages();
    return true;
}

void LoopFrame::Sleep(int ms) { WaitProcessing(ms); }

void LoopFrame::Finish(bool success) { window_->ShowResult(success ? 1 : 0); }

} // namespace reader
