// Link benchmark: command round trips per second against the device emulator
// on loopback TCP and on a pseudo-terminal, single commands outside a long
// task as a button sends them, with the program's CPU time per round trip
// and the minimal client's for the same requests (printed), and the CPU time the program uses
// while a command waits out its reply time-out (target: under 5 % of one
// core: it sleeps rather than spins). Exits non-zero when a target is missed.
#include "app/module.h"
#include "bench_common.h"
#include "minimal_client.h"
#include "link/link_state.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

bench::Verdict verdict;

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void RoundTrips(WindowFixture& fx, Emulator& emu, bool tcp, int count)
{
    TfrmModule* w = fx.Window();
    const char* link = tcp ? "TCP" : "pty";
    QElapsedTimer t;
    int ok = 0;
    double cpuMs = 0;
    std::vector<QByteArray> frames;
    {
        bench::ExchangeRecorder recorder(*w->Link);
        t.start();
        const bench::CpuClock cpu;
        for (int i = 0; i < count; ++i) ok += w->SendCommand(0x0001, nullptr, 0, 0);
        cpuMs = cpu.Ms();
        frames = std::move(recorder.frames);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    int answered = 0;
    const double clientMs = bench::ReplayOnClient(fx, emu, tcp, frames, &answered);
    std::printf("%-4s round trips: %d of %d ok, %.3f ms each, %.1f per second; CPU %.4f ms each, the minimal client's "
                "%.4f ms (%d answered)\n",
                link, ok, count, ms / count, count * 1000.0 / ms, cpuMs / count, clientMs / count, answered);
}

// A command that gets no reply waits out the whole default time-out; the
// program should sleep through it rather than spin.
void WaitOutTimeout(TfrmModule* w, Emulator& emu, const char* link)
{
    emu.Control(QStringLiteral("fault noreply on"));
    const double cpu0 = CpuSeconds();
    QElapsedTimer t;
    t.start();
    w->SendCommand(0x0001, nullptr, 0, 0);
    const double wall = double(t.elapsed()) / 1000.0;
    const double cpu = CpuSeconds() - cpu0;
    std::printf("%-4s waiting out the time-out: %.3f s wall, %.4f s CPU (%.2f %% of one core)\n", link, wall, cpu,
                100.0 * cpu / wall);
    verdict.Check((QByteArray(link) + " waiting out the time-out: CPU share of one core").constData(), 100.0 * cpu / wall,
                  5, "%");
    emu.Control(QStringLiteral("fault clear"));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::PrintLoad("at the start");
    const int count = argc > 1 ? std::atoi(argv[1]) : 300;

    Emulator emu;
    if (!emu.Start()) {
        std::fprintf(stderr, "emulator did not start\n");
        return 1;
    }
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        if (!fx.ConnectTcp(emu.TcpPort())) {
            std::fprintf(stderr, "TCP connect failed\n");
            return 1;
        }
        RoundTrips(fx, emu, true, count);
        WaitOutTimeout(w, emu, "TCP");
    }
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        if (!fx.OpenSerial(emu.PtyPath())) {
            std::fprintf(stderr, "pseudo-terminal open failed\n");
            return 1;
        }
        RoundTrips(fx, emu, false, count);
        WaitOutTimeout(w, emu, "pty");
    }
    return verdict.Finish("bench_link");
}
