#pragma once
// Record sizes and fixed request values of the access controllers' card and
// log commands, shared by the program and the device emulator.
#include <QtGlobal>
#include <array>

#include "link/command_codes.h"

namespace delk {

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
