#pragma once
// The link's shared state: the reply of the last command, the open link and
// the reply ciphers' keys.
#include "link/cipher.h"
#include "link/frame.h"

#include <QtGlobal>

// The data of the last reply (decrypted), its length and its flags word.
// ReplyDataLength is 0 from the moment a request is built until a reply has
// been unpacked; ReplyFlags keeps the flags of the last reply that arrived.
extern quint8 ReplyData[delk::FrameBufferSize];
extern quint16 ReplyDataLength;
extern quint16 ReplyFlags;

extern quint8 TcpConnected;   // 1 while the TCP connection is open
extern quint8 ComOpen;        // 1 while the serial port is open

// Key of AES replies; starts as the default key of the settings.
extern delk::AesKeyBytes AesKey;
// Working key of VRS replies, derived once at start.
extern delk::VrsBlock VrsRxKey;

void VrsInitDecryptKey();
// Loads AesKey from the settings (default: the devices' factory key).
void AesSetKey();
