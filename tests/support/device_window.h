#pragma once
// A window test's usual world: the window on a fresh local database, shown,
// and a fresh emulator that it is linked to over loopback TCP.
#include "support/emulator.h"
#include "support/window_fixture.h"

#include <QLineEdit>
#include <QVariant>

struct DeviceWindow {
    WindowFixture fx;
    Emulator emu;
    TfrmModule* w = nullptr;

    // Without link the emulator runs but the window is not connected to it.
    bool Start(bool link = true);

    // The window's control of this object name.
    template <class T = QLineEdit>
    T* C(const char* name) const { return Window()->findChild<T*>(QString::fromLatin1(name)); }
    void Click(const char* name) const;
    void Set(const char* name, const QString& text) const;
    // Statements on the window's working database.
    void Sql(const QString& sql, const QVariantList& params = {}) const;
    QVariant Value(const QString& sql, const QVariantList& params = {}) const;
    // The number of requests the emulator has received.
    int Requests();

private:
    QObject* Window() const;
};
