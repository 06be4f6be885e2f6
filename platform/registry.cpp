#include "platform/registry.h"

#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString g_root;
const QString kKeyMarker = QStringLiteral("__key__");
}

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

QString TRegistry::Root()
{
    if (!g_root.isEmpty()) return g_root;
    const QString env = qEnvironmentVariable("DELK_SETTINGS_DIR");
    if (!env.isEmpty()) return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/DELK");
}

void TRegistry::SetRoot(const QString& dir) { g_root = dir; }

QString TRegistry::EscapeComponent(const QString& component)
{
    QString out;
    const QByteArray utf8 = component.toUtf8();
    for (int i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == ' ' || (c == '.' && i > 0);
        if (plain) out += QLatin1Char(c);
        else out += QStringLiteral("%%1").arg(uint(quint8(c)), 2, 16, QLatin1Char('0')).toUpper();
    }
    if (out.isEmpty()) out = QStringLiteral("%00");
    return out;
}

QString TRegistry::KeyFile(const QString& keyPath)
{
    QStringList parts;
    for (const QString& p : keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) parts << EscapeComponent(p);
    if (parts.isEmpty()) parts << EscapeComponent(QString());
    return Root() + QLatin1Char('/') + parts.join(QLatin1Char('/')) + QStringLiteral(".ini");
}

bool TRegistry::OpenKey(const QString& keyPath, bool canCreate)
{
    CloseKey();
    const QString file = KeyFile(keyPath);
    const QFileInfo info(file);
    if (!info.exists()) {
        if (!canCreate) return false;
        if (!QDir().mkpath(info.absolutePath())) return false;
    } else if (!info.isFile() || !info.isReadable()) {
        return false;
    }
    settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    readOnly_ = info.exists() && !info.isWritable();
    if (!info.exists()) {
        settings_->setValue(kKeyMarker, 1);
        settings_->sync();
        if (settings_->status() != QSettings::NoError) {
            settings_.reset();
            return false;
        }
    }
    if (settings_->status() != QSettings::NoError) {
        settings_.reset();
        return false;
    }
    return true;
}

void TRegistry::CloseKey()
{
    if (settings_) settings_->sync();
    settings_.reset();
}

bool TRegistry::ValueExists(const QString& name) const
{
    return settings_ && name != kKeyMarker && settings_->contains(name);
}

QStringList TRegistry::GetValueNames() const
{
    if (!settings_) return {};
    QStringList names = settings_->childKeys();
    names.removeAll(kKeyMarker);
    return names;
}

QString TRegistry::ReadString(const QString& name) const
{
    if (!ValueExists(name)) throw DelkError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return settings_->value(name).toString();
}

int TRegistry::ReadInteger(const QString& name) const
{
    if (!ValueExists(name)) throw DelkError(QStringLiteral("Invalid data type for '%1'").arg(name));
    bool ok = false;
    const int v = settings_->value(name).toString().trimmed().toInt(&ok);
    if (!ok) throw DelkError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v;
}

void TRegistry::Sync()
{
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw DelkError(QStringLiteral("Failed to write settings file %1").arg(settings_->fileName()));
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    if (!settings_ || readOnly_) throw DelkError(QStringLiteral("Failed to set data for '%1'").arg(name));
    settings_->setValue(name, value);
    Sync();
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    if (!settings_ || readOnly_) throw DelkError(QStringLiteral("Failed to set data for '%1'").arg(name));
    settings_->setValue(name, value);
    Sync();
}
