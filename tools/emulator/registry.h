#pragma once
// How the emulator grows: each feature file registers the device commands it
// answers and the control commands that set and show its state, from a
// namespace-scope Feature object, so that adding a feature means adding a
// file (tools/emulator/*.cpp is picked up by the build) and editing no other.
//
//     // tools/emulator/doors.cpp
//     namespace {
//     struct Doors { quint16 state = 0; };                     // kept per device: device.State<Doors>()
//     emu::DeviceReply DoorState(emu::Device& d, const QByteArray& data) { ... }
//     const emu::Feature doors([](emu::Registry& r) {
//         r.Command(delk::CmdDoorState, DoorState);              // code from link/command_codes.h
//         r.Setting("door", SetDoor, GetDoor);                   // "set door ..." / "get door"
//         r.Verb("doors", DoorsVerb);                            // "doors ..."
//         r.Status(50, [](const emu::Device& d) { return QStringLiteral("door=%1").arg(...); });
//     });
//     }
//
// A command code or verb registered twice stops the emulator at start with a
// message naming it.
#include "device.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

namespace emu {

class Responder;
struct SearchSettings;
struct Endpoints;

// What a control command can reach.
struct ControlContext {
    Device& device;
    Responder& responder;
    SearchSettings& search;
    const Endpoints& endpoints;
};

// Device command: the request's data in, reply data and error code out.
using CommandHandler = std::function<DeviceReply(Device&, const QByteArray& data)>;
// Control command: the line split at blanks (args[0] is the verb; for a
// setting args[1] is its name) and the whole line; returns Ok(...) or Err(...).
using VerbHandler = std::function<QString(ControlContext&, const QStringList& args, const QString& line)>;
// One "key=value" field of the status line.
using StatusField = std::function<QString(const Device&)>;

class Registry {
public:
    static Registry& Instance();

    void Command(quint16 code, CommandHandler handler);
    void Verb(const QString& verb, VerbHandler handler);
    // "set <name> ..." and "get <name>"; either may be empty.
    void Setting(const QString& name, VerbHandler set, VerbHandler get);
    // Status fields appear after the device's identity, in rank order.
    void Status(int rank, StatusField field);

    const CommandHandler* FindCommand(quint16 code) const;
    const VerbHandler* FindVerb(const QString& verb) const;
    const VerbHandler* FindSet(const QString& name) const;
    const VerbHandler* FindGet(const QString& name) const;
    QStringList StatusFields(const Device& device) const;

private:
    std::map<quint16, CommandHandler> commands_;
    std::map<QString, VerbHandler> verbs_, sets_, gets_;
    std::multimap<int, StatusField> status_;
};

struct Feature {
    explicit Feature(void (*install)(Registry&)) { install(Registry::Instance()); }
};

// ---- helpers for control commands ----

QString Ok(const QString& text = QString());
QString Err(const QString& reason);
// Argument i of a command line, empty when the line is shorter.
QString Arg(const QStringList& a, int i);
std::optional<bool> ParseOnOff(const QString& s);
std::optional<quint32> ParseDecimal(const QString& s, quint32 min, quint32 max);
// The hexadecimal bytes of arguments from.., so that "07 E2 08" and "07E208" read alike.
std::optional<QByteArray> HexArgs(const QStringList& a, int from);
// Sets flag from "on" / "off" in argument i.
QString SwitchFlag(const QStringList& a, int i, bool& flag);
// v as upper-case hexadecimal with at least `digits` digits.
QString HexNumber(quint32 v, int digits);

} // namespace emu
