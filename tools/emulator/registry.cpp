/*
 * Holds the process-wide tables that map command codes, control verbs and set/get names to their
 * handlers, plus the ranked status fields. Feature constructors fill them through Instance()
 * during static initialisation; the Find methods then look handlers up and give null for an
 * unknown key. The parsing and formatting helpers for control commands follow.
 */
#include "registry.h"

#include "bytes.h"

#include <cstdio>
#include <cstdlib>

namespace emu {

namespace {

[[noreturn]] void Duplicate(const QString& what)
{
    std::fprintf(stderr, "delk-emu: %s is registered twice\n", qPrintable(what));
    std::abort();
}

template <class Map, class Key, class Value> void AddOnce(Map& map, const Key& key, Value value, const QString& what)
{
    // emplace leaves an existing entry alone and reports false, so a clash stops the process
    // instead of one feature silently hiding another.
    if (!map.emplace(key, std::move(value)).second) Duplicate(what);
}

// The pointer aims into a map node, which later insertions do not move.
template <class Map, class Key> auto Find(const Map& map, const Key& key) -> decltype(&map.begin()->second)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

Registry& Registry::Instance()
{
    // Built on first use, so a Feature can register whatever order the source files' globals are
    // constructed in.
    static Registry registry;
    return registry;
}

void Registry::Command(quint16 code, CommandHandler handler)
{
    AddOnce(commands_, code, std::move(handler), QStringLiteral("command %1").arg(HexNumber(code, 4)));
}

void Registry::Verb(const QString& verb, VerbHandler handler)
{
    AddOnce(verbs_, verb, std::move(handler), QStringLiteral("control command \"%1\"").arg(verb));
}

void Registry::Setting(const QString& name, VerbHandler set, VerbHandler get)
{
    // An empty handler stays out of its table, so the lookup returns null rather than a function
    // that cannot be called.
    if (set) AddOnce(sets_, name, std::move(set), QStringLiteral("\"set %1\"").arg(name));
    if (get) AddOnce(gets_, name, std::move(get), QStringLiteral("\"get %1\"").arg(name));
}

// Ranks may repeat: the multimap keeps equal ranks in order of registration.
void Registry::Status(int rank, StatusField field) { status_.emplace(rank, std::move(field)); }

const CommandHandler* Registry::FindCommand(quint16 code) const { return Find(commands_, code); }
const VerbHandler* Registry::FindVerb(const QString& verb) const { return Find(verbs_, verb); }
const VerbHandler* Registry::FindSet(const QString& name) const { return Find(sets_, name); }
const VerbHandler* Registry::FindGet(const QString& name) const { return Find(gets_, name); }

QStringList Registry::StatusFields(const Device& device) const
{
    QStringList fields;
    for (const auto& [rank, field] : status_) fields.append(field(device));
    return fields;
}

// ---- helpers ----

QString Ok(const QString& text) { return text.isEmpty() ? QStringLiteral("OK") : QStringLiteral("OK ") + text; }
QString Err(const QString& reason) { return QStringLiteral("ERR ") + reason; }
QString Arg(const QStringList& a, int i) { return i < a.size() ? a[i] : QString(); }

std::optional<bool> ParseOnOff(const QString& s)
{
    if (s == QLatin1String("on")) return true;
    if (s == QLatin1String("off")) return false;
    return std::nullopt;
}

std::optional<quint32> ParseDecimal(const QString& s, quint32 min, quint32 max)
{
    bool ok = false;
    const quint32 v = s.toUInt(&ok, 10);
    if (!ok || v < min || v > max) return std::nullopt;
    return v;
}

std::optional<QByteArray> HexArgs(const QStringList& a, int from) { return ParseHexBytes(a.mid(from).join(QString())); }

QString SwitchFlag(const QStringList& a, int i, bool& flag)
{
    const auto on = ParseOnOff(Arg(a, i));
    if (!on) return Err(QStringLiteral("expected on or off"));
    flag = *on;
    return Ok();
}

// Pads but never cuts: 0x221 gives "0221" with 4 digits and "221" with 2.
QString HexNumber(quint32 v, int digits) { return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper(); }

} // namespace emu
