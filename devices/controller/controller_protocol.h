#pragma once
// Command codes and fixed request values of the access controllers' card and
// log commands, shared by the program and the device emulator.
#include <QtGlobal>
#include <array>

namespace delk {

constexpr quint16 CmdCardWrite = 0x8051;    // 8-byte head 01 00.. + card record
constexpr quint16 CmdCardRead = 0x8052;     // 8-byte number selector
constexpr quint16 CmdCardDelete = 0x8053;   // number selector, UID selector or clear all
constexpr quint16 CmdCardAutoAdd = 0x8057;  // 02 00 00 00 00 00 00 00
constexpr quint16 CmdLogRead = 0x8061;      // 03, count, index (u32), 00 00
constexpr quint16 CmdSensorBlock = 0x0205;  // 16-byte touch and infrared sensor block

// Card record sizes: plain, with the floor bitmap, and the long form a read may return.
constexpr int CardRecordSize = 88;
constexpr int CardRecordFloorSize = 104;
constexpr int CardRecordLongSize = 136;
constexpr int CardWriteHeadSize = 8;
constexpr int CardSelectorSize = 8;
constexpr int CardUidSelectorSize = 16;

constexpr int LogHeaderSize = 24;
constexpr int LogRecordSize = 24;
constexpr quint8 LogSubGetByIndex = 3;

// Bytes 5 and 6 of the 8-byte "clear all cards" request to 0x8053 (bytes 0-4
// and 7 are zero). The controller deletes all its cards only when they match,
// so a stray delete request can never empty it.
constexpr std::array<quint8, 2> ClearAllCardsGuard = {0x55, 0xAA};

} // namespace delk
