#pragma once
// Saves the program's shared state (language, clock scratch, port settings,
// last model and log total) and puts it back when it goes out of scope, so a
// test that changes it, or fails half way, leaves the next test as it found it.
#include "app/globals.h"
#include "app/module_texts.h"
#include "db/logs/log_state.h"
#include "devices/identify/identity.h"
#include "platform/qt_texts.h"
#include "platform/registry.h"

class GlobalsGuard {
public:
    GlobalsGuard() = default;
    ~GlobalsGuard()
    {
        LanguageIndex = languageIndex_;
        LanguageFlag = languageFlag_;
        QtTexts::Use(languageIndex_);
        DateTimeScratch = scratch_;
        ComPortName = comPortName_;
        ComBaudRate = comBaudRate_;
        NetIP = netIp_;
        NetPort = netPort_;
        LastLogTotal = lastLogTotal_;
        ModelCode = modelCode_;
    }
    GlobalsGuard(const GlobalsGuard&) = delete;
    GlobalsGuard& operator=(const GlobalsGuard&) = delete;

private:
    quint32 languageIndex_ = LanguageIndex;
    QString languageFlag_ = LanguageFlag;
    TDateTimeScratch scratch_ = DateTimeScratch;
    QString comPortName_ = ComPortName;
    QString comBaudRate_ = ComBaudRate;
    QString netIp_ = NetIP;
    QString netPort_ = NetPort;
    int lastLogTotal_ = LastLogTotal;
    quint16 modelCode_ = ModelCode;
};

// Points the settings at a folder of the test's own until the scope ends, then
// back to the default, also when a check fails in between.
class ScopedRegistryRoot {
public:
    explicit ScopedRegistryRoot(const QString& dir) { TRegistry::SetRoot(dir); }
    ~ScopedRegistryRoot() { TRegistry::SetRoot(QString()); }
    ScopedRegistryRoot(const ScopedRegistryRoot&) = delete;
    ScopedRegistryRoot& operator=(const ScopedRegistryRoot&) = delete;
};
