#pragma once
// Factory values that the program uses until a setting says otherwise.

// The devices' default AES-128 key for encrypted replies (setting "AESKey"
// under \Software\NARVO\DELKCommandTools).
inline constexpr const char* DefaultAesKeyHex = "B7C18E52A4D90F635E83D01B9C7A24F6";

// The devices' factory login of their own web page, shown in the TCP page's
// note (settings "WebAccount" and "WebPassword" under the same key).
inline constexpr const char* DefaultWebAccount = "admin";
inline constexpr const char* DefaultWebPassword = "admin";

// Secrets of the reader pages, each a setting (string value under the same key
// as "AESKey") whose default is the devices' factory value.
// The VRS scrambler's key pair the SECURITY page offers ("VRSKey", "VRSPublicKey").
inline constexpr const char* DefaultVrsKeyHex = "B7C18E52A4D90F63";
inline constexpr const char* DefaultVrsPublicKeyHex = "5E83D01B9C7A24F6";
// The device PIN the SECURITY page shows before one is read ("DevicePIN").
inline constexpr const char* DefaultDevicePinHex = "9371";
// The MIFARE key the MIFARE pages offer before one is typed ("MifareKey"):
// the cards' factory transport key.
inline constexpr const char* DefaultMifareKeyHex = "FFFFFFFFFFFF";
// The factory master PIN of the readers ("MasterPIN").
inline constexpr const char* DefaultMasterPin = "9586";
