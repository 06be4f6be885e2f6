// Reader pages benchmark against the device emulator:
//  - the CPU time the program uses while the card read test loop runs with a
//    100 ms pass delay, on loopback TCP (target: under 5 % of one core);
//  - the settings engine's own time per Set round trip beyond the link's
//    (target: under 0.2 ms), on the pseudo-terminal: a Set handler's click
//    against a bare SendCommand of the same block, alternating, as the median
//    of the pairs' differences; and the engine alone on a link that answers
//    at once.
#include "app/module.h"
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
}

// The settings engine's own time per Set beyond the link's, on the
// pseudo-terminal, whose round trips vary far less than TCP's. A Set click
// and a bare SendCommand of the same block alternate, and the figure is the
// median of the differences of each pair, so a slow stretch of the link
// weighs on both sides of one pair rather than on one side of the total.
void SetRoundTrips(TfrmModule* w, int count)
{
    auto* button = w->findChild<QPushButton*>(QStringLiteral("btnSetCommDelay"));
    const QByteArray block = QByteArray::fromHex("000A0014000A0000");
    // Warm up both paths.
    button->click();
    w->SendCommand(0x0005, block);

    std::vector<double> bare, handler, extra;
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        t.start();
        w->SendCommand(0x0005, block);
        bare.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        button->click();
        handler.push_back(double(t.nsecsElapsed()) / 1e6);
        extra.push_back(handler.back() - bare.back());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double engine = median(extra);
    std::printf("Set Comm. Delay on the pseudo-terminal: median %.3f ms per click, bare SendCommand %.3f ms: engine and "
                "report %.3f ms (limit 0.2 ms, ratio %.2f)\n",
                median(handler), median(bare), engine, engine / 0.2);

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
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int count = argc > 2 ? std::atoi(argv[2]) : 300;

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
    return 0;
}
