#pragma once
// Puts a test's window in a world of its own: a temporary settings folder and
// a temporary current directory (where the local database files are looked
// for), and a scripted dialog provider. The program's shared state is put
// back as it was when the fixture ends, whatever the test did or failed at.
#include "globals_guard.h"
#include "scripted_dialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

class TfrmModule;

// Rows of a Qt Test data table, one per language: column "language" holds the
// language index (0 English, 1 Simplified Chinese, 2 Traditional Chinese).
void AddLanguageRows();

class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();
    // The settings folder and the current directory of this fixture.
    QString SettingsDir() const { return settings_.path(); }
    QString WorkDir() const { return work_.path(); }
    // Creates the window (its create steps run); show() runs the show steps.
    TfrmModule* Create();
    TfrmModule* Window() const { return window_.get(); }
    // Closes and deletes the window, if there is one.
    void DestroyWindow();
    // Puts the local database files (the built template as NVSource.mdb and
    // a copy of it as DELKDB.mdb) into the current directory.
    void InstallLocalDatabase();
    // Connects the window to a device on 127.0.0.1 at the given TCP port;
    // true when that TCP link is the one open. A port already open is
    // closed first.
    bool ConnectTcp(quint16 port);
    // Opens the serial page on the given port name; true when that serial
    // port is the one open. A port already open is closed first.
    bool OpenSerial(const QString& portName);
    // Closes the open port (TCP or serial) with its close button.
    void ClosePort();

    ScriptedDialogs dialogs;

private:
    GlobalsGuard globals_;   // restored after the window is gone
    QTemporaryDir settings_;
    QTemporaryDir work_;
    QString oldCwd_;
    std::unique_ptr<TfrmModule> window_;
};
