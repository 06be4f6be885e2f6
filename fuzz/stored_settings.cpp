// The settings files as the program reads them at start-up (port settings,
// AES key, database settings, web login) and the protected server password:
// any INI file text, any stored password value, any key file. Reading never
// fails other than with the program's error; every string read, written back
// to a settings file, reads back unchanged; a protected value that was not
// made with this user's key never opens, and one that was opens as the text
// that was protected.
// Input: a selector byte, then the INI file text (0), the stored password
// value (1) or the key file's bytes (2).
#include "link/cipher.h"
#include "link/mode_text.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/secret.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdlib>
#include <cstdint>

namespace {

QTemporaryDir* g_dir = nullptr;
QByteArray g_key;            // the key file's right contents
const QString kPlain = QStringLiteral("s3cret, \"quoted\" \\ ;=#");
QString g_protected;         // kPlain protected with that key
int g_serial = 0;            // a fresh key per input: QSettings caches files by name

void Setup()
{
    static int argc = 1;
    static char name[] = "fuzz_stored_settings";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // In memory where the system has it: a settings write syncs its file to disk.
    g_dir = QDir(QStringLiteral("/dev/shm")).exists() ? new QTemporaryDir(QStringLiteral("/dev/shm/delk-fuzz-XXXXXX"))
                                                         : new QTemporaryDir;
    std::atexit([] { delete g_dir; });
    TRegistry::SetRoot(g_dir->path());
    g_protected = Secret::Protect(kPlain);
    QFile key(Secret::KeyFile());
    if (!key.open(QIODevice::ReadOnly)) __builtin_trap();
    g_key = key.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) __builtin_trap();
    f.close();
    f.setPermissions(permissions);
}

// Every value of an INI file as the start-up readers take it.
void ReadSettingsFile(const QByteArray& ini)
{
    const QString key = QStringLiteral("\\Software\\NARVO\\Read%1").arg(++g_serial);
    const QString copy = QStringLiteral("\\Software\\NARVO\\Copy%1").arg(g_serial);
    WriteFile(TRegistry::KeyFile(key), ini, QFile::ReadOwner | QFile::WriteOwner);
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(key)) return;
        TRegistry out;
        if (!out.OpenKey(copy, true)) __builtin_trap();
        for (const QString& name : reg.GetValueNames()) {
            const QString value = reg.ReadString(name);
            try {
                (void)reg.ReadInteger(name);
            } catch (const DelkError&) {
            }
            try {
                (void)Secret::Unprotect(value);
            } catch (const DelkError&) {
            }
            delk::AesKeyBytes aes{};
            (void)delk::ParseAesKeyHex(value, &aes);
            (void)delk::ModeTextToIndexes(value);
            // What is read is what a save writes back: it must read back unchanged.
            if (name.isEmpty()) continue;
            out.WriteString(name, value);
            if (out.ReadString(name) != value) __builtin_trap();
        }
    } catch (const DelkError&) {
    }
    QFile::remove(TRegistry::KeyFile(key));
    QFile::remove(TRegistry::KeyFile(copy));
}

void OpenStoredValue(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    // Without the marker a value is plain text of an earlier installation.
    if (!Secret::IsProtected(text) && Secret::Unprotect(text) != text) __builtin_trap();
    // A value made by Protect opens as its text.
    if (Secret::Unprotect(Secret::Protect(text)) != text) __builtin_trap();
    // Anything else behind the marker does not open (base64 reading skips
    // stray characters, so a changed copy of the real value may still open,
    // but only as the real text).
    try {
        if (Secret::Unprotect(QStringLiteral("enc1:") + QString::fromLatin1(bytes)) != kPlain) __builtin_trap();
    } catch (const DelkError&) {
    }
    const QString encoded = QStringLiteral("enc1:") + QString::fromLatin1(bytes.toBase64());
    try {
        (void)Secret::Unprotect(encoded);
        __builtin_trap();
    } catch (const DelkError&) {
    }
}

void OpenWithKeyFile(const QByteArray& keyBytes)
{
    WriteFile(Secret::KeyFile(), keyBytes, QFile::ReadOwner | QFile::WriteOwner);
    try {
        if (Secret::Unprotect(g_protected) != kPlain || keyBytes != g_key) __builtin_trap();
    } catch (const DelkError&) {
        if (keyBytes == g_key) __builtin_trap();
    }
    WriteFile(Secret::KeyFile(), g_key, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_dir) Setup();
    if (size < 1 || size > 4096) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: ReadSettingsFile(rest); break;
    case 1: OpenStoredValue(rest); break;
    default: OpenWithKeyFile(rest); break;
    }
    return 0;
}
