#pragma once
// How long the window goes without handling events while a benchmarked task
// runs: a 10 ms timer on the GUI thread notes the time between its ticks. A
// tick that comes late means the event loop was blocked for that long. The
// GUI thread's own CPU time inside each stretch tells the program's own work
// from a scheduler that did not run the program (a loaded machine): a
// stretch of 150 ms with 10 ms of CPU is the machine, not the program.
#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

class EventProbe {
public:
    static constexpr int IntervalMs = 10;

    EventProbe()
    {
        timer_.setInterval(IntervalMs);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    // What the program is doing (a progress text, a stage): the longest
    // stretch is printed with what it was at its start and at its end.
    void SetLabel(std::function<QByteArray()> label) { label_ = std::move(label); }

    void Start()
    {
        longestMs_ = 0;
        over100_ = 0;
        ticks_ = 0;
        longestCpuMs_ = 0;
        maxCpuMs_ = 0;
        cpuAtTick_ = ThreadCpuMs();
        labelAtTick_ = Label();
        longestLabel_.clear();
        over_.clear();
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
    // The GUI thread's CPU time inside the longest stretch, and the most CPU
    // time inside any stretch (the program's own part of a stretch).
    double LongestCpuMs() const { return longestCpuMs_; }
    double MaxCpuMs() const { return maxCpuMs_; }

    void Print(const char* what) const
    {
        std::printf("%-24s event probe: longest stretch without events %.0f ms (limit 100 ms, ratio %.2f), "
                    "%d stretches over 100 ms; CPU inside the longest %.0f ms, most CPU inside one stretch %.0f ms\n",
                    what, longestMs_, longestMs_ / 100.0, over100_, longestCpuMs_, maxCpuMs_);
        for (const Stretch& st : over_)
            std::printf("%-24s   stretch of %.0f ms, %.0f ms CPU: %s\n", what, st.ms, st.cpuMs, st.label.constData());
    }

private:
    void Tick()
    {
        const double gap = double(clock_.nsecsElapsed()) / 1e6;
        clock_.restart();
        const double cpuNow = ThreadCpuMs();
        const double cpu = cpuNow - cpuAtTick_;
        cpuAtTick_ = cpuNow;
        ++ticks_;
        const QByteArray label = Label();
        if (gap > longestMs_) {
            longestMs_ = gap;
            longestCpuMs_ = cpu;
            longestLabel_ = labelAtTick_ == label ? label : labelAtTick_ + " -> " + label;
        }
        if (gap > 100 && over_.size() < 8)
            over_.push_back({gap, cpu, labelAtTick_ == label ? label : labelAtTick_ + " -> " + label});
        labelAtTick_ = label;
        maxCpuMs_ = std::max(maxCpuMs_, cpu);
        if (gap > 100) ++over100_;
    }

    QByteArray Label() const { return label_ ? label_() : QByteArray(); }

    static double ThreadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    double longestMs_ = 0;
    int over100_ = 0;
    int ticks_ = 0;
    double longestCpuMs_ = 0;
    double maxCpuMs_ = 0;
    double cpuAtTick_ = 0;
    std::function<QByteArray()> label_;
    QByteArray labelAtTick_, longestLabel_;
    struct Stretch {
        double ms, cpuMs;
        QByteArray label;
    };
    std::vector<Stretch> over_;   // the first stretches over 100 ms
};
