#pragma once
// A window linked over loopback TCP to a fresh emulator, for the reader page
// tests, with controls set and read by objectName as text:
//   edit -> its text; combo box -> its item index; check or radio box -> "1"/"0";
//   scroll bar -> its position; page control -> its current page index; panel or label -> its caption;
//   shape -> its brush colour as a blue-green-red number "%06X".
#include "emulator.h"
#include "window_fixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TfrmModule;
class QWidget;

// Records the length of each pause a reader loop takes while it lives; then,
// when set, runs after each (a Stop click at a chosen pause).
struct RecordedPauses {
    RecordedPauses();
    ~RecordedPauses();
    RecordedPauses(const RecordedPauses&) = delete;
    RecordedPauses& operator=(const RecordedPauses&) = delete;
    QList<int> ms;
    std::function<void()> then;
};

struct ReaderWindow {
    WindowFixture fx;
    Emulator emu;
    TfrmModule* w = nullptr;

    // Starts the emulator with these control lines, creates the window and connects.
    bool Start(const QStringList& controls = {});
    // A fresh window (form defaults) on the same emulator: connected, faults
    // cleared, the result field empty.
    bool Renew();
    // Sets the controls, queues a reply the device gives instead of its own
    // ("<command hex> <data hex>"; none when empty) and clicks the buttons in
    // order. The number of requests the device had received before the
    // clicks; nothing when the reply could not be queued.
    std::optional<quint64> Run(const QStringList& setup, const QString& reply, const QStringList& clicks);
    bool Control(const QString& line);
    QString Ask(const QString& line);   // the answer without its "OK "
    // Data of the last request frame the emulator received.
    QByteArray LastRequestData();
    quint64 Requests();

    QWidget* Find(const QString& name) const;
    void Set(const QString& name, const QString& value);
    QString Value(const QString& name) const;
    // "name=value" entries, set in order / compared in order (first mismatch reported).
    void SetAll(const QStringList& settings);
    QString Mismatch(const QStringList& expected) const;
    void Click(const QString& button);
    QString Result() const;
};
