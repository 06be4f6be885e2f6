#pragma once
// How long the window goes without handling events while a benchmarked task
// runs: a 10 ms timer on the GUI thread notes the time between its ticks. A
// tick that comes late means the event loop was blocked for that long.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

class EventProbe {
public:
    static constexpr int IntervalMs = 10;

    EventProbe()
    {
        timer_.setInterval(IntervalMs);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    void Start()
    {
        longestMs_ = 0;
        over100_ = 0;
        ticks_ = 0;
        clock_.start();
        timer_.start();
    }

    void Stop()
    {
        Tick();
        timer_.stop();
    }

    // The longest stretch without an event handled, in milliseconds.
    double LongestMs() const { return longestMs_; }
    // Stretches of more than 100 ms.
    int Over100() const { return over100_; }
    int Ticks() const { return ticks_; }

    void Print(const char* what) const
    {
        std::printf("%-24s event probe: longest stretch without events %.0f ms (limit 100 ms, ratio %.2f), "
                    "%d stretches over 100 ms\n",
                    what, longestMs_, longestMs_ / 100.0, over100_);
    }

private:
    void Tick()
    {
        const double gap = double(clock_.nsecsElapsed()) / 1e6;
        clock_.restart();
        ++ticks_;
        longestMs_ = std::max(longestMs_, gap);
        if (gap > 100) ++over100_;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    double longestMs_ = 0;
    int over100_ = 0;
    int ticks_ = 0;
};
