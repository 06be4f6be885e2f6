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

// Reader settings groups: a Get sends no data, a Set the group's block; both
// answer with the block the device holds.
inline constexpr quint16 CmdReaderSerial = 0x0004;      // the reader's own serial line
inline constexpr quint16 CmdReaderCommDelay = 0x0005;   // time-out, TX/RX delays, EOF bytes
inline constexpr quint16 CmdReaderScan = 0x0031;        // scan / halt / reset the bus devices
inline constexpr quint16 CmdReaderEngineer = 0x0032;    // engineer mode (mode 0: stop)
inline constexpr quint16 CmdReaderAutoMode = 0x0110;    // auto mode (read only)
inline constexpr quint16 CmdReaderInterface = 0x0202;   // output interface and formats
inline constexpr quint16 CmdReaderCardMode = 0x0203;    // card types, same-card delay (read only)
inline constexpr quint16 CmdReaderMessageMode = 0x0204; // LED and beeper signal of a read
inline constexpr quint16 CmdWiegandMode = 0x0210;       // RS485 mode, format, W34 variant, R-UID
inline constexpr quint16 CmdWiegandIds = 0x0211;        // RS485 IDs of the four channels
inline constexpr quint16 CmdKeypad = 0x0301;            // keypad settings
inline constexpr quint16 CmdPinError = 0x0522;          // PIN-error lockout
inline constexpr quint16 CmdDiDoNoNc = 0x1002;          // DI/DO modes, NO/NC masks and links

// Reader display, masters and UHF.
inline constexpr quint16 CmdReaderParameter = 0x0502;   // op (1 set, 0 get), item, 0, value, 4 zero bytes
inline constexpr quint16 CmdDisplayText = 0x0511;       // slot header (8) [+ UTF-16BE text]: titles, pop-up
inline constexpr quint16 CmdDisplayLine = 0x0512;       // slot header (8) + text: real-time title, message lines
inline constexpr quint16 CmdMaster = 0x0521;            // 0, number - 1, 0, kind, 4 zero bytes [+ value (8)]
inline constexpr quint16 CmdUhfIdBlock = 0x0221;        // where a UHF tag's ID is taken from (8 bytes)
inline constexpr quint16 CmdUhfModule = 0x0222;         // count (2), ASCII command, CR, zero fill to 8n

// Reader security and pass-through.
inline constexpr quint16 CmdEncryptType = 0x0011;       // 8 bytes: type 0 none, 1 VRS, 2 AES-128
inline constexpr quint16 CmdEncryptKeys = 0x0012;       // 24 bytes: type, 7 zero, the key bytes
inline constexpr quint16 CmdDevicePin = 0x003F;         // set: serial (4), PIN; get: none
inline constexpr quint16 CmdIso14443Activate = 0x0431;  // 01 + 7 zero bytes
inline constexpr quint16 CmdIso14443Pass = 0x0432;      // count, bytes: a frame to the card
inline constexpr quint16 CmdIso14443Uid = 0x0433;       // the activated card (8 bytes)
inline constexpr quint16 CmdDesfireSelect = 0x0436;     // select + RATS + PPS (8 bytes)
inline constexpr quint16 CmdDesfirePass = 0x0437;       // count, bytes: a DESFire command

// MIFARE Classic and ISO 15693 cards in the reader's field.
inline constexpr quint16 CmdMifareIdSector = 0x0401;  // where the card's ID is read from (8-byte block)
inline constexpr quint16 CmdMifareKey = 0x0402;       // 60/61, sector, key (6): a key into the reader's EEPROM
inline constexpr quint16 CmdMifareRead = 0x0403;      // 60/61, sector, block, zeros [, key (6) + 00 00]
inline constexpr quint16 CmdMifareWrite = 0x0404;     // the read request + 16 data bytes
inline constexpr quint16 CmdIso15693Read = 0x0411;    // first block, count - 1, 6 zeros
inline constexpr quint16 CmdIso15693Write = 0x0412;   // the read request + the blocks' data (4 bytes each)

// Reader tests.
inline constexpr quint16 CmdCardPoll = 0x0101;          // the next card, entry or event
inline constexpr quint16 CmdReaderMessage = 0x0201;     // one feedback signal / acknowledge
inline constexpr quint16 CmdDoState = 0x1001;           // DO mask (8 bytes) or read (none): DI and DO states
inline constexpr quint16 CmdDoStateAi = 0x1005;         // the same with six analogue inputs (40-byte reply)

// Access controllers: card records and the access log.
inline constexpr quint16 CmdCardWrite = 0x8051;     // 8-byte head 01 00.. + card record
inline constexpr quint16 CmdCardRead = 0x8052;      // 8-byte number selector
inline constexpr quint16 CmdCardDelete = 0x8053;    // number selector, UID selector or clear all
inline constexpr quint16 CmdCardAutoAdd = 0x8057;   // 02 00 00 00 00 00 00 00
inline constexpr quint16 CmdLogRead = 0x8061;       // 03, count, index (u32), 00 00

// Fingerprint readers.
inline constexpr quint16 CmdFinger = 0x0601;         // 00, sub-code, finger (u32), 00, y [, UID (8)]
inline constexpr quint16 CmdFingerFacility = 0x0602; // none (read) or facility code (8) + 8 zeros
inline constexpr quint16 CmdFingerTemplate = 0x0611; // finger (u32) + 4 zeros (read) or a template record

} // namespace delk
