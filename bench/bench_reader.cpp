// Reader pages benchmark against the device emulator:
//  - the CPU time the program uses while the card read test loop runs with a
//    100 ms pass delay, on loopback TCP (target: under 5 % of one core);
//  - the settings engine's own CPU time per Set round trip beyond the link's
//    (target: under 0.2 ms), on the pseudo-terminal: the process CPU time of
//    the Set handler's clicks less that of as many bare SendCommands of the
//    same block, the blocks of each kind taking turns (the emulator runs in
//    a process of its own); and the engine alone on a link that answers at
//    once.
// Exits non-zero when a target is missed.
#include "app/module.h"
#include "bench_common.h"
#include "devices/reader/engine/settings_page.h"
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <sys/resource.h>

namespace {

bench::Verdict verdict;

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Answers every command at once with an 8-byte echo of its block.
class EchoLink : public reader::ReaderLink {
public:
    bool Send(quint16, const QByteArray& request, int) override
    {
        reply_ = request.isEmpty() ? QByteArray(8, '\0') : request;
        return true;
    }
    QByteArray Reply() const override { return reply_; }
    bool Answered() const override { return true; }
    void Report(bool) override {}

private:
    QByteArray reply_;
};

void CardLoopCpu(TfrmModule* w, Emulator& emu, int seconds)
{
    // A card every tenth poll or so keeps the acknowledge and the displays busy too.
    for (int i = 0; i < seconds; ++i)
        emu.Control(QStringLiteral("reader poll 0001000000010000 0102030405060708"));
    w->findChild<QLineEdit*>(QStringLiteral("edReadDelay"))->setText(QStringLiteral("100"));
    QTimer::singleShot(seconds * 1000, w, [w] { w->btnStop->click(); });
    const double cpu0 = CpuSeconds();
    QElapsedTimer t;
    t.start();
    w->findChild<QPushButton*>(QStringLiteral("btnAutoRead"))->click();
    const double wall = double(t.elapsed()) / 1000.0;
    const double cpu = CpuSeconds() - cpu0;
    const QString polls = emu.Control(QStringLiteral("reader count 0101")).mid(3);
    std::printf("card read loop, 100 ms delay: %.2f s wall, %.3f s CPU (%.2f %% of one core), %s polls\n", wall, cpu,
                100.0 * cpu / wall, qPrintable(polls));
    verdict.Check("card read loop: CPU share of one core", 100.0 * cpu / wall, 5, "%");
}

// The settings engine's own CPU time per Set beyond the link's, on the
// pseudo-terminal: the CPU time of the Set clicks less that of as many bare
// SendCommands of the same block. A bare exchange's CPU time moves with the
// machine (how often the wait for the reply sleeps and wakes) by as much as
// the engine's own work, so the clicks run in several blocks, each between
// two blocks of bare exchanges, and each is set against the mean of its two
// neighbours.
void SetRoundTrips(TfrmModule* w, int count)
{
    constexpr int Rounds = 30;
    auto* button = w->findChild<QPushButton*>(QStringLiteral("btnSetCommDelay"));
    const QByteArray block = QByteArray::fromHex("000A0014000A0000");
    // Warm up both paths.
    button->click();
    w->SendCommand(0x0005, block);

    QElapsedTimer t;
    double bareWall = 0, bareTotal = 0, handlerWall = 0, handlerTotal = 0;
    const double beyond = bench::CpuBeyondBare(
        Rounds,
        [&](int) {
            t.restart();
            bench::CpuClock cpu;
            for (int i = 0; i < count; ++i) button->click();
            handlerWall += double(t.nsecsElapsed()) / 1e6;
            const double ms = cpu.Ms();
            handlerTotal += ms;
            return ms;
        },
        [&] {
            t.restart();
            bench::CpuClock cpu;
            for (int i = 0; i < count; ++i) w->SendCommand(0x0005, block);
            bareWall += double(t.nsecsElapsed()) / 1e6;
            const double ms = cpu.Ms();
            bareTotal += ms;
            return ms;
        });
    const int clicks = Rounds * count;
    std::printf("Set Comm. Delay on the pseudo-terminal, %d clicks: %.3f ms wall, %.3f ms CPU per click; bare "
                "SendCommand %.3f ms wall, %.3f ms CPU\n",
                clicks, handlerWall / clicks, handlerTotal / clicks, bareWall / (clicks + count),
                bareTotal / (clicks + count));
    verdict.Check("Set: engine and report CPU per click beyond the exchange", beyond / clicks, 0.2, "ms");

    EchoLink echo;
    reader::SettingsPage::UseLink(&echo);
    t.restart();
    const int n = count * 20;
    for (int i = 0; i < n; ++i) button->click();
    const double alone = double(t.nsecsElapsed()) / 1e6 / n;
    reader::SettingsPage::UseLink(nullptr);
    std::printf("engine alone (instant link): %.4f ms per Set\n", alone);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::PrintLoad("at the start");
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int count = argc > 2 ? std::atoi(argv[2]) : 50;   // clicks per block

    Emulator emu;
    if (!emu.Start() || emu.PtyPath().isEmpty()) {
        std::fprintf(stderr, "emulator did not start with a pseudo-terminal\n");
        return 1;
    }
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->tmrClock->stop();
        if (!fx.ConnectTcp(emu.TcpPort())) {
            std::fprintf(stderr, "could not connect\n");
            return 1;
        }
        CardLoopCpu(w, emu, seconds);
    }
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->tmrClock->stop();
        if (!fx.OpenSerial(emu.PtyPath())) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(emu.PtyPath()));
            return 1;
        }
        SetRoundTrips(w, count);
    }
    return verdict.Finish("bench_reader");
}
