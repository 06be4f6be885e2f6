#pragma once
// The frame every polling loop of the reader pages runs in. Constructing it
// starts the loop (LoopStopFlag cleared, pnStop shown in front, the port page,
// the frame options and the loop's own controls disabled, LoopRunning set);
// destroying it restores all of that, whichever way the loop ends (Stop, no
// port, an error). Only one loop runs at a time: a frame constructed while
// another loop runs does not start (Started() is false) and changes nothing;
// the start buttons of the loops are disabled while one runs, so that takes a
// call from code.
//
//   LoopFrame frame(window, page, {controls...});
//   if (!frame.Started()) return;
//   while (frame.NextPass()) { ...commands...; frame.Sleep(delay); }
//   frame.Finish(success);
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <initializer_list>

class TfrmModule;

namespace reader {

// A loop's pass delay from its edit: fallback when the text does not convert,
// never below a floor that keeps a zero or negative delay from spinning.
int PassDelay(const QString& text, int fallback);

struct ReaderPages;
// The start buttons of the four polling loops.
QList<QWidget*> StartButtons(const ReaderPages& pages);

// The common Stop button: asks the running loop to end at its next pass
// (the link's LoopStopFlag; LoopRunning is 1 from a loop's start to its end).
void btnStopClick(TfrmModule* window);

class LoopFrame {
public:
    LoopFrame(TfrmModule* window, QWidget* page, std::initializer_list<QWidget*> disable,
              std::initializer_list<QWidget*> hide = {});
    ~LoopFrame();
    LoopFrame(const LoopFrame&) = delete;
    LoopFrame& operator=(const LoopFrame&) = delete;

    bool Started() const { return started_; }
    // Tests the stop flag before a pass (a window closed meanwhile stops the
    // loop too); when the loop goes on, makes the loop's page the current
    // command page and lets pending messages run.
    bool NextPass();
    // Waits ms milliseconds with the window live (the Stop click runs here).
    static void Sleep(int ms);
    // When set, told each pause's length before it starts (a test's view of
    // a loop's pauses).
    static inline std::function<void(int ms)> pauseObserver;
    // Runs f when the loop ends, after the frame's own restoring.
    void OnEnd(std::function<void()> f) { onEnd_.push_back(std::move(f)); }
    // The run's one outcome report.
    void Finish(bool success);

private:
    TfrmModule* window_;
    QPointer<QWidget> page_;
    QList<QPointer<QWidget>> disabled_;
    QList<QPointer<QWidget>> hidden_;
    QList<std::function<void()>> onEnd_;
    bool started_ = false;
    bool windowShown_ = false;   // a window closed during the run ends the loop
};

} // namespace reader
