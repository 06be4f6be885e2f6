/*
 * Drives the reader page as a user would, with controls addressed by object name and their states
 * written as text. Start links a window to the emulator, and Renew replaces the window while the
 * same emulator runs on. A usual case calls Run to set controls and click, then compares the
 * window through Mismatch or Result and the sent frame through LastRequestData. Control lines go
 * to the emulator directly, not through the window.
 */
#include "reader_fixture.h"

#include "app/module.h"
#include "app/shape.h"
#include "devices/reader/loops/loop_frame.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

RecordedPauses::RecordedPauses()
{
    // The observer is one shared slot that holds this object's address, so only one recorder may
    // live at a time. The pause is stored before the callback runs, which can therefore read it as
    // the last entry.
    reader::LoopFrame::pauseObserver = [this](int pause) {
        ms << pause;
        if (then) then();
    };
}

RecordedPauses::~RecordedPauses() { reader::LoopFrame::pauseObserver = nullptr; }

bool ReaderWindow::Start(const QStringList& controls)
{
    if (!emu.Start()) return false;
    // Control lines are sent before the window connects, so they already hold for its first
    // request; the first one refused ends the start.
    for (const QString& c : controls)
        if (!Control(c)) return false;
    w = fx.Create();
    w->tmrClock->stop();
    return fx.ConnectTcp(emu.TcpPort());
}

bool ReaderWindow::Renew()
{
    w = fx.Create();
    w->tmrClock->stop();
    if (!fx.ConnectTcp(emu.TcpPort()) || !Control(QStringLiteral("fault clear"))) return false;
    // Cleared last, so that Result() shows only what later clicks write.
    w->edMessage->clear();
    return true;
}

std::optional<quint64> ReaderWindow::Run(const QStringList& setup, const QString& reply, const QStringList& clicks)
{
    SetAll(setup);
    if (!reply.isEmpty() && !Control(QStringLiteral("reply data ") + reply)) return std::nullopt;
    // Counted after the controls are set, so requests that setting them may cause are left out. If
    // this is 12 and the clicks send two requests, Requests() then gives 14.
    const quint64 before = Requests();
    for (const QString& b : clicks) Click(b);
    return before;
}

bool ReaderWindow::Control(const QString& line) { return emu.Control(line).startsWith(QLatin1String("OK")); }

QString ReaderWindow::Ask(const QString& line) { return emu.Control(line).mid(3); }

// Skips the first seven bytes of the frame; a frame no longer than that, or none, gives an empty
// result.
QByteArray ReaderWindow::LastRequestData() { return emu.LastRequest().mid(7); }

quint64 ReaderWindow::Requests() { return Ask(QStringLiteral("requests")).toULongLong(); }

QWidget* ReaderWindow::Find(const QString& name) const { return w->findChild<QWidget*>(name); }

// A name that is not found, or a control of another kind such as a label, is passed over silently;
// Value() does report a missing one.
void ReaderWindow::Set(const QString& name, const QString& value)
{
    QWidget* c = Find(name);
    if (auto* e = qobject_cast<QLineEdit*>(c)) e->setText(value);
    else if (auto* cb = qobject_cast<QComboBox*>(c)) cb->setCurrentIndex(value.toInt());
    else if (auto* b = qobject_cast<QAbstractButton*>(c)) b->setChecked(value == QLatin1String("1"));
    else if (auto* s = qobject_cast<QScrollBar*>(c)) s->setValue(value.toInt());
    else if (auto* t = qobject_cast<QTabWidget*>(c)) t->setCurrentIndex(value.toInt());
}

QString ReaderWindow::Value(const QString& name) const
{
    QWidget* c = Find(name);
    if (auto* e = qobject_cast<QLineEdit*>(c)) return e->text();
    if (auto* cb = qobject_cast<QComboBox*>(c)) return QString::number(cb->currentIndex());
    if (auto* b = qobject_cast<QAbstractButton*>(c)) return QLatin1String(b->isChecked() ? "1" : "0");
    if (auto* s = qobject_cast<QScrollBar*>(c)) return QString::number(s->value());
    if (auto* l = qobject_cast<QLabel*>(c)) return l->text();
    if (auto* t = qobject_cast<QTabWidget*>(c)) return QString::number(t->currentIndex());
    if (auto* sh = dynamic_cast<TShape*>(c)) {
        const QColor k = sh->BrushColor();
        // Red 255, green 128 and blue 0 give "0080FF".
        return QString::asprintf("%06X", (k.blue() << 16) | (k.green() << 8) | k.red());
    }
    return QStringLiteral("<no control %1>").arg(name);
}

void ReaderWindow::SetAll(const QStringList& settings)
{
    // Only the first "=" divides name and value, so "name=a=b" sets "a=b".
    for (const QString& s : settings) Set(s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1));
}

QString ReaderWindow::Mismatch(const QStringList& expected) const
{
    // An empty result means that all entries match; a missing control shows up as a mismatch.
    for (const QString& s : expected) {
        const QString name = s.section(QLatin1Char('='), 0, 0);
        const QString want = s.section(QLatin1Char('='), 1);
        const QString got = Value(name);
        if (got != want) return QStringLiteral("%1: got \"%2\", want \"%3\"").arg(name, got, want);
    }
    return QString();
}

void ReaderWindow::Click(const QString& button)
{
    // A missing button is passed over, and Qt ignores click() on a disabled one.
    if (auto* b = qobject_cast<QAbstractButton*>(Find(button))) b->click();
}

QString ReaderWindow::Result() const { return w->edMessage->text(); }
