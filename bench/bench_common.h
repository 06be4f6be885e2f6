#pragma once
// What every benchmark shares: the program's own CPU time (the process CPU
// clock: the device emulator and the database server run in processes of
// their own and do not count), the machine's load, the process's memory, and
// the verdict: each figure with a target is printed as a ratio to its limit,
// and the benchmark exits non-zero when any of them misses.
#include <QFile>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace bench {

// CPU time this process has used, in milliseconds (all its threads).
inline double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The CPU time of a piece of work.
class CpuClock {
public:
    CpuClock() : start_(CpuMs()) {}
    double Ms() const { return CpuMs() - start_; }

private:
    double start_;
};

// The program's own CPU time beyond its exchanges with a device, summed over
// `rounds` runs. A bare exchange's CPU time moves with the machine's load by
// as much as the program's own work, so each run is set against the mean of
// two blocks of the same exchanges bare, one just before it and one just
// after it (the block between two runs serves both). run(round) and bare()
// return their CPU time in ms; each(round, runMs, bareBefore, bareAfter), when
// given, may print the run.
inline double CpuBeyondBare(int rounds, const std::function<double(int)>& run, const std::function<double()>& bare,
                            const std::function<void(int, double, double, double)>& each = {})
{
    double before = bare(), beyond = 0;
    for (int round = 1; round <= rounds; ++round) {
        const double ms = run(round);
        const double after = bare();
        if (each) each(round, ms, before, after);
        beyond += ms - (before + after) / 2;
        before = after;
    }
    return beyond;
}

inline void PrintLoad(const char* when)
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

// A line of /proc/self/status in MB (VmRSS, VmHWM), or -1.
inline double StatusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Resets the peak resident size (VmHWM) to the present one.
inline void ResetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The figures with a target, and the verdict.
class Verdict {
public:
    // Prints "what: value unit (limit L, ratio R)" and notes a miss.
    void Check(const char* what, double value, double limit, const char* unit)
    {
        const bool ok = value <= limit;
        std::printf("  %-58s %10.3f %-6s limit %10.3f  ratio %.2f %s\n", what, value, unit, limit,
                    limit > 0 ? value / limit : 0.0, ok ? "ok" : "MISSED");
        if (!ok) ++missed_;
    }
    // A condition that must hold (rows stored, a run complete).
    void Require(const char* what, bool ok)
    {
        std::printf("  %-58s %s\n", what, ok ? "ok" : "MISSED");
        if (!ok) ++missed_;
    }
    int Missed() const { return missed_; }
    // The exit code: 0 when every target held.
    int Finish(const char* name) const
    {
        PrintLoad("at the end");
        if (missed_ == 0) std::printf("%s: every target held\n", name);
        else std::printf("%s: %d target(s) missed\n", name, missed_);
        return missed_ == 0 ? 0 : 1;
    }

private:
    int missed_ = 0;
};

} // namespace bench
