#pragma once
// Every command code of the device protocol, in one place. The program and the
// device emulator both use this table; each feature adds its codes here.
// Codes travel as unsigned 16-bit numbers, most significant byte first.
#include <QtGlobal>

namespace delk {

// Commands every device answers.
inline constexpr quint16 CmdIdentify = 0x0001;      // model and serial number
inline constexpr quint16 CmdDeviceId = 0x0002;      // read or set the device ID
inline constexpr quint16 CmdVersion = 0x0003;       // firmware version and name
inline constexpr quint16 CmdDeviceAction = 0x000F;  // warm start, initialise, network actions
inline constexpr quint16 CmdMemory = 0x001F;        // memory sizes
inline constexpr quint16 CmdClock = 0x0501;         // read or set the clock

// Touch and infrared sensors of the 86 readers.
inline constexpr quint16 CmdSensorBlock = 0x0205;   // 16-byte sensor block

// Access controllers: card records and the access log.
inline constexpr quint16 CmdCardWrite = 0x8051;     // 8-byte head 01 00.. + card record
inline constexpr quint16 CmdCardRead = 0x8052;      // 8-byte number selector
inline constexpr quint16 CmdCardDelete = 0x8053;    // number selector, UID selector or clear all
inline constexpr quint16 CmdCardAutoAdd = 0x8057;   // 02 00 00 00 00 00 00 00
inline constexpr quint16 CmdLogRead = 0x8061;       // 03, count, index (u32), 00 00

} // namespace delk
